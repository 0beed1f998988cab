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

enum class OutputFormat { Csv, GeoJson };
// Whether the first record is the header: --header, --no-header, or
// detected (it reads as no coordinates and looks like names).
enum class HeaderRule { Detect, Present, Absent };

struct ConvertPlan {
    // Input.
    std::string input;  // a path; empty: standard input
    std::string label;  // the input in messages: the path, or "-"
    Delimiter delimiter = Delimiter::Unknown;  // Unknown: detected
    HeaderRule header = HeaderRule::Detect;
    Layout layout;
    bool lonlat = false;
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

// The plan of the options; throws UsageError for options that cannot go
// together or name nothing.
ConvertPlan plan_of(const ConvertOptions& o);

}  // namespace griv::cli
