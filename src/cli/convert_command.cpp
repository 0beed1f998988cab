// griv convert: options -> plan (convert_plan, the intake's options in it) ->
// either the GIS module (gis/gis.hpp) or: records read as points by the
// intake (intake/table.hpp) -> points converted (row_converter) -> rows
// written (row_output, and the dialogue's files with --classic), in the loop
// below.
#include "cli/convert_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "chains/run_case.hpp"
#include "cli/classic_files.hpp"
#include "cli/command_errors.hpp"
#include "cli/convert_plan.hpp"
#include "output/output_file.hpp"
#include "cli/progress.hpp"
#include "cli/row_converter.hpp"
#include "cli/row_output.hpp"
#include "output/signal_cleanup.hpp"
#include "cli/target_corrections.hpp"
#include "gis/gis.hpp"
#include "griv/griv.hpp"
#include "text/ascii.hpp"

#ifdef GRIV_HAVE_PROJ
#include "griv/geoid.hpp"
#endif

namespace griv::cli {
namespace {

namespace fs = std::filesystem;
using output::OutputFile;

// The input of the plan: its file opened, or standard input.
std::istream& open_input(const ConvertPlan& plan, std::ifstream& file) {
    if (plan.input.empty()) {
        std::ios::sync_with_stdio(false);
        return std::cin;
    }
    std::error_code ec;
    if (fs::is_directory(plan.input, ec))
        throw FileError{"cannot read " + plan.input + ": is a directory"};
    file.open(plan.input, std::ios::binary);
    if (!file) throw FileError{"cannot open " + plan.input + ": " + std::strerror(errno)};
    return file;
}

// The input's size in bytes, 0 when unknown (standard input).
std::uintmax_t input_size(const ConvertPlan& plan) {
    if (plan.input.empty()) return 0;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(plan.input, ec);
    return ec ? 0 : size;
}

// With a second processor the rows are written on a thread of their own
// (GRIV_THREADS=1 keeps one thread).
bool two_threads() {
    const char* threads = std::getenv("GRIV_THREADS");
    return std::thread::hardware_concurrency() > 1 &&
           !(threads && std::string_view(threads) == "1");
}

// A run's rows: each record read, its point converted, its row written, or
// the record rejected with its message.
class ConvertRun {
public:
    // `sheet`: the rows of a spreadsheet, read in place of `in`.
    ConvertRun(const ConvertPlan& plan, std::istream& in,
               std::unique_ptr<intake::RecordSource> sheet)
        : plan_(plan), in_(in) {
        if (sheet)
            table_.emplace(std::move(sheet), plan.from, plan.table);
        else
            table_.emplace(in, plan.from, plan.table);
        if (!plan.fit.empty()) corrections_.load_fit(plan.fit, plan.from, plan.targets, plan.profile);
        corrections_.load_grid(plan.grid, plan.grid_datums, plan.grid_fallback, plan.from,
                               plan.targets, plan.profile);
        corrections_.load_geoid(plan.geoid, plan.geoid_frame, plan.geoid_fallback,
                                plan.height_orthometric, plan.from, plan.profile);
        conv_.emplace(plan, corrections_);
    }

    // Reads the first record and, when it is the header, takes the columns
    // from it. Whether it was the header.
    bool read_header() {
        bool header_read = false;
        try {
            header_read = table_->read_header();
        } catch (const intake::ColumnsError& e) {
            if (e.line == 0) throw;
            throw UsageError{plan_.label + ":" + std::to_string(e.line) + ": " +
                             std::string(e.reason())};
        }
        say_notes();
        have_ = table_->next(row_);
        kept_ = kept_columns(plan_, table_->layout(), header_read ? &table_->header() : nullptr);
        if (!kept_.dropped.empty()) {
            std::string names;
            for (const std::string& n : kept_.dropped) names += (names.empty() ? "" : ", ") + n;
            std::fprintf(stderr, "griv: %s: not kept, the output has columns of these names: %s\n",
                         plan_.label.c_str(), names.c_str());
        }
        return header_read;
    }

