/*
 * Fits a transformation between two systems from two lists of control points matched by code. The
 * options naming systems and models are checked before a file is opened; then both lists are read,
 * searched for repeated codes and paired, and the fit runs only if no point was rejected. One
 * counter, bad, passes through all these steps, so that a run can name many faulty rows before it
 * gives up. Rejected points and a failed fit return status 1 from here, while usage and file
 * errors are thrown up to run_fit.
 */
#include "cli/fit_command.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_errors.hpp"
#include "cli/progress.hpp"
#include "gis/gis.hpp"
#include "intake/cxf.hpp"
#include "intake/table.hpp"
#include "text/ascii.hpp"
#include "griv/fit.hpp"
#include "griv/griv.hpp"

namespace griv::cli {
namespace {

namespace fs = std::filesystem;
using intake::Rejection;

// A point of a list and where it was read.
struct Listed {
    ControlPoint point;
    // Kept because check_unique and join name a point only after its whole list has been read.
    long line;
};

// Reads a list through the intake, by the rules griv convert reads its
// input by: the delimiter, a header and its columns by name detected, else
// code, first and second coordinate in the system's own order, optional
// height. Bad rows are named on standard error and counted.
std::vector<Listed> read_list(const std::string& path, SystemId system, const std::string& axes,
                              int& bad) {
    // Three kinds of input end in one PointTable: a CXF sheet and a GIS sheet through `sheet`, any
    // other file through the stream `in`. Both `in` and `cxf` are declared before the table, so
    // they are destroyed after it.
    std::error_code ec;
    // On Linux a directory can be opened like a file and fails only when read, so it is refused by
    // name first.
    if (fs::is_directory(path, ec)) throw FileError{"cannot read " + path + ": is a directory"};
    std::ifstream in;
    std::unique_ptr<intake::RecordSource> sheet;
    std::optional<intake::cxf::Sheet> cxf;
    if (intake::cxf::is_sheet_path(path)) {
        // A CXF sheet: its fiducial points, their numbers as codes.
        in.open(path, std::ios::binary);
        if (!in) throw FileError{"cannot open " + path + ": " + std::strerror(errno)};
        std::vector<std::string> warnings;
        try {
            cxf = intake::cxf::read_sheet(in, fs::path(path).stem().string(), &warnings);
        } catch (const intake::cxf::SheetError& e) {
            // Said as FILE:LINE: reason, status 2.
            throw Error(path + ":" + std::to_string(e.line) + ": " + e.what());
        }
        // Warnings are printed but not added to bad, so they do not stop the fit.
        for (const std::string& w : warnings) std::fprintf(stderr, "griv: %s: %s\n", path.c_str(), w.c_str());
        if (info(system).kind != Kind::Grid && info(system).kind != Kind::Cadastral)
            throw UsageError{"a CXF sheet is drawn in plane coordinates: " +
                             std::string(info(system).key) + " is no cadastral or grid system"};
        sheet = intake::cxf::fiducial_records(*cxf);
    } else if (gis::is_sheet(path)) {
        std::string why;
        sheet = gis::open_sheet(path, why);
        if (!sheet) throw FileError{why};
    } else {
        in.open(path, std::ios::binary);
        if (!in) throw FileError{"cannot open " + path + ": " + std::strerror(errno)};
    }
    intake::TableOptions options;
    options.layout = intake::layout_of("", false);
    const std::string a = ascii::lower(axes);
    options.axes = a == "gis" ? intake::Axes::Gis : a == "cadastral" ? intake::Axes::Cadastral
                                                                     : intake::Axes::Unset;
    // An optional lets the constructor be chosen at run time and the table be built in place.
    std::optional<intake::PointTable> table_of;
    if (sheet)
        table_of.emplace(std::move(sheet), system, options);
    else
        table_of.emplace(in, system, options);
    intake::PointTable& table = *table_of;
    // Called after each row and once after the loop, so a note comes before the rejection of the
    // row it was read with, and notes left at the end of the input are still printed.
    const auto say = [&] {
        // A sheet's columns are its own: nothing to say about them.
        if (cxf) {
            table.take_notes();
            return;
        }
        for (const intake::PointTable::Note& n : table.take_notes()) {
            if (n.line > 0)
                std::fprintf(stderr, "griv: %s:%ld: %s\n", path.c_str(), n.line, n.text.c_str());
            else
                std::fprintf(stderr, "griv: %s: %s\n", path.c_str(), n.text.c_str());
        }
    };
    try {
        table.read_header();
    } catch (const intake::ColumnsError& e) {
        throw UsageError{path + (e.line > 0 ? ":" + std::to_string(e.line) : std::string()) + ": " +
                         std::string(e.reason())};
    }
    if (info(system).kind == Kind::Mgrs)
        throw UsageError{std::string(info(system).key) + " is an MGRS system: a fit needs numbers"};
    std::vector<Listed> out;
    intake::PointTable::Row row;
    while (table.next(row)) {
        say();
        std::optional<Rejection> why = row.bad;
        // Tested only on a row that is otherwise good, so a row gets one message. Columns in
        // messages count from 1: a code at index 2 is told as column 3, and a layout without a
        // code column (index -1) as column 1.
        if (!why && (table.layout().code.index < 0 || row.code.empty()))
            why = Rejection{std::max(1, table.layout().code.index + 1), "a point needs a code"};
        if (why) {
            std::fprintf(stderr, "%s:%ld:%d: %s\n", path.c_str(), row.line, why->column,
                         why->reason.c_str());
            // Reading goes on after a bad row, so that one run names them all.
            ++bad;
            continue;
        }
        // The code becomes a string of its own, since `row` is filled again by the next call.
        out.push_back({{std::string(row.code), row.point}, row.line});
    }
    say();
    // A read error can end the loop just as the end of the file does; without this test a list cut
    // short would be fitted as if whole. For a GIS sheet the stream was never opened and the test
    // is false.
    if (in.bad()) throw FileError{"cannot read " + path};
    return out;
}

// Duplicates within a list: each named at its second place.
void check_unique(const std::string& path, const std::vector<Listed>& list, int& bad) {
    std::map<std::string, long> seen;
    for (const Listed& l : list) {
        const auto [it, fresh] = seen.emplace(l.point.code, l.line);
        if (!fresh) {
            std::fprintf(stderr, "%s:%ld:1: code %s already on line %ld\n", path.c_str(), l.line,
                         l.point.code.c_str(), it->second);
            ++bad;
        }
    }
}

// The target list's points with a partner in the source list, paired. A
// code of one list only is named and left out of the fit (bad, with --strict).
void join(const FitOptions& o, const std::vector<Listed>& src, const std::vector<Listed>& dst,
          std::vector<ControlPoint>& a, std::vector<ControlPoint>& b, int& bad) {
    // The pointers go into src, which must not change while they are in use.
    std::map<std::string, const Listed*> by_code;
    for (const Listed& l : src) by_code.emplace(l.point.code, &l);
    std::map<std::string, bool> used;
    const auto alone = [&](const std::string& path, long line, const std::string& code,
                           const std::string& other) {
        // Without --strict the message ends in ": left out" and bad stays as it is, so the fit
        // goes on with the remaining pairs.
        std::fprintf(stderr, "%s:%ld:1: code %s has no point in %s%s\n", path.c_str(), line,
                     code.c_str(), other.c_str(), o.strict ? "" : ": left out");
        if (o.strict) ++bad;
    };
    for (const Listed& l : dst) {
        const auto it = by_code.find(l.point.code);
        if (it == by_code.end()) {
            alone(o.target, l.line, l.point.code, o.source);
            continue;
        }
        if (used[l.point.code]) continue;
        used[l.point.code] = true;
        // The two vectors grow together: a[i] and b[i] are the same code in the source and the
        // target system, in the order of the target list.
        a.push_back(it->second->point);
        b.push_back(l.point);
    }
    // Needs the finished `used` of the loop above. count looks a code up without adding it, as
    // used[...] would.
    for (const Listed& l : src)
        if (!used.count(l.point.code)) alone(o.source, l.line, l.point.code, o.target);
}

// Written whole or not at all (output/output_file.hpp).
void write_atomically(const std::string& path, const std::string& text) {
    output::OutputFile out;
    out.open(path);
    if (std::fwrite(text.data(), 1, text.size(), out.f) != text.size()) {
        // Saved before discard, which may change errno. A short write can leave errno at 0, and
        // EIO then gives the message a reason.
        const int err = errno != 0 ? errno : EIO;
        out.discard();
        throw FileError{"cannot write " + path + ": " + std::strerror(err)};
    }
    // An empty string means the file is in place; any other is the message to throw.
    const std::string why = out.commit();
    if (!why.empty()) throw FileError{why};
}

// The a priori sigmas of --sigma: "M" or "M,MH", metres, positive.
void parse_sigma(const std::string& text, double& horizontal, double& vertical) {
    // Accepted values are above 0, so zeros come out only when no --sigma was given.
    horizontal = vertical = 0.0;
    if (text.empty()) return;
    const std::size_t comma = text.find(',');
    const auto one = [&](const std::string& t) {
        double v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        // The whole text must be a number: "0.02m" stops early and " 0.02" does not start.
        // from_chars also reads "inf" and "nan", which the last two tests refuse.
        if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !(v > 0) || !std::isfinite(v))
            throw UsageError{"--sigma takes one or two positive distances in metres (M or M,MH), not " +
                             text};
        return v;
    };
    horizontal = one(text.substr(0, comma));
    // "0.02" gives 0.02 for both, "0.02,0.05" gives 0.02 and 0.05. "0.02," fails on its empty
    // second part, and "1,2,3" because "2,3" is not one number.
    vertical = comma == std::string::npos ? horizontal : one(text.substr(comma + 1));
}

int fit_lists(const FitOptions& o) {
    const SystemId from = system_named(o.from), to = system_named(o.to);
    for (SystemId id : {from, to})
        if (info(id).kind == Kind::Mgrs)
            throw UsageError{std::string(info(id).key) + " is a grid reference: a fit needs coordinates"};
    const auto model = fit_model_named(o.model);
    if (!model) throw UsageError{"unknown model \"" + o.model + "\" (rigid, similarity, affine, helmert7)"};
    const auto vertical = vertical_model_named(o.vertical);
    if (!vertical) throw UsageError{"unknown vertical model \"" + o.vertical + "\" (none, offset, plane)"};
    if (*model == FitModel::Helmert7 && info(to).kind != Kind::Geographic)
        throw UsageError{"helmert7 fits geocentric coordinates: its target must be geographic, not " +
                         std::string(info(to).key)};
    if (*model == FitModel::Helmert7 && *vertical != VerticalModel::None)
        throw UsageError{"helmert7 moves heights itself: take --vertical none"};
    // Written as a negation so that NaN, for which every comparison is false, is refused along
    // with negative values. Zero is accepted.
    if (!(o.tolerance >= 0.0)) throw UsageError{"--tolerance must be a distance in metres"};

    int bad = 0;
    const std::vector<Listed> src = read_list(o.source, from, o.axes, bad);
    // Read even when the first list had bad rows, so that both lists' rejections show in one run.
    const std::vector<Listed> dst = read_list(o.target, to, o.axes, bad);
    check_unique(o.source, src, bad);
    check_unique(o.target, dst, bad);
    FitSettings settings;
    settings.tolerance = o.tolerance;
    parse_sigma(o.sigma, settings.sigma, settings.vertical_sigma);
    settings.alpha = o.alpha;
    const ReportLanguage lang = (o.lang.empty() ? report_language() : o.lang) == "it"
                                    ? ReportLanguage::Italian
                                    : ReportLanguage::English;
    std::vector<ControlPoint> a, b;
    // Skipped once a row was rejected: its partner in the other list would be reported as having
    // no point, though the code is there.
    if (bad == 0) join(o, src, dst, a, b, bad);
    // Covers the rows and duplicates counted before the join as well as the lone codes it counts
    // with --strict.
    if (bad > 0) {
        std::fprintf(stderr, "griv: %d point%s rejected: no fit\n", bad, bad == 1 ? "" : "s");
        return 1;
    }
    settings.check = o.exclude;
    // Leave-one-out refits of many points take a while: griv convert's
    // progress line on a terminal.
    Progress progress(::isatty(2) != 0 && a.size() >= 1000, "refits");
    // The callback holds `progress` by reference, so these settings must not drive a fit after it
    // is gone.
    settings.progress = [&](std::size_t done, std::size_t total) { progress.count(done, total); };
    FitResult f;
    try {
        f = fit(from, to, a, b, *model, *vertical, settings);
    } catch (const Error& e) {
        // Clears the progress line first, so that the message does not land on it.
        progress.clear();
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    progress.clear();
    // The files first: a report on the terminal promises they are there.
    if (!o.output.empty()) write_atomically(o.output, to_json(f));
    // Each file is written whole, but not the set: if this one fails, the -o file before it stays
    // and those after it are not written.
    if (!o.residuals.empty()) write_atomically(o.residuals, fit_residuals_geojson(f));
    if (!o.plot.empty()) write_atomically(o.plot, fit_residuals_svg(f, lang));
    if (!o.report.empty()) write_atomically(o.report, fit_report_html(f, lang));
    const std::string text = fit_report_text(f, lang);
    // fwrite may only fill the buffer, so a full disk or a closed pipe can show as late as the
    // flush.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw FileError{std::string("cannot write standard output: ") + std::strerror(errno)};
    return 0;
}

}  // namespace

std::string report_language() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // The first variable that is set and not empty decides, in the order POSIX gives them.
        // LC_ALL=C with LANG=it_IT.UTF-8 gives "en"; LANG=it_IT.UTF-8 alone gives "it", as only
        // the start of the value is compared.
        if (v && *v) return std::string(v).rfind("it", 0) == 0 ? "it" : "en";
    }
    return "en";
}

int run_fit(const FitOptions& options) {
    // UsageError, FileError and any other Error thrown in fit_lists leave through this wrapper;
    // its own 0 or 1 is the lambda's result.
    return run_reporting_errors("fit", [&] { return fit_lists(options); });
}

}  // namespace griv::cli
