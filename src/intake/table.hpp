// The rules that turn a point table's records into points, the same for every
// door a table comes in by (griv convert's point lists and GIS sources, griv
// fit's two lists, Python's frames): which columns hold the code, the
// coordinates and the height (by --columns, by header name at any width, by
// position), how a cadastral x/y pair is read, and how the fields of a record
// read as a point of the source system, with the 1-based field and the reason
// of every record that does not.
//
// Axis order: a point read here is in the system's own order (griv/griv.hpp,
// "Coordinates"): latitude, longitude; east, north; cadastral X (north), Y
// (east). The reading of a table's columns into that order happens here and
// nowhere else.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "griv/griv.hpp"
#include "intake/row_reader.hpp"

namespace griv::intake {

// A mistake in the columns asked for (--columns, --keep, a header that names
// no coordinates): the command line words it as a usage error.
// `line`: the header's line, 0 when the mistake is in the options alone.
struct ColumnsError : Error {
    explicit ColumnsError(const std::string& reason, long line_ = 0)
        : Error("griv: " + reason), line(line_) {}
    long line;
};

// Where an input field comes from: a 0-based position, or a header name
// still to be looked up (index BY_NAME).
struct Slot {
    static constexpr int ABSENT = -1, BY_NAME = -2;
    int index = ABSENT;
    std::string name;
};

// The input fields of a row.
struct Layout {
    Slot code, c1, c2, h;  // c2 unused for MGRS
    bool explicit_columns = false;
    bool by_name = false;
    // Looks the fields named by name up in the header; throws ColumnsError.
    void resolve(const std::vector<std::string>& header);
};

// A slot of --columns or --keep: a 1-based number, a name, or "" / "-" for
// none. Throws ColumnsError.
Slot slot_of(std::string_view item);

// --columns' text ("[code,]first,second[,height]", "[code,]reference[,height]"
// for MGRS) as a layout; empty: code, coordinates and an optional height by
// position. Throws ColumnsError.
Layout layout_of(const std::string& columns, bool mgrs);

// The names of a source's coordinates in messages, in the system's own order:
// latitude, longitude; east, north; X, Y; an MGRS reference alone.
struct CoordinateRoles {
    const char* first;
    const char* second;
};
CoordinateRoles coordinate_roles(Kind kind);

// How a cadastral system reads a table's pair of columns named x and y (any
// case), which may be the cadastral X (north), Y (east) or a GIS export's x
// (east), y (north). Unset: the cadastral reading, said with the way to the
// other (--axes gis); a GIS layer's geometry is always x east. A column named
// nord/north/n or est/east/e is never ambiguous.
enum class Axes { Unset, Cadastral, Gis };

// The layout a header's names give a source of system `from`: griv's own
// output columns first ("<key>_lat", "<key>_e", "<key>_x", "<key>_h", the
// key alone for MGRS), then the usual names (x, y, lon, lat, est, nord,
// easting, northing, quota, h, code, id, name ...; case ignored). Set and
// true when it names every coordinate once, at any width of the header, with
// `said` telling which columns it took ("east X (1), north Y (2), code fid
// (3)") and how a cadastral x/y pair was read; without a code by name, the
// first column is the code when it is no coordinate or height. With `lonlat`
// the first coordinate is the longitude, as --lonlat reads it.
// `axes_open`, when given, is set to whether a cadastral x/y pair was read
// without --axes (the reading `said` names, to be said even where the
// columns are the usual ones).
bool layout_from_names(const std::vector<std::string>& header, SystemId from, bool lonlat,
                       Axes axes, Layout& layout, std::string& said, bool* axes_open = nullptr);

// A record left out: the 1-based field and why.
struct Rejection {
    int column;
    std::string reason;
};

// How the fields of a record read.
struct FieldRules {
    Kind kind = Kind::Geographic;
    bool lonlat = false;
    AngleForm angles = AngleForm::Decimal;
    // --angles was given: a field with degree marks is not read as DMS by
    // itself.
    bool angles_given = false;
    // The table's delimiter: a comma makes an unquoted comma no decimal mark.
    Delimiter delimiter = Delimiter::Unknown;
};

// A record's point in the system's own order (h NaN when the row has none),
// or why not. `quoted` may be empty (every field unquoted). The texts of the
// coordinates read are left in `texts` (MGRS: the reference in texts[0]).
// `dms_found` is set when a field was read as degrees, minutes and seconds
// because it holds their marks and --angles was not given.
std::optional<Rejection> read_point(const std::vector<std::string>& f,
                                    const std::vector<bool>& quoted, const Layout& l,
                                    const FieldRules& rules, Coordinates& c, bool& has_h,
                                    std::string_view texts[2], bool& dms_found);

// Whether a first record is a header: each of its coordinate fields is
// there, reads as no coordinate and looks like a name.
bool looks_like_header(const std::vector<std::string>& f, const Layout& l,
                       const FieldRules& rules, SystemId from);

// A likely mistake behind a point outside its system's area, when another
// reading of the same numbers lies inside: latitude and longitude swapped,
// X and Y (or east and north) swapped, a Gauss-Boaga easting typed without
// its leading digit, a point of the other zone of the same datum. The words
// for a warning ("read with latitude and longitude swapped it lies inside:
// swapped columns?"), empty when no other reading fits.
std::string likely_mistake(SystemId from, const Coordinates& c);

}  // namespace griv::intake