    // Every record after the header to `out` (and `classic`, when open).
    // False when --strict stopped at a rejected row.
    bool rows(RowOutput& out, ClassicFiles* classic) {
        Progress progress(!plan_.quiet && ::isatty(2), in_, input_size(plan_));
        for (; have_; have_ = next_row()) {
            ++number_;
            const bool has_h = row_.has_h;
            std::optional<Rejection> bad =
                row_.bad ? row_.bad : conv_->convert(row_, table_->layout().c1.index + 1, out.slot());
            const std::string_view code = code_of(bad.has_value());
            if (!bad && !conv_->in_area()) bad = outside(progress);
            if (!bad && !corrections_.warning().empty()) warn(progress, corrections_.warning());
            if (!bad && classic) {
                code_line_ = classic_code(code);
                if (IS_EXIT(code_line_))
                    bad = Rejection{
                        table_->layout().code.index + 1,
                        "code EXIT: the dialogue reads it as the end of the points (--classic)"};
            }
            progress.tick(number_);
            if (bad) {
                ++rejected_;
                // The rows before it reach the output before its message.
                progress.clear();
                out.flush();
                std::fprintf(stderr, "%s:%ld:%d: %s\n", plan_.label.c_str(), row_.line, bad->column,
                             bad->reason.c_str());
                if (plan_.strict) {
                    std::fprintf(stderr,
                                 "griv: stopped at the first rejected row (--strict): %ld "
                                 "converted, %ld rejected\n",
                                 converted_, rejected_);
                    return false;
                }
                continue;
            }
            out.add(kept_.columns.empty() ? code : lead(code), has_h);
            if (classic) {
                conv_->classic_answers(has_h, answers_);
                classic->point(code_line_, answers_);
            }
            ++converted_;
        }
        progress.clear();
        return true;
    }

    // The names of a row's leading texts: the code's, then the kept columns'.
    const std::vector<std::string>& lead_names() const { return kept_.names; }

    // The heights of the output, for the last line; empty without a geoid.
    std::string heights_said() const { return corrections_.heights_said(); }

    long converted() const { return converted_; }
    long rejected() const { return rejected_; }

private:
    // The row's code and the kept fields, LEAD_SEPARATOR between them; a
    // field the row lacks is empty.
    std::string_view lead(std::string_view code) {
        lead_.assign(code);
        for (const int i : kept_.columns) {
            lead_ += LEAD_SEPARATOR;
            const std::vector<std::string>& fields = table_->record().fields;
            if (i < static_cast<int>(fields.size())) lead_ += fields[static_cast<std::size_t>(i)];
        }
        return lead_;
    }

    // The next row; what the intake chose on the way is said once.
    bool next_row() {
        const bool have = table_->next(row_);
        say_notes();
        return have;
    }

    void say_notes() {
        for (const intake::PointTable::Note& n : table_->take_notes()) {
            if (n.line > 0)
                std::fprintf(stderr, "griv: %s:%ld: %s\n", plan_.label.c_str(), n.line,
                             n.text.c_str());
            else
                std::fprintf(stderr, "griv: %s: %s\n", plan_.label.c_str(), n.text.c_str());
        }
    }

    // The row's code: its field, or its number when the rows have no code.
    std::string_view code_of(bool rejected) {
        if (table_->layout().code.index >= 0) return rejected ? std::string_view() : row_.code;
        const auto r = std::to_chars(numbered_, numbered_ + sizeof numbered_, number_);
        return std::string_view(numbered_, static_cast<std::size_t>(r.ptr - numbered_));
    }

    // A point outside its system's area: rejected with --strict-area, else a
    // warning.
    std::optional<Rejection> outside(Progress& progress) {
        std::string where = "outside the area of " + std::string(info(plan_.from).key);
        if (plan_.kind != Kind::Mgrs) {
            const std::string mistake = intake::likely_mistake(plan_.from, conv_->taken());
            if (!mistake.empty()) where += "; " + mistake;
        }
        if (plan_.strict_area)
            return Rejection{table_->layout().c1.index + 1, where + " (--strict-area)"};
        warn(progress, where);
        return std::nullopt;
    }

    // A warning about the row just read, which is converted all the same.
    void warn(Progress& progress, const std::string& what) {
        progress.clear();
        std::fprintf(stderr, "%s:%ld: %s\n", plan_.label.c_str(), row_.line, what.c_str());
    }

