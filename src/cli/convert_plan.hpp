// griv convert's options, checked once and typed: what a run reads, how it
// converts and what it writes. A new option is a field here, checked in
// plan_of; the reader, the conversion and the outputs take what they need.
#pragma once

#include <string>
#include <vector>

#include "cli/convert_command.hpp"
#include "intake/row_reader.hpp"
#include "intake/table.hpp"
#include "griv/griv.hpp"

namespace griv::cli {

// The table rules live in the intake; the plan names them as its own.
using intake::AngleForm;
using intake::Axes;
using intake::CoordinateRoles;
using intake::Delimiter;
using intake::Encoding;
using intake::Layout;
using intake::NumberStatus;
using intake::Record;
using intake::RowReader;
using intake::parse_angle;
using intake::parse_number;
using intake::Slot;
using intake::coordinate_roles;

enum class OutputFormat { Csv, GeoJson };
// Which of the input's other columns (neither code, coordinates nor height)
// the output keeps, after the code and before the converted columns.
enum class KeepRule { All, None, Listed };
using intake::HeaderRule;

struct ConvertPlan {
    // Input.
    std::string input;  // a path; empty: standard input
    std::string label;  // the input in messages: the path, or "-"
    Delimiter delimiter = Delimiter::Unknown;  // Unknown: detected
    Encoding encoding = Encoding::Detect;
    HeaderRule header = HeaderRule::Detect;
    Layout layout;
    bool lonlat = false;
    Axes axes = Axes::Unset;
    KeepRule keep = KeepRule::All;
    std::vector<Slot> kept;  // Listed: by header name or position
    AngleForm angles = AngleForm::Decimal;
    bool angles_given = false;  // --angles: no DMS found by its marks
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

// --encoding's text (utf-8, windows-1252, latin-1, any case; empty: detected);
// throws UsageError.
Encoding encoding_named(const std::string& name);

// The plan of the options; throws UsageError for options that cannot go
// together or name nothing.
ConvertPlan plan_of(const ConvertOptions& o);

}  // namespace griv::cli
