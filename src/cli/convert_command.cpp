// griv convert: options -> plan (convert_plan) -> records (row_reader) ->
// points converted (row_converter) -> rows written (row_output, and the
// dialogue's files with --classic), in the loop below.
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
#include "cli/row_reader.hpp"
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
    ConvertRun(const ConvertPlan& plan, std::istream& in)
        : plan_(plan), in_(in), reader_(in, plan.delimiter, plan.encoding), layout_(plan.layout) {
        if (!plan.fit.empty()) corrections_.load_fit(plan.fit, plan.from, plan.targets, plan.profile);
        corrections_.load_grid(plan.grid, plan.grid_datums, plan.grid_fallback, plan.from,
                               plan.targets, plan.profile);
        corrections_.load_geoid(plan.geoid, plan.geoid_frame, plan.geoid_fallback,
                                plan.height_orthometric, plan.from, plan.profile);
        conv_.emplace(plan, corrections_);
    }

    // Reads the first record and, when it is the header, looks the columns
    // named by name up in it. Whether it was the header.
    bool read_header() {
        have_ = next_record();
        if (have_) conv_->set_delimiter(reader_.delimiter());
        bool header = plan_.header == HeaderRule::Present;
        if (have_ && plan_.header == HeaderRule::Detect)
            header = error_.empty() && conv_->looks_like_header(rec_.fields, layout_);
        const bool header_read = header && have_;
        if (header_read && !layout_.explicit_columns) columns_from_header();
        if (header_read) {
            layout_.resolve(rec_.fields);
            header_ = rec_.fields;
            have_ = next_record();
        } else if (layout_.by_name) {
            throw UsageError{"--columns by name needs a header row"};
        }
        kept_ = kept_columns(plan_, layout_, header_read ? &header_ : nullptr);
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
        for (; have_; have_ = next_record()) {
            ++number_;
            bool has_h = false;
            std::optional<Rejection> bad = error_.empty()
                ? conv_->convert(rec_.fields, layout_, has_h, out.slot())
                : Rejection{std::max(1, static_cast<int>(rec_.fields.size())), error_};
            const std::string_view code = code_of(bad.has_value());
            if (!bad && !conv_->in_area()) bad = outside(progress);
            if (!bad && !corrections_.warning().empty()) warn(progress, corrections_.warning());
            if (!bad && classic) {
                code_line_ = classic_code(code);
                if (IS_EXIT(code_line_))
                    bad = Rejection{
                        layout_.code.index + 1,
                        "code EXIT: the dialogue reads it as the end of the points (--classic)"};
            }
            progress.tick(number_);
            if (bad) {
                ++rejected_;
                // The rows before it reach the output before its message.
                progress.clear();
                out.flush();
                std::fprintf(stderr, "%s:%ld:%d: %s\n", plan_.label.c_str(), rec_.line, bad->column,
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
            if (i < static_cast<int>(rec_.fields.size()))
                lead_ += rec_.fields[static_cast<std::size_t>(i)];
        }
        return lead_;
    }

    // The next record; the first line read as Windows-1252 is said once.
    bool next_record() {
        const bool have = reader_.next(rec_, error_);
        if (!warned_encoding_ && reader_.first_transcoded_line() != 0) {
            warned_encoding_ = true;
            std::fprintf(stderr,
                         "griv: %s:%ld: not UTF-8: read as Windows-1252 (--encoding to say "
                         "which)\n",
                         plan_.label.c_str(), reader_.first_transcoded_line());
        }
        return have;
    }

    // A header with more fields than a code and the coordinates: its columns
    // found by their usual names, said on standard error when they are not
    // the first ones; a usage error naming --columns when it names no
    // coordinates and has more fields than the first ones hold.
    void columns_from_header() {
        const bool mgrs = plan_.kind == Kind::Mgrs;
        const int coords = mgrs ? 1 : 2;
        const int n = static_cast<int>(rec_.fields.size());
        if (n <= coords + 1) return;
        Layout found;
        std::string said;
        if (!layout_from_names(rec_.fields, plan_.kind, plan_.lonlat, found, said)) {
            if (n <= coords + 2) return;  // code, coordinates, height: the first columns
            throw UsageError{plan_.label + ":" + std::to_string(rec_.line) + ": the header has " +
                             std::to_string(n) + " fields and names no " +
                             (mgrs ? "MGRS reference" : "coordinates") +
                             " by a usual name: say which with --columns " +
                             (mgrs ? "[code,]reference[,height]" : "[code,]first,second[,height]")};
        }
        const bool first_ones = found.code.index == 0 && found.c1.index == 1 &&
                                (mgrs || found.c2.index == 2) &&
                                found.h.index == coords + 1;
        // The first columns by their names: with more fields after them, the
        // rows may have them too.
        if (first_ones && n == coords + 2) return;
        layout_ = found;
        if (first_ones) return;
        std::fprintf(stderr, "griv: %s: columns taken from the header: %s\n", plan_.label.c_str(),
                     said.c_str());
    }

    // The row's code: its field, or its number when the rows have no code.
    std::string_view code_of(bool rejected) {
        if (layout_.code.index >= 0)
            return rejected ? std::string_view()
                            : std::string_view(rec_.fields[static_cast<std::size_t>(layout_.code.index)]);
        const auto r = std::to_chars(numbered_, numbered_ + sizeof numbered_, number_);
        return std::string_view(numbered_, static_cast<std::size_t>(r.ptr - numbered_));
    }

    // A point outside its system's area: rejected with --strict-area, else a
    // warning.
    std::optional<Rejection> outside(Progress& progress) {
        const std::string where = "outside the area of " + std::string(info(plan_.from).key);
        if (plan_.strict_area) return Rejection{layout_.c1.index + 1, where + " (--strict-area)"};
        warn(progress, where);
        return std::nullopt;
    }

    // A warning about the row just read, which is converted all the same.
    void warn(Progress& progress, const std::string& what) {
        progress.clear();
        std::fprintf(stderr, "%s:%ld: %s\n", plan_.label.c_str(), rec_.line, what.c_str());
    }

    const ConvertPlan& plan_;
    std::istream& in_;
    RowReader reader_;
    Layout layout_;
    TargetCorrections corrections_;
    std::optional<Converter> conv_;
    Record rec_;
    std::string error_;
    bool have_ = false;
    bool warned_encoding_ = false;
    std::vector<std::string> header_;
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

int convert_stream(const ConvertOptions& o, ConvertCounts* counts) {
    const ConvertPlan plan = plan_of(o);
    std::ifstream file;
    std::istream& in = open_input(plan, file);
    ConvertRun run(plan, in);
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

// A GIS run's request; the first point-list option given is named in it.
// The default format, csv, leaves the choice to -o's extension.
gis::GisRequest gis_request_of(const ConvertOptions& o) {
    gis::GisRequest r{o.input,  o.from,   o.to,          o.profile,
                      o.output, o.format == "csv" ? std::string() : o.format,
                      o.strict, o.strict_area, {},         {}, {}, {}};
    const std::pair<bool, const char*> row_only[] = {
        {!o.delimiter.empty(), "--delimiter"}, {o.header, "--header"},
        {o.no_header, "--no-header"},          {!o.columns.empty(), "--columns"},
        {o.lonlat, "--lonlat"},                {o.angles != "decimal", "--angles"},
        {o.mgrs_digits != 5, "--mgrs-digits"}, {o.decimal_comma, "--decimal-comma"},
        {!o.classic.empty(), "--classic"},     {!o.fit.empty(), "--fit"},
        {!o.grid.empty(), "--grid"},           {o.geoid_fallback, "--geoid-fallback"}};
    for (const auto& [given, name] : row_only)
        if (given && r.misplaced_option.empty()) r.misplaced_option = name;
    r.height_orthometric = ascii::lower(o.height) == "orthometric";
    r.z_orthometric = ascii::lower(o.z) == "orthometric";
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
        const SystemId id{static_cast<std::uint8_t>(system)};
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
    if (gis::is_gis_run(options.input, options.output, options.format)) {
        gis::GisRequest request = gis_request_of(options);
        std::shared_ptr<const void> geoid;
        if (const int status = run_reporting_errors(
                "convert", [&] { return add_geoid(options, request, geoid), 0; });
            status != 0)
            return status;
        // The module writes in the program's own OutputFile (one table of
        // files to remove on a signal for the whole process).
        request.stage = [](const std::string& path, std::string& why) {
            auto staging = std::make_unique<OutputFile>();
            try {
                staging->open_staged(path);
            } catch (const output::WriteError& e) {
                why = e.message;
                return std::unique_ptr<output::Staging>();
            }
            return std::unique_ptr<output::Staging>(std::move(staging));
        };
        return gis::convert_gis(request);
    }
    return run_reporting_errors("convert", [&] { return convert_stream(options, counts); });
}

}  // namespace griv::cli