    const ConvertPlan& plan_;
    std::istream& in_;
    std::optional<intake::PointTable> table_;
    TargetCorrections corrections_;
    std::optional<Converter> conv_;
    intake::PointTable::Row row_;
    bool have_ = false;
    KeptColumns kept_;
    std::string lead_;
    long number_ = 0, converted_ = 0, rejected_ = 0;
    char numbered_[32];
    std::string code_line_;
    std::vector<std::string> answers_;
};

// The row format of the plan, in `csv` or `json`; `lead` the names of the
// code and the kept columns.
const RowFormat& format_of(const ConvertPlan& plan, const std::vector<std::string>& lead,
                           std::optional<CsvFormat>& csv, std::optional<GeoJsonFormat>& json) {
    std::vector<Column> cols = columns_of(plan.targets, !plan.geoid.empty());
    if (plan.format == OutputFormat::Csv)
        return csv.emplace(std::move(cols), plan.decimal_comma, lead);
    return json.emplace(std::move(cols), find_system("wgs84")->index, lead);
}

// The end of a run whose rows are all written: a read or write failure
// drops the -o file; else the dialogue's files are completed, the -o file put
// in place, then the dialogue's files moved into their folder, in that
// order. Throws FileError.
void complete_outputs(const ConvertPlan& plan, std::istream& in, const RowOutput& out,
                      std::FILE* sink, OutputFile& out_file, ClassicFiles& classic) {
    if (in.bad()) {
        if (!plan.output.empty()) out_file.discard();
        throw FileError{"cannot read " + plan.label};
    }
    if (out.failed() || std::fflush(sink) != 0) {
        const int err = out.failed() ? out.error() : errno;
        if (!plan.output.empty()) out_file.discard();
        throw FileError{"cannot write " +
                        (plan.output.empty() ? std::string("standard output") : plan.output) +
                        (err != 0 ? std::string(": ") + std::strerror(err) : std::string())};
    }
    if (!plan.classic.empty()) {
        const std::string why = classic.finish();
        if (!why.empty()) {
            if (!plan.output.empty()) out_file.discard();
            throw FileError{why};
        }
    }
    if (!plan.output.empty()) {
        const std::string why = out_file.commit();
        if (!why.empty()) throw FileError{why};
    }
    if (!plan.classic.empty()) {
        const std::string why = classic.install();
        if (!why.empty()) throw FileError{why};
    }
}

// The last line of a run on standard error; `heights` (with a geoid) says
// which kind each output height is.
void print_counts(long converted, long rejected, long outside, const std::string& heights) {
    const std::string tail = heights.empty() ? std::string() : "; " + heights;
    if (outside > 0)
        std::fprintf(stderr,
                     "griv: %ld rows converted, %ld rejected; %ld target values outside their "
                     "system's area%s\n",
                     converted, rejected, outside, tail.c_str());
    else
        std::fprintf(stderr, "griv: %ld rows converted, %ld rejected%s\n", converted, rejected,
                     tail.c_str());
}

int convert_stream(const ConvertPlan& plan, ConvertCounts* counts) {
    std::ifstream file;
    std::istringstream none;
    std::unique_ptr<intake::RecordSource> sheet;
    if (!plan.input.empty() && gis::is_sheet(plan.input)) {
        std::string why;
        sheet = gis::open_sheet(plan.input, why);
        if (!sheet) throw FileError{why};
    }
    std::istream& in = sheet ? none : open_input(plan, file);
    ConvertRun run(plan, in, std::move(sheet));
    const bool header_read = run.read_header();

    ClassicFiles classic;  // removes its private folder on every early return
    if (!plan.classic.empty()) {
        const std::string why = classic.open(plan.classic, info(plan.from).letter);
        if (!why.empty()) throw FileError{why};
    }
    OutputFile out_file;
    std::FILE* sink = stdout;
    if (!plan.output.empty()) {
        out_file.open(plan.output);
        sink = out_file.f;
    }
    // The rows are buffered in large blocks already: each block goes to the
    // file at once, and a failed write keeps its reason.
    std::setvbuf(sink, nullptr, _IONBF, 0);
    std::optional<CsvFormat> csv;
    std::optional<GeoJsonFormat> json;
    RowOutput out(sink, format_of(plan, run.lead_names(), csv, json), two_threads(),
                  !plan.output.empty() && !out_file.stream());
    std::vector<int> target_positions;
    for (SystemId t : plan.targets) target_positions.push_back(t.index);
    out.count_outside(std::move(target_positions));
    out.begin();

    if (!run.rows(out, plan.classic.empty() ? nullptr : &classic)) {
        if (!plan.output.empty())
            out_file.discard();
        else
            std::fflush(stdout);
        return 1;
    }
    out.end();
    complete_outputs(plan, in, out, sink, out_file, classic);
    print_counts(run.converted(), run.rejected(), out.outside(), run.heights_said());
    if (counts) *counts = {header_read, run.converted(), run.rejected()};
    return run.rejected() > 0 ? 1 : 0;
}

// A GIS run's request: the options that no GIS run takes (the first given
// is a usage error there), those a GIS layer has no use for (a point table
// takes them), and the point table's options.
gis::GisRequest gis_request_of(const ConvertOptions& o, const ConvertPlan& plan) {
    gis::GisRequest r;
    r.systems_file = o.systems;
    r.source = o.input;
    r.from = o.from;
    r.to = o.to;
    r.profile = o.profile;
    r.output = o.output;
    r.format = o.format == "csv" ? std::string() : o.format;
    r.strict = o.strict;
    r.strict_area = o.strict_area;
    const std::pair<bool, const char*> no_gis[] = {
        {o.mgrs_digits != 5, "--mgrs-digits"}, {o.decimal_comma, "--decimal-comma"},
        {!o.classic.empty(), "--classic"},     {!o.fit.empty(), "--fit"},
        {!o.grid.empty(), "--grid"},           {!o.grid_datums.empty(), "--grid-datums"},
        {o.grid_fallback, "--grid-fallback"},  {o.geoid_fallback, "--geoid-fallback"}};
    const std::pair<bool, const char*> table_only[] = {
        {!o.delimiter.empty(), "--delimiter"}, {o.header, "--header"},
        {o.no_header, "--no-header"},          {!o.columns.empty(), "--columns"},
        {o.lonlat, "--lonlat"},                {!o.angles.empty(), "--angles"},
        {!o.axes.empty(), "--axes"},           {o.keep != "all", "--keep"}};
    for (const auto& [given, name] : no_gis)
        if (given && r.unsupported_option.empty()) r.unsupported_option = name;
    for (const auto& [given, name] : table_only)
        if (given && r.misplaced_option.empty()) r.misplaced_option = name;
    // A point table (a spreadsheet, a CSV without a WKT column): its
    // options by the plan's rules, as a point list's.
    r.point_table = gis::is_sheet(o.input) || !gis::is_gis_run(o.input, "", "");
    r.types = o.types;
    r.height_orthometric = ascii::lower(o.height) == "orthometric";
    r.z_orthometric = ascii::lower(o.z) == "orthometric";
    r.table = plan.table;
    if (r.point_table && o.from.empty()) throw UsageError{"a point table needs --from"};
    // The module writes in the program's own OutputFile (one table of files
    // to remove on a signal for the whole process).
    r.stage = [](const std::string& path, std::string& why) {
        auto staging = std::make_unique<OutputFile>();
        try {
            staging->open_staged(path);
        } catch (const output::WriteError& e) {
            why = e.message;
            return std::unique_ptr<output::Staging>();
        }
        return std::unique_ptr<output::Staging>(std::move(staging));
    };
    return r;
}

// A GIS run's geoid (--geoid, for --height orthometric and --z orthometric):
// opened here, the module given a call on it. Throws UsageError, FileError.
void add_geoid(const ConvertOptions& o, gis::GisRequest& r,
               std::shared_ptr<const void>& keep) {
    if (o.geoid.empty()) {
        if (!o.geoid_frame.empty()) throw UsageError{"--geoid-frame needs --geoid"};
        if (r.height_orthometric) throw UsageError{"--height orthometric needs --geoid"};
        if (r.z_orthometric) throw UsageError{"--z orthometric needs --geoid"};
        return;
    }
    if (!r.height_orthometric && !r.z_orthometric)
        throw UsageError{"--geoid in a GIS run takes --z orthometric or --height orthometric"};
#ifndef GRIV_HAVE_PROJ
    (void)keep;
    throw FileError{"--geoid " + o.geoid + ": this griv was built without geoid support (PROJ)"};
#else
    if (ascii::lower(o.profile) == "classic")
        throw UsageError{"--geoid works on the exact profile, not the classic one"};
    std::shared_ptr<const Geoid> g;
    try {
        g = std::make_shared<const Geoid>(geoid_path(o.geoid), o.geoid_frame);
    } catch (const GeoidFileError& e) {
        throw FileError{std::string(e.reason())};
    } catch (const GeoidFrameError& e) {
        throw UsageError{std::string(e.reason())};
    }
    r.geoid_name = g->path();
    r.geoid = [g](int system, double c1, double c2, double& h, bool to_ellipsoidal) {
        const SystemId id{static_cast<std::uint16_t>(system)};
        const Coordinates p{c1, c2, h};
        const std::optional<double> v = to_ellipsoidal ? g->ellipsoidal(id, p) : g->orthometric(id, p);
        if (v) h = *v;
        return v.has_value();
    };
    keep = g;
#endif
}

}  // namespace

int run_convert(const ConvertOptions& options, ConvertCounts* counts) {
    // One road for both kinds of run: the plan, the intake's options in it,
    // then the rows here or the GIS module.
    return run_reporting_errors("convert", [&] {
        const bool gis_run = gis::is_gis_run(options.input, options.output, options.format);
        const ConvertPlan plan = plan_of(options, gis_run);
        if (gis_run) {
            gis::GisRequest request = gis_request_of(options, plan);
            std::shared_ptr<const void> geoid;  // the model the module's call uses
            add_geoid(options, request, geoid);
            return gis::convert_gis(request);
        }
        return convert_stream(plan, counts);
    });
}

}  // namespace griv::cli
