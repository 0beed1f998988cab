// griv convert's options, checked once and typed: what a run reads, how it
// converts and what it writes. A new option is a field here, checked in
// plan_of; the reader, the conversion and the outputs take what they need.
#pragma once

#include <string>
#include <vector>

#include "cli/convert_command.hpp"
#include "cli/row_reader.hpp"
#include "griv/griv.hpp"

namespace griv::cli {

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
    // Looks the fields named by name up in the header; throws UsageError.
    void resolve(const std::vector<std::string>& header);
};

// The names of a source's coordinates in messages, in the system's own order:
// latitude, longitude; east, north; X, Y; an MGRS reference alone.
struct CoordinateRoles {
    const char* first;
    const char* second;
};
CoordinateRoles coordinate_roles(Kind kind);

// The layout a header's usual names give a source of `kind` (x, y, lon, lat,
// est, nord, easting, northing, quota, h, code, id, name ...; case ignored):
// set and true when it names every coordinate once, with `said` telling which
// columns it took ("east X (1), north Y (2), code fid (3)"); without a code
// by name, the first column is the code when it is no coordinate or height.
// With `lonlat`
// the first coordinate is the longitude, as --lonlat reads it.
bool layout_from_names(const std::vector<std::string>& header, Kind kind, bool lonlat,
                       Layout& layout, std::string& said);

enum class OutputFormat { Csv, GeoJson };
// Which of the input's other columns (neither code, coordinates nor height)
// the output keeps, after the code and before the converted columns.
enum class KeepRule { All, None, Listed };
// Whether the first record is the header: --header, --no-header, or
// detected (it reads as no coordinates and looks like names).
enum class HeaderRule { Detect, Present, Absent };

struct ConvertPlan {
    // Input.
    std::string input;  // a path; empty: standard input
    std::string label;  // the input in messages: the path, or "-"
    Delimiter delimiter = Delimiter::Unknown;  // Unknown: detected
    Encoding encoding = Encoding::Detect;
    HeaderRule header = HeaderRule::Detect;
    Layout layout;
    bool lonlat = false;
    KeepRule keep = KeepRule::All;
    std::vector<Slot> kept;  // Listed: by header name or position
    AngleForm angles = AngleForm::Decimal;
    // Conversion.
    SystemId from{};
    Kind kind = Kind::Geographic;  // the source's
    std::vector<SystemId> targets;  // each once, in the order named
    Profile profile = Profile::Exact;
    int mgrs_digits = MGRS_DIGITS_MAX;
    std::string fit;  // FIT.json; empty: none
    std::string grid;            // NTv2 file; empty: none
    std::string grid_datums;     // "FROM,TO" in place of the grid's header; empty: the header's
    bool grid_fallback = false;  // outside the grid: the seven parameters, warned
    std::string geoid;            // geoid model (file or "egm96"); empty: none
    std::string geoid_frame;      // its frame; empty: from its name
    bool geoid_fallback = false;  // outside the model: converted, warned, no _H
    bool height_orthometric = false;  // --height orthometric: the input's heights above the geoid
    // Rows.
    bool strict = false, strict_area = false, quiet = false;
    // Output.
    OutputFormat format = OutputFormat::Csv;
    bool decimal_comma = false;
    std::string output;   // empty: standard output
    std::string classic;  // the dialogue's files' folder; empty: none

    // The systems converted: the targets, and WGS84 for the GeoJSON geometry.
    std::vector<SystemId> wanted() const;
};

// The input columns a run's output keeps: `names` the code's name (its header
// name, "code" without one or with --keep none), then the kept columns'
// names; `columns` the kept columns' positions. --keep all keeps every
// header column that is neither code, coordinate nor height (none without a
// header); a listed name must be in the header, a number needs none.
// A column whose name the output already has (a converted column's, as in
// griv's own output read again, or an earlier kept column's) is not kept: it
// is in `dropped`. Throws UsageError for a listed column that is not there.
struct KeptColumns {
    std::vector<int> columns;
    std::vector<std::string> names;
    std::vector<std::string> dropped;
};
KeptColumns kept_columns(const ConvertPlan& plan, const Layout& layout,
                         const std::vector<std::string>* header);

// The plan of the options; throws UsageError for options that cannot go
// together or name nothing.
ConvertPlan plan_of(const ConvertOptions& o);

}  // namespace griv::cli
