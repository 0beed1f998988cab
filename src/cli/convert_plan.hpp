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
using intake::HeaderRule;
using intake::KeepRule;

struct ConvertPlan {
    bool gis = false;  // a GIS run: from, targets and format are the GIS module's
    // Input.
    std::string input;  // a path; empty: standard input
    std::string label;  // the input in messages: the path, or "-"
    intake::TableOptions table;  // how its records are read, by the intake's rules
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

// The input columns a run's output keeps (intake::kept_columns), the
// converted columns' names taken; throws UsageError.
using intake::KeptColumns;
KeptColumns kept_columns(const ConvertPlan& plan, const Layout& layout,
                         const std::vector<std::string>* header);

// The table options' texts of the command line.
intake::TableText table_text_of(const ConvertOptions& o);

// The plan of the options; throws UsageError for options that cannot go
// together or name nothing.
// `gis`: a GIS run (gis/gis.hpp), whose --from may be left to the layers'
// CRS and whose targets and format the GIS module checks.
ConvertPlan plan_of(const ConvertOptions& o, bool gis = false);

}  // namespace griv::cli
