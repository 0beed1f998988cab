#include "cli/target_corrections.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "chains/catalogue.hpp"
#include "cli/command_errors.hpp"

#ifdef GRIV_HAVE_FIT
#include "griv/fit.hpp"
#endif
#ifdef GRIV_HAVE_PROJ
#include "griv/datum_grid.hpp"
#endif

namespace griv::cli {


namespace {

// Whether the library takes points of two systems' datums to each other
// without a shift: the same datum, or datums on one frame (WGS84, RDN2008
// and ETRS89 here), whose positions a fit of one corrects alike.
bool same_frame(SystemId a, SystemId b) {
    const std::size_t da = SYSTEMS[a.index].datum, db = SYSTEMS[b.index].datum;
    if (da == db) return true;
    const DatumRow &x = DATUMS[da], &y = DATUMS[db];
    return x.fromGreenwich && y.fromGreenwich && x.toHub == y.toHub && x.fromHub == y.fromHub &&
           x.MM_OFFSET == y.MM_OFFSET;
}

}  // namespace

struct TargetCorrections::State {
#ifdef GRIV_HAVE_FIT
    std::optional<Correction> fit;
    std::vector<SystemId> fit_frame;  // the targets of the fit's frame, its own first
#endif
#ifdef GRIV_HAVE_PROJ
    std::optional<DatumGrid> grid;
    bool fallback = false;
#endif
    std::string warning;

    // A fit corrects the library's own conversion: not one the grid replaces.
    void check_fit_and_grid() const {
#if defined(GRIV_HAVE_FIT) && defined(GRIV_HAVE_PROJ)
        if (fit && grid && grid->shifts(fit->from, fit->to))
            throw UsageError{"--fit corrects the seven-parameter conversion from " +
                             std::string(info(fit->from).key) + " to " +
                             std::string(info(fit->to).key) + ", which --grid " + grid->path() +
                             " replaces: use one or the other"};
#endif
    }
};

TargetCorrections::TargetCorrections() : state_(std::make_unique<State>()) {}
TargetCorrections::~TargetCorrections() = default;
TargetCorrections::TargetCorrections(TargetCorrections&&) noexcept = default;
TargetCorrections& TargetCorrections::operator=(TargetCorrections&&) noexcept = default;

void TargetCorrections::load_fit(const std::string& path, SystemId from,
                                 std::span<const SystemId> targets, Profile profile) {
#ifndef GRIV_HAVE_FIT
    (void)from, (void)targets, (void)profile;
    throw Error("griv: --fit " + path + ": this griv was built without fits (Eigen)");
#else
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("griv: cannot open " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    Correction c;
    try {
        c = correction_from_json(text.str());
    } catch (const Error& e) {
        throw Error("griv: " + path + ": " + std::string(e.reason()));
    }
    if (!(c.from == from))
        throw Error("griv: " + path + " corrects conversions from " + std::string(info(c.from).key) +
                    ", not from " + std::string(info(from).key));
    bool found = false;
    for (SystemId t : targets) found = found || t == c.to;
    if (!found)
        throw Error("griv: " + path + " corrects " + std::string(info(c.to).key) +
                    ", which is not among --to");
    if (profile != Profile::Exact)
        throw Error("griv: " + path + " corrects the exact profile's conversion, not the classic one");
    state_->fit = c;
    state_->fit_frame = {c.to};
    std::string others;
    for (SystemId t : targets) {
        if (t == c.to) continue;
        if (same_frame(t, c.to))
            state_->fit_frame.push_back(t);
        else
            others += (others.empty() ? "" : ", ") + std::string(info(t).key);
    }
    if (!others.empty())
        std::fprintf(stderr, "griv: %s corrects %s and the systems of its frame: %s %s not corrected\n",
                     path.c_str(), std::string(info(c.to).key).c_str(), others.c_str(),
                     others.find(',') == std::string::npos ? "is" : "are");
    state_->check_fit_and_grid();
#endif
}

void TargetCorrections::load_grid(const std::string& path, const std::string& datums,
                                  bool fallback, SystemId from, std::span<const SystemId> targets,
                                  Profile profile) {
    if (path.empty()) {
        if (!datums.empty()) throw UsageError{"--grid-datums needs --grid"};
        if (fallback) throw UsageError{"--grid-fallback needs --grid"};
        return;
    }
#ifndef GRIV_HAVE_PROJ
    (void)from, (void)targets, (void)profile;
    throw Error("griv: --grid " + path + ": this griv was built without grid support (PROJ)");
#else
    if (profile != Profile::Exact)
        throw UsageError{"--grid works on the exact profile, not the classic one"};
    if (info(from).kind == Kind::Mgrs)
        throw UsageError{"--grid takes no MGRS source: convert " + std::string(info(from).key) +
                         " to " + std::string(info(mgrs_datum_system(from)).key) + " first"};
    std::string f, t;
    if (!datums.empty()) {
        const std::size_t comma = datums.find(',');
        if (comma == std::string::npos || datums.find(',', comma + 1) != std::string::npos)
            throw UsageError{"--grid-datums takes FROM,TO (two datums or systems)"};
        f = datums.substr(0, comma);
        t = datums.substr(comma + 1);
    }
    try {
        if (datums.empty())
            state_->grid.emplace(path);
        else
            state_->grid.emplace(path, f, t);
    } catch (const GridFileError& e) {
        throw FileError{std::string(e.reason())};
    } catch (const GridDatumError& e) {
        throw UsageError{std::string(e.reason())};
    }
    const DatumGrid& g = *state_->grid;
    if (const std::string m = g.ellipsoid_mismatch(); !m.empty())
        std::fprintf(stderr, "griv: %s\n", m.c_str());
    bool used = false;
    for (SystemId id : targets) used = used || g.shifts(from, id);
    if (!used)
        throw UsageError{"--grid " + path + " joins " + std::string(g.from_datum()) + " and " +
                         std::string(g.to_datum()) + ": no conversion from " +
                         std::string(info(from).key) + " to --to goes through it"};
    state_->fallback = fallback;
    state_->check_fit_and_grid();
#endif
}

const std::string& TargetCorrections::warning() const { return state_->warning; }

void TargetCorrections::convert(SystemId from, const Coordinates& in,
                                std::span<const SystemId> wanted, std::span<Result> out,
                                int mgrs_digits, Profile profile) const {
#ifdef GRIV_HAVE_PROJ
    if (state_->grid) {
        state_->warning.clear();
        if (state_->grid->convert_some(from, in, wanted, out, mgrs_digits, state_->fallback))
            state_->warning = "outside the grid " + state_->grid->path() +
                              ": converted with the seven-parameter shift (--grid-fallback)";
    } else {
        convert_some(from, in, wanted, out, mgrs_digits, profile);
    }
#else
    convert_some(from, in, wanted, out, mgrs_digits, profile);
#endif
#ifdef GRIV_HAVE_FIT
    if (state_->fit) {
        // Every target of the fit's frame from the corrected point: its
        // convergence, scale factor and MGRS reference too.
        const SystemId to = state_->fit->to;
        const Coordinates corrected = state_->fit->apply(out[to.index].coord);
        griv::convert_some(to, corrected, state_->fit_frame, out, mgrs_digits, Profile::Exact);
        out[to.index].coord = corrected;
    }
#endif
}

}  // namespace griv::cli
