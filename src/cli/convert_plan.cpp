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

Delimiter delimiter_named(const std::string& name) {
    const std::string n = lower(name);
    if (n.empty()) return Delimiter::Unknown;
    if (n == "," || n == "comma") return Delimiter::Comma;
    if (n == ";" || n == "semicolon") return Delimiter::Semicolon;
    if (n == "\t" || n == "\\t" || n == "tab") return Delimiter::Tab;
    if (n == " " || n == "blank" || n == "blanks" || n == "space") return Delimiter::Blanks;
    throw UsageError{"unknown delimiter \"" + name + "\" (comma, semicolon, tab or blanks)"};
}

// The output format --format names (any case), else the one -o's extension
// names (.geojson, .json), else CSV.
OutputFormat format_of(const std::string& format, const std::string& output) {
    std::string name = lower(format);
    if (name.empty()) {
        const std::string ext = lower(fs::path(output).extension().string());
        name = ext == ".geojson" || ext == ".json" ? "geojson" : "csv";
    }
    if (name == "csv") return OutputFormat::Csv;
    if (name == "geojson") return OutputFormat::GeoJson;
    throw UsageError{"unknown format \"" + format + "\" (csv or geojson)"};
}


using intake::layout_of;
using intake::slot_of;

// Whether `output` (links followed) is one of the four files --classic DIR
// writes, or the same file under another name.
bool classic_names_its_file(const std::string& dir, const std::string& output) {
    std::error_code ec;
    const fs::path out = output::resolved_path(output);
    const fs::path out_dir = fs::weakly_canonical(out.has_parent_path() ? out.parent_path() : ".", ec);
    const fs::path classic_dir = fs::weakly_canonical(dir, ec);
    for (const char* name : CLASSIC_OUTPUT_FILES) {
        if (out_dir == classic_dir && out.filename() == name) return true;
        std::error_code e2;
        if (fs::equivalent(out, fs::path(dir) / name, e2)) return true;
    }
    return false;
}

