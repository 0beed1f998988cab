#include "cli/fit_command.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "cli/fit_pictures.hpp"
#include "gis/gis.hpp"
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
    long line;
};

// Reads a list through the intake, by the rules griv convert reads its
// input by: the delimiter, a header and its columns by name detected, else
// code, first and second coordinate in the system's own order, optional
// height. Bad rows are named on standard error and counted.
std::vector<Listed> read_list(const std::string& path, SystemId system, const std::string& axes,
                              int& bad) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw FileError{"cannot read " + path + ": is a directory"};
    std::ifstream in;
    std::unique_ptr<intake::RecordSource> sheet;
    if (gis::is_sheet(path)) {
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
    std::optional<intake::PointTable> table_of;
    if (sheet)
        table_of.emplace(std::move(sheet), system, options);
    else
        table_of.emplace(in, system, options);
    intake::PointTable& table = *table_of;
    const auto say = [&] {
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
        if (!why && (table.layout().code.index < 0 || row.code.empty()))
            why = Rejection{std::max(1, table.layout().code.index + 1), "a point needs a code"};
        if (why) {
            std::fprintf(stderr, "%s:%ld:%d: %s\n", path.c_str(), row.line, why->column,
                         why->reason.c_str());
            ++bad;
            continue;
        }
        out.push_back({{std::string(row.code), row.point}, row.line});
    }
    say();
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

// The target list's points with a partner in the source list, paired; the
// codes of either list without one are named.
void join(const FitOptions& o, const std::vector<Listed>& src, const std::vector<Listed>& dst,
          std::vector<ControlPoint>& a, std::vector<ControlPoint>& b, int& bad) {
    std::map<std::string, const Listed*> by_code;
    for (const Listed& l : src) by_code.emplace(l.point.code, &l);
    std::map<std::string, bool> used;
    for (const Listed& l : dst) {
        const auto it = by_code.find(l.point.code);
        if (it == by_code.end()) {
            std::fprintf(stderr, "%s:%ld:1: code %s has no point in %s\n", o.target.c_str(), l.line,
                         l.point.code.c_str(), o.source.c_str());
            ++bad;
            continue;
        }
        if (used[l.point.code]) continue;
        used[l.point.code] = true;
        a.push_back(it->second->point);
        b.push_back(l.point);
    }
    for (const Listed& l : src)
        if (!used.count(l.point.code)) {
            std::fprintf(stderr, "%s:%ld:1: code %s has no point in %s\n", o.source.c_str(), l.line,
                         l.point.code.c_str(), o.target.c_str());
            ++bad;
        }
}

// Written whole or not at all (output/output_file.hpp).
void write_atomically(const std::string& path, const std::string& text) {
    output::OutputFile out;
    out.open(path);
    if (std::fwrite(text.data(), 1, text.size(), out.f) != text.size()) {
        const int err = errno != 0 ? errno : EIO;
        out.discard();
        throw FileError{"cannot write " + path + ": " + std::strerror(err)};
    }
    const std::string why = out.commit();
    if (!why.empty()) throw FileError{why};
}

std::string fixed(double v, int decimals, int width) {
    char b[64];
    if (std::isfinite(v))
        std::snprintf(b, sizeof b, "%*.*f", width, decimals, v);
    else
        std::snprintf(b, sizeof b, "%*s", width, "-");
    return b;
}

std::string report(const FitResult& f) {
    const Correction& c = f.correction;
    std::string r;
    char b[256];
    std::snprintf(b, sizeof b, "griv fit: %s -> %s, model %s, vertical %s, %zu points\n",
                  std::string(info(c.from).key).c_str(), std::string(info(c.to).key).c_str(),
                  std::string(model_name(c.model)).c_str(),
                  std::string(model_name(c.vertical)).c_str(), f.points.size());
    r += b;
    if (c.frame == Correction::Frame::Plane)
        std::snprintf(b, sizeof b, "centroid E %.3f N %.3f (the target's plane)\n", c.x0, c.y0);
    else
        std::snprintf(b, sizeof b, "centroid lat %.9f lon %.9f (%s)\n", c.lat0, c.lon0,
                      c.frame == Correction::Frame::Tangent ? "tangent plane east, north"
                                                            : "geocentric, about the centroid");
    r += b;
    r += "\nparameter   unit            value          sd\n";
    for (const FitParameter& p : f.parameters) {
        const int d = p.unit == "1" ? 10 : p.unit == "m" ? 4 : 3;
        std::snprintf(b, sizeof b, "%-11s %-7s %15s %11s\n", p.name.c_str(), p.unit.c_str(),
                      fixed(p.value, d, 15).c_str(), fixed(p.sd, d, 11).c_str());
        r += b;
    }
    std::snprintf(b, sizeof b, "\nsigma0 %s m, redundancy %d", fixed(f.sigma0, 4, 0).c_str(),
                  f.redundancy);
    r += b;
    if (c.model == FitModel::Helmert7) r += " (three coordinates a point)";
    if (c.vertical != VerticalModel::None) {
        std::snprintf(b, sizeof b, "; vertical sigma0 %s m, redundancy %d",
                      fixed(f.vertical_sigma0, 4, 0).c_str(), f.vertical_redundancy);
        r += b;
    }
    r += "\n";
    std::snprintf(b, sizeof b, "tolerance %s m on the horizontal leave-one-out residual%s\n",
                  fixed(f.tolerance, 4, 0).c_str(),
                  std::isfinite(f.tolerance) ? "" : " (no redundancy: nothing flagged)");
    r += b;
    r += "\nresiduals, known minus fitted (m); loo: predicted by the fit of the other points\n";
    std::snprintf(b, sizeof b, "%-12s %9s %9s %9s %9s   %9s %9s %9s %9s\n", "code", "dE", "dN",
                  "dH", "horiz", "loo dE", "loo dN", "loo dH", "loo hz");
    r += b;
    for (const PointResidual& p : f.points) {
        std::snprintf(b, sizeof b, "%-12s %s %s %s %s   %s %s %s %s%s\n", p.code.c_str(),
                      fixed(p.de, 4, 9).c_str(), fixed(p.dn, 4, 9).c_str(),
                      fixed(p.dh, 4, 9).c_str(), fixed(std::hypot(p.de, p.dn), 4, 9).c_str(),
                      fixed(p.loo_de, 4, 9).c_str(), fixed(p.loo_dn, 4, 9).c_str(),
                      fixed(p.loo_dh, 4, 9).c_str(),
                      fixed(std::hypot(p.loo_de, p.loo_dn), 4, 9).c_str(),
                      p.flagged ? "  FLAGGED" : "");
        r += b;
    }
    std::snprintf(b, sizeof b, "%-12s %9s %9s %s %s   %9s %9s %9s %s\n", "RMS", "", "",
                  fixed(f.rms_h, 4, 9).c_str(), fixed(f.rms, 4, 9).c_str(), "", "", "",
                  fixed(f.loo_rms, 4, 9).c_str());
    r += b;
    std::snprintf(b, sizeof b, "%-12s %9s %9s %s %s   %9s %9s %9s %s\n", "max", "", "",
                  fixed(f.max_h, 4, 9).c_str(), fixed(f.max, 4, 9).c_str(), "", "", "",
                  fixed(f.loo_max, 4, 9).c_str());
    r += b;
    long flagged = 0;
    for (const PointResidual& p : f.points) flagged += p.flagged ? 1 : 0;
    std::snprintf(b, sizeof b, "%ld point%s flagged\n", flagged, flagged == 1 ? "" : "s");
    r += b;
    return r;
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
    if (!(o.tolerance >= 0.0)) throw UsageError{"--tolerance must be a distance in metres"};

    int bad = 0;
    const std::vector<Listed> src = read_list(o.source, from, o.axes, bad);
    const std::vector<Listed> dst = read_list(o.target, to, o.axes, bad);
    check_unique(o.source, src, bad);
    check_unique(o.target, dst, bad);
    std::vector<ControlPoint> a, b;
    if (bad == 0) join(o, src, dst, a, b, bad);
    if (bad > 0) {
        std::fprintf(stderr, "griv: %d point%s rejected: no fit\n", bad, bad == 1 ? "" : "s");
        return 1;
    }
    FitResult f;
    try {
        f = fit(from, to, a, b, *model, *vertical, o.tolerance);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The files first: a report on the terminal promises they are there.
    if (!o.output.empty()) write_atomically(o.output, to_json(f));
    if (!o.residuals.empty()) write_atomically(o.residuals, residuals_geojson(f));
    if (!o.plot.empty()) write_atomically(o.plot, residuals_svg(f));
    const std::string text = report(f);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw FileError{std::string("cannot write standard output: ") + std::strerror(errno)};
    return 0;
}

}  // namespace

int run_fit(const FitOptions& options) {
    return run_reporting_errors("fit", [&] { return fit_lists(options); });
}

}  // namespace griv::cli
