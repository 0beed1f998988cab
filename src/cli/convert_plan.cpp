/*
 * Turns the option texts of the command line into a typed plan, with a UsageError at the first one
 * that fails. The source system is settled first, since the table options are read for its kind
 * and --classic asks for its menu letter; a GIS run passes over targets and format. Later, once
 * the layout of the input is known, the plan's targets also decide which names the kept input
 * columns find taken.
 */
#include "cli/convert_plan.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

#include "cli/classic_files.hpp"
#include "cli/command_errors.hpp"
#include "output/output_file.hpp"
#include "text/ascii.hpp"

namespace griv::cli {
namespace {

namespace fs = std::filesystem;
using ascii::lower;
using ascii::trim;


// The output format --format names (any case), else the one -o's extension
// names (.geojson, .json), else CSV.
OutputFormat format_of(const std::string& format, const std::string& output) {
    std::string name = lower(format);
    if (name.empty()) {
        // -o points.JSON gives geojson; out.txt, a name without extension and an empty -o all give
        // csv. Only a name typed with --format can reach the throw below.
        const std::string ext = lower(fs::path(output).extension().string());
        name = ext == ".geojson" || ext == ".json" ? "geojson" : "csv";
    }
    if (name == "csv") return OutputFormat::Csv;
    if (name == "geojson") return OutputFormat::GeoJson;
    throw UsageError{"unknown format \"" + format + "\" (csv or geojson)"};
}



// Whether `output` (links followed) is one of the four files --classic DIR
// writes, or the same file under another name.
bool classic_names_its_file(const std::string& dir, const std::string& output) {
    std::error_code ec;
    const fs::path out = output::resolved_path(output);
    // A bare file name has no parent path, so "." stands for the current folder. weakly_canonical
    // accepts a path whose last parts do not exist yet.
    const fs::path out_dir = fs::weakly_canonical(out.has_parent_path() ? out.parent_path() : ".", ec);
    const fs::path classic_dir = fs::weakly_canonical(dir, ec);
    for (const char* name : CLASSIC_OUTPUT_FILES) {
        if (out_dir == classic_dir && out.filename() == name) return true;
        std::error_code e2;
        // Catches what comparing paths misses, such as a hard link. Where neither file exists,
        // equivalent sets e2 and returns false, which counts as no clash.
        if (fs::equivalent(out, fs::path(dir) / name, e2)) return true;
    }
    return false;
}

std::vector<SystemId> targets_of(const std::vector<std::string>& names) {
    std::vector<SystemId> targets;
    if (names.empty()) {
        // A SystemId is an index into systems(), so without names the targets are the whole
        // catalogue in its order.
        for (std::size_t i = 0; i < systems().size(); ++i)
            targets.push_back(SystemId{static_cast<std::uint16_t>(i)});
        return targets;
    }
    for (const std::string& t : names) {
        if (trim(t).empty()) throw UsageError{"--to: an empty system name"};
        targets.push_back(system_named(t));
    }
    // A system named twice (gb-west, B, EPSG:3003) shows its columns once.
    return distinct_systems(targets);
}

}  // namespace


std::vector<SystemId> ConvertPlan::wanted() const {
    std::vector<SystemId> w = targets;
    // Added last, so the entries before it keep the positions they have in targets. If wgs84 is a
    // target too, it is in the list twice.
    if (format == OutputFormat::GeoJson) w.push_back(*find_system("wgs84"));
    return w;
}

KeptColumns kept_columns(const ConvertPlan& plan, const Layout& layout,
                         const std::vector<std::string>* header) {
    // Only the targets reserve names: the WGS84 that wanted() adds for the geometry takes none.
    std::vector<std::string> taken;
    for (const Column& c : columns_of(plan.targets)) taken.push_back(c.name);
    try {
        return intake::kept_columns(plan.table, layout, header, taken);
    } catch (const intake::ColumnsError& e) {
        throw UsageError{std::string(e.reason())};
    }
}

intake::TableText table_text_of(const ConvertOptions& o) {
    // Filled by position, so the order must follow the members of intake::TableText; two strings
    // swapped would still compile.
    return {o.delimiter, o.encoding, o.header, o.no_header, o.columns,
            o.lonlat,    o.angles,   o.axes,   o.keep};
}

ConvertPlan plan_of(const ConvertOptions& o, bool gis) {
    ConvertPlan p;
    p.gis = gis;
    if (o.from.empty() && !gis) throw UsageError{"--from is required"};
    if (!o.from.empty()) {
        p.from = system_named(o.from);
        p.kind = info(p.from).kind;
    }
    // A GIS run's targets, format and writers' options are the module's.
    if (!gis) {
        p.targets = targets_of(o.to);
        p.format = format_of(o.format, o.output);
        if (o.decimal_comma && p.format != OutputFormat::Csv)
            throw UsageError{"--decimal-comma applies to CSV output only"};
    }
    p.decimal_comma = o.decimal_comma;
    try {
        // Needs p.kind, set above; a GIS run without --from reads its options as for a Geographic
        // source.
        p.table = intake::table_options_of(table_text_of(o), p.kind);
    } catch (const intake::ColumnsError& e) {
        throw UsageError{std::string(e.reason())};
    }
    p.classic = o.classic;
    const bool classic_on = !o.classic.empty();
    const std::string profile_name = lower(o.profile);
    // Only an exact asked for by name clashes: an empty --profile with --classic becomes Classic
    // below.
    if (classic_on && profile_name == "exact")
        throw UsageError{"--classic writes the dialogue's files: it takes the classic profile"};
    p.profile = classic_on || profile_name == "classic" ? Profile::Classic : Profile::Exact;
    if (classic_on && !gis && info(p.from).letter == '\0')
        throw UsageError{"--classic needs a source the dialogue's menu offers; " +
                         std::string(info(p.from).key) + " has no menu letter (griv systems)"};
    if (classic_on && !o.output.empty() && classic_names_its_file(o.classic, o.output))
        throw UsageError{"-o " + o.output + " is one of the files --classic " + o.classic +
                         " writes"};
    p.mgrs_digits = o.mgrs_digits;
    p.fit = o.fit;
    p.grid = o.grid;
    p.grid_datums = o.grid_datums;
    p.grid_fallback = o.grid_fallback;
    p.geoid = o.geoid;
    p.geoid_frame = o.geoid_frame;
    p.geoid_fallback = o.geoid_fallback;
    p.height_orthometric = ascii::lower(o.height) == "orthometric";
    if (!o.z.empty() && !gis)
        throw UsageError{"--z is for GIS outputs: a point list has both heights"};
    p.strict = o.strict;
    p.strict_area = o.strict_area;
    p.quiet = o.quiet;
    // "-" and an empty input both end as an empty path, which the label shows as "-".
    p.input = o.input == "-" ? std::string() : o.input;
    p.label = p.input.empty() ? "-" : p.input;
    p.output = o.output;
    return p;
}

}  // namespace griv::cli