std::vector<SystemId> targets_of(const std::vector<std::string>& names) {
    std::vector<SystemId> targets;
    if (names.empty()) {
        for (std::size_t i = 0; i < systems().size(); ++i)
            targets.push_back(SystemId{static_cast<std::uint8_t>(i)});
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

Encoding encoding_named(const std::string& name) {
    const std::string n = lower(name);
    if (n.empty()) return Encoding::Detect;
    if (n == "utf-8" || n == "utf8") return Encoding::Utf8;
    if (n == "windows-1252" || n == "cp1252") return Encoding::Windows1252;
    if (n == "latin-1" || n == "latin1" || n == "iso-8859-1") return Encoding::Latin1;
    throw UsageError{"unknown encoding \"" + name + "\" (utf-8, windows-1252 or latin-1)"};
}

std::vector<SystemId> ConvertPlan::wanted() const {
    std::vector<SystemId> w = targets;
    if (format == OutputFormat::GeoJson) w.push_back(*find_system("wgs84"));
    return w;
}

KeptColumns kept_columns(const ConvertPlan& plan, const Layout& layout,
                         const std::vector<std::string>* header) {
    KeptColumns k;
    const int code = layout.code.index;
    const bool named_code = plan.keep != KeepRule::None && header && code >= 0 &&
                            code < static_cast<int>(header->size()) &&
                            !trim((*header)[static_cast<std::size_t>(code)]).empty();
    k.names.push_back(named_code ? (*header)[static_cast<std::size_t>(code)] : "code");
    std::vector<std::string> taken = {k.names.front()};
    for (const Column& c : columns_of(plan.targets)) taken.push_back(c.name);
    auto keep = [&](int i, std::string name) {
        if (std::find(taken.begin(), taken.end(), name) != taken.end()) {
            k.dropped.push_back(std::move(name));
            return;
        }
        taken.push_back(name);
        k.columns.push_back(i);
        k.names.push_back(std::move(name));
    };
    switch (plan.keep) {
    case KeepRule::None: break;
    case KeepRule::All:
        if (!header) break;
        for (int i = 0; i < static_cast<int>(header->size()); ++i) {
            if (i == code || i == layout.c1.index || i == layout.c2.index || i == layout.h.index)
                continue;
            keep(i, (*header)[static_cast<std::size_t>(i)]);
        }
        break;
    case KeepRule::Listed:
        for (Slot s : plan.kept) {
            if (s.index == Slot::BY_NAME && !header)
                throw UsageError{"--keep by name needs a header row"};
            if (s.index == Slot::BY_NAME) {
                Layout one;
                one.code = s;
                one.resolve(*header);
                s = one.code;
            }
            if (header && s.index >= static_cast<int>(header->size()))
                throw UsageError{"--keep: no column " + std::to_string(s.index + 1) +
                                 " in the header"};
            keep(s.index, header ? (*header)[static_cast<std::size_t>(s.index)]
                                 : "field" + std::to_string(s.index + 1));
        }
        break;
    }
    return k;
}

ConvertPlan plan_of(const ConvertOptions& o) {
    ConvertPlan p;
    if (o.from.empty()) throw UsageError{"--from is required"};
    p.from = system_named(o.from);
    p.kind = info(p.from).kind;
    p.targets = targets_of(o.to);
    p.format = format_of(o.format, o.output);
    p.encoding = encoding_named(o.encoding);
    if (o.decimal_comma && p.format != OutputFormat::Csv)
        throw UsageError{"--decimal-comma applies to CSV output only"};
    p.decimal_comma = o.decimal_comma;
    if (o.header && o.no_header) throw UsageError{"--header and --no-header exclude each other"};
    if (o.lonlat && p.kind != Kind::Geographic)
        throw UsageError{"--lonlat applies to geographic systems only"};
    if (!o.angles.empty() && o.angles != "decimal" && p.kind != Kind::Geographic)
        throw UsageError{"--angles applies to geographic systems only"};
    p.lonlat = o.lonlat;
    p.angles_given = !o.angles.empty();
    const std::string axes = lower(o.axes);
    if (!axes.empty() && p.kind != Kind::Cadastral)
        throw UsageError{"--axes applies to cadastral systems only"};
    p.axes = axes == "gis" ? Axes::Gis : axes == "cadastral" ? Axes::Cadastral : Axes::Unset;
    p.angles = o.angles == "dms"      ? AngleForm::Dms
               : o.angles == "packed" ? AngleForm::Packed
                                      : AngleForm::Decimal;
    p.layout = layout_of(o.columns, p.kind == Kind::Mgrs);
    const std::string keep = lower(trim(o.keep));
    p.keep = keep == "all" ? KeepRule::All : keep == "none" ? KeepRule::None : KeepRule::Listed;
    if (p.keep == KeepRule::Listed) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = o.keep.find(',', start);
            const Slot s = slot_of(std::string_view(o.keep).substr(start, comma - start));
            if (s.index == Slot::ABSENT) throw UsageError{"--keep: an empty column name"};
            p.kept.push_back(s);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    if (p.layout.by_name && o.no_header) throw UsageError{"--columns by name needs a header row"};
    p.header = o.header || p.layout.by_name ? HeaderRule::Present
               : o.no_header                ? HeaderRule::Absent
                                            : HeaderRule::Detect;
    p.delimiter = delimiter_named(o.delimiter);
    p.classic = o.classic;
    const bool classic_on = !o.classic.empty();
    const std::string profile_name = lower(o.profile);
    if (classic_on && profile_name == "exact")
        throw UsageError{"--classic writes the dialogue's files: it takes the classic profile"};
    p.profile = classic_on || profile_name == "classic" ? Profile::Classic : Profile::Exact;
    if (classic_on && info(p.from).letter == '\0')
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
    if (!o.z.empty()) throw UsageError{"--z is for GIS outputs: a point list has both heights"};
    p.strict = o.strict;
    p.strict_area = o.strict_area;
    p.quiet = o.quiet;
    p.input = o.input == "-" ? std::string() : o.input;
    p.label = p.input.empty() ? "-" : p.input;
    p.output = o.output;
    return p;
}

}  // namespace griv::cli