namespace griv::intake {

// Whether the first record is the header: given, absent, or detected (it
// reads as no coordinates and looks like names).
enum class HeaderRule { Detect, Present, Absent };

// Which of a table's other columns (neither code, coordinates nor height)
// are kept, after the code.
enum class KeepRule { All, None, Listed };

// How a point table is read: its text, its header, its columns, its fields,
// the columns kept.
struct TableOptions {
    Delimiter delimiter = Delimiter::Unknown;  // Unknown: detected
    Encoding encoding = Encoding::Detect;
    HeaderRule header = HeaderRule::Detect;
    Layout layout;  // by position unless explicit (--columns)
    bool lonlat = false;
    AngleForm angles = AngleForm::Decimal;
    bool angles_given = false;
    Axes axes = Axes::Unset;
    KeepRule keep = KeepRule::All;
    std::vector<Slot> kept;  // Listed: by header name or position
};

// The table options as the command line and Python give them, as text.
struct TableText {
    std::string delimiter;  // comma, semicolon, tab, blanks (or the character); empty: detected
    std::string encoding;   // utf-8, windows-1252, latin-1; empty: detected
    bool header = false, no_header = false;
    std::string columns;       // --columns; empty: by name, else by position
    bool lonlat = false;
    std::string angles;        // decimal, dms, packed; empty: decimal, DMS by its marks
    std::string axes;          // cadastral, gis; empty: cadastral, said
    std::string keep = "all";  // all, none, or names and 1-based numbers
};

// The columns a table's output keeps: `names` the code's name (its header
// name, "code" without one or with KeepRule::None), then the kept columns'
// names; `columns` the kept columns' positions. All keeps every header column
// that is neither code, coordinate nor height (none without a header); a
// listed name must be in the header, a number needs none. A column whose
// name is among `taken` (a converted column's, as in griv's own output read
// again) or an earlier kept column's is not kept: it is in `dropped`.
// Throws ColumnsError for a listed column that is not there.
struct KeptColumns {
    std::vector<int> columns;
    std::vector<std::string> names;
    std::vector<std::string> dropped;
};
KeptColumns kept_columns(const TableOptions& options, const Layout& layout,
                         const std::vector<std::string>* header, std::vector<std::string> taken);

// The attributes a GIS layer keeps, by the same --keep: the positions of
// `fields` (the layer's field names) kept, in the layer's order for All,
// none for None, in the order listed for Listed (a name any case, or a
// 1-based number). Throws ColumnsError for a listed field that is not there.
std::vector<int> kept_fields(const TableOptions& options, const std::vector<std::string>& fields);

// The options of a table of `kind`, every text checked once; throws
// ColumnsError for options that name nothing or do not go together.
TableOptions table_options_of(const TableText& t, Kind kind);

// A point table read record by record by the rules above: the header
// detected and its columns found by name, each record read as a point of
// `from` or rejected with its field and reason. What the reading chose is
// left in notes() to be said once (the columns a header gave, the first line
// read as Windows-1252, angles read as DMS by their marks).
class PointTable {
public:
    PointTable(std::istream& in, SystemId from, TableOptions options);
    // The records of another source (a spreadsheet's rows).
    PointTable(std::unique_ptr<RecordSource> source, SystemId from, TableOptions options);

    // Reads the first record and takes it as the header where it is one;
    // throws ColumnsError for a header that names no coordinates while
    // having more fields than the first ones hold, or names asked for that
    // it lacks. Whether there was a header.
    bool read_header();
    const std::vector<std::string>& header() const { return header_; }
    const Layout& layout() const { return layout_; }

    // One record after the header: its point, or why not.
    struct Row {
        long line = 0;
        std::string_view code;  // empty when the table has no code column
        Coordinates point;
        bool has_h = false;
        std::string_view texts[2];  // the coordinates' fields (MGRS: the reference)
        std::optional<Rejection> bad;
    };
    // False at the end of the table.
    bool next(Row& row);
    const Record& record() const { return rec_; }

    // What the reading chose, each said once; taken (cleared) by the caller.
    // `line` 0 for a note about the whole table.
    struct Note {
        long line;
        std::string text;
    };
    std::vector<Note> take_notes();
    Delimiter delimiter() const { return reader_.delimiter(); }

private:
    bool next_record();
    std::unique_ptr<RecordSource> owned_;
    RecordSource& reader_;
    SystemId from_;
    TableOptions options_;
    Layout layout_;
    Record rec_;
    std::string error_;
    bool have_ = false;
    bool first_pending_ = false;  // the first record, read by read_header, not yet taken
    bool said_encoding_ = false, said_dms_ = false, dms_found_ = false;
    std::vector<std::string> header_;
    std::vector<Note> notes_;
};

}  // namespace griv::intake
