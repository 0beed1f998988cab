// Delimited text rows of a point table: delimiter detection, RFC 4180
// quoting, byte-order mark (at the start of the source only), CRLF, blank and
// comment lines; numbers and angles of one field. Every front end (griv
// convert, griv fit, Python) reads text tables through this one reader; no
// conversion and no output here.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace griv::intake {

// The field separator; Blanks means runs of spaces and tabs.
enum class Delimiter : char { Unknown = 0, Comma = ',', Semicolon = ';', Tab = '\t', Blanks = ' ' };

// The delimiter a data line suggests: tab, then semicolon, then comma outside
// quotes, else runs of blanks.
Delimiter detect_delimiter(std::string_view line);

// One record: its fields (unquoted, unquoted fields trimmed of blanks),
// whether each was quoted (a quoted number may hold a decimal comma where the
// delimiter is a comma), and the physical line it starts on (1-based).
struct Record {
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    long line = 0;
};

// The longest line a record may have, line end excluded: a longer one is a
// bad record, and its characters beyond the limit are read without being kept.
inline constexpr std::size_t MAX_LINE_BYTES = std::size_t{1} << 20;

// The text encoding of the input. Detect: UTF-8, and a line that is not
// well-formed UTF-8 is read as Windows-1252 (as a spreadsheet on Windows saves
// it); Utf8: such a line is a bad record.
enum class Encoding { Detect, Utf8, Windows1252, Latin1 };

// Where records come from: a text table (RowReader), or the rows of a
// spreadsheet's sheet, each cell's text a field (the GIS module reads XLSX
// and ODS through GDAL and hands their rows over here).
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // False at the end; `error` set for a record that cannot be read.
    virtual bool next(Record& record, std::string& error) = 0;
    // The field separator a text source found; Unknown for a sheet (a comma
    // in a cell is a decimal comma there).
    virtual Delimiter delimiter() const = 0;
    // The first line read as Windows-1252 (text sources); 0 while none.
    virtual long first_transcoded_line() const { return 0; }
};

// Reads records from a stream one at a time, one record a line: skips a
// UTF-8 byte-order mark, blank lines and lines whose first non-blank
// character is '#'; accepts LF and CRLF; a quoted field may hold delimiters
// and doubled quotes, and closes on its own line. The delimiter is detected
// from the first record unless given.
class RowReader final : public RecordSource {
public:
    explicit RowReader(std::istream& in, Delimiter delimiter = Delimiter::Unknown,
                       Encoding encoding = Encoding::Detect);
    // False at the end of the input. `error` is set (and the record's fields
    // are what could be read) when a quote is left open at the end of its
    // line, the line is longer than MAX_LINE_BYTES (no fields then), or it
    // is not UTF-8 where the encoding says UTF-8 (no fields either);
    // reading goes on at the next line either way.
    bool next(Record& record, std::string& error) override;
    Delimiter delimiter() const override { return delimiter_; }
    // The first line read as Windows-1252 because it was not UTF-8 (Detect
    // only); 0 while there is none.
    long first_transcoded_line() const override { return first_transcoded_; }

private:
    // False at the end of the input; `overlong` when the line was cut.
    bool read_line(std::string& line, bool& overlong);
    std::istream& in_;
    Delimiter delimiter_;
    Encoding encoding_;
    long line_ = 0;
    long first_transcoded_ = 0;
    bool first_ = true;
    std::string buffer_;
};

// Splits one record's text (line ends included when quoted). Returns false
// when a quote is left open. `quoted`, when given, says which fields were.
bool split_fields(std::string_view text, Delimiter delimiter, std::vector<std::string>& out,
                  std::vector<bool>* quoted = nullptr);

// A decimal number: optional sign, digits, point (or comma when
// `decimal_comma`), exponent. Whole field, finite values only.
enum class NumberStatus { Ok, NotANumber, NotFinite };
NumberStatus parse_number(std::string_view field, bool decimal_comma, double& value);

// Why a field is no number, for a message: "not a number", "not a finite
// number", or one naming what the field holds instead (thousands separators
// "1.667.342,65"; degree, minute and second marks).
std::string number_problem(std::string_view field, NumberStatus status);

// Whether a field holds degree, minute or second marks (°, º, ′, ″, ', "):
// an angle in degrees, minutes and seconds.
bool has_dms_marks(std::string_view field);

// Angles in decimal degrees from the forms the command line accepts.
enum class AngleForm { Decimal, Dms, Packed };
// `hemispheres` is "NS" for latitudes, "EW" for longitudes. Returns an empty
// string on success, else the reason the field is unusable.
std::string parse_angle(std::string_view field, AngleForm form, bool decimal_comma,
                        std::string_view hemispheres, double& degrees);

}  // namespace griv::intake
