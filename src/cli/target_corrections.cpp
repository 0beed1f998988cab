/*
 * Applies the optional corrections of a conversion: a fitted correction, a datum grid in place of
 * the seven-parameter shift, and heights above a geoid. The load functions come before the first
 * convert(); they check their option against the source, the targets or the profile, throw when it
 * cannot apply, and fill one shared State. For each point convert() settles the source's height,
 * converts through the grid or the library, derives the height above the geoid, and last replaces
 * the results of the fit's frame. Results are placed in `out` by catalogue index, not by position
 * among the wanted systems.
 */
#include "cli/target_corrections.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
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
#include "griv/geoid.hpp"
#endif

namespace griv::cli {


namespace {

// Whether the library takes points of two systems' datums to each other
// without a shift: the same datum, or datums on one frame (WGS84, RDN2008
// and ETRS89 here), whose positions a fit of one corrects alike.
bool same_frame(SystemId a, SystemId b) {
    const std::size_t da = CATALOGUE().rows[a.index].datum, db = CATALOGUE().rows[b.index].datum;
    if (da == db) return true;
    const Datum &x = CATALOGUE().datums[da], &y = CATALOGUE().datums[db];
    // Two different datums match only when both count from Greenwich and have equal shifts and
    // MM_OFFSET; one that does not count from Greenwich therefore matches nothing but itself,
    // through the index test above.
    return x.fromGreenwich && y.fromGreenwich && x.shifts == y.shifts && x.MM_OFFSET == y.MM_OFFSET;
}

}  // namespace

// Reached through a pointer, so convert(), though const, can rewrite the warning and the cached
// system list. One object therefore serves one thread at a time.
struct TargetCorrections::State {
#ifdef GRIV_HAVE_FIT
    std::optional<Correction> fit;
    // Passed whole to convert_some with the fit's target as source, so it must hold only systems
    // same_frame() accepts; load_fit builds it that way.
    std::vector<SystemId> fit_frame;  // the targets of the fit's frame, its own first
#endif
#ifdef GRIV_HAVE_PROJ
    // When set, each conversion pass goes through the grid instead of the library's convert_some.
    std::optional<DatumGrid> grid;
    bool fallback = false;
    std::optional<Geoid> geoid;
    bool geoid_fallback = false, orthometric_in = false;
    std::string outside_geoid;  // "outside the geoid FILE"
    // The wanted systems and the model's frame, for the wanted systems
    // last given (the converting loop gives the same every row).
    std::vector<SystemId> with_frame;
    // The cache is keyed on the address of the wanted list, not its contents: a caller must keep
    // the list unchanged at that address between rows.
    const SystemId* with_frame_of = nullptr;
    bool frame_added = false;
#endif
    // Describes the last convert() only; empty when no fallback was used.
    std::string warning;

    // A fit corrects the library's own conversion: not one the grid replaces.
    void check_fit_and_grid() const {
#if defined(GRIV_HAVE_FIT) && defined(GRIV_HAVE_PROJ)
        // Both loaders call this once their own part is set, so the clash is found whichever
        // option is loaded first.
        if (fit && grid && grid->shifts(fit->from, fit->to))
            throw UsageError{"--fit corrects the seven-parameter conversion from " +
                             std::string(info(fit->from).key) + " to " +
                             std::string(info(fit->to).key) + ", which --grid " + grid->path() +
                             " replaces: use one or the other"};
#endif
    }
};

TargetCorrections::TargetCorrections() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete: the owning pointer's deleter needs the full type.
TargetCorrections::~TargetCorrections() = default;
// A moved-from object has no State left, so it may only be destroyed or assigned to.
TargetCorrections::TargetCorrections(TargetCorrections&&) noexcept = default;
TargetCorrections& TargetCorrections::operator=(TargetCorrections&&) noexcept = default;

// Nothing is stored until the file has parsed and its source, target and profile all agree with
// the run.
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
    // The fit's target must be converted anyway: convert() reads its finished result from `out`
    // and corrects that.
    bool found = false;
    for (SystemId t : targets) found = found || t == c.to;
    if (!found)
        throw Error("griv: " + path + " corrects " + std::string(info(c.to).key) +
                    ", which is not among --to");
    if (profile != Profile::Exact)
        throw Error("griv: " + path + " corrects the exact profile's conversion, not the classic one");
    state_->fit = c;
    state_->fit_frame = {c.to};
    // Targets on another frame keep their uncorrected results; they are gathered here to tell the
    // user, and do not stop the run.
    std::string others;
    for (SystemId t : targets) {
        if (t == c.to) continue;
        if (same_frame(t, c.to))
            state_->fit_frame.push_back(t);
        else
            others += (others.empty() ? "" : ", ") + std::string(info(t).key);
    }
    // The comma decides the verb: one key alone gives "is", two joined as "A, B" give "are".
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
    // Tested before the build's abilities, so a run without --grid passes even where grids are not
    // built in, while options that depend on --grid are still refused.
    if (path.empty()) {
        if (!datums.empty()) throw UsageError{"--grid-datums needs --grid"};
        if (fallback) throw UsageError{"--grid-fallback needs --grid"};
        return;
    }
#ifndef GRIV_HAVE_PROJ
    (void)from, (void)targets, (void)profile;
    throw Error("griv: --grid " + path + ": this griv was built without grid support (PROJ)");
#else
    // The grid's convert_some is given no profile, so the classic one could not be honoured.
    if (profile != Profile::Exact)
        throw UsageError{"--grid works on the exact profile, not the classic one"};
    if (info(from).kind == Kind::Mgrs)
        throw UsageError{"--grid takes no MGRS source: convert " + std::string(info(from).key) +
                         " to " + std::string(info(mgrs_datum_system(from)).key) + " first"};
    std::string f, t;
    // Exactly one comma is accepted: "A,B" gives A and B, while "A" and "A,B,C" are refused.
    // Whether the names are known is left to the DatumGrid constructor.
    if (!datums.empty()) {
        const std::size_t comma = datums.find(',');
        if (comma == std::string::npos || datums.find(',', comma + 1) != std::string::npos)
            throw UsageError{"--grid-datums takes FROM,TO (two datums or systems)"};
        f = datums.substr(0, comma);
        t = datums.substr(comma + 1);
    }
    // A bad file and bad datum names are rethrown as different types, so the command can tell a
    // file error from a usage error.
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
    // A mismatch of ellipsoids is only reported; the grid stays in use.
    if (const std::string m = g.ellipsoid_mismatch(); !m.empty())
        std::fprintf(stderr, "griv: %s\n", m.c_str());
    // One target through the grid is enough. Without any, the option would silently change
    // nothing, so it is refused.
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

void TargetCorrections::load_geoid(const std::string& name, const std::string& frame,
                                   bool fallback, bool orthometric_in, SystemId from,
                                   Profile profile) {
    // As with --grid, the dependent options are refused alone and an empty name is no request.
    if (name.empty()) {
        if (!frame.empty()) throw UsageError{"--geoid-frame needs --geoid"};
        if (fallback) throw UsageError{"--geoid-fallback needs --geoid"};
        if (orthometric_in) throw UsageError{"--height orthometric needs --geoid"};
        return;
    }
#ifndef GRIV_HAVE_PROJ
    (void)from, (void)profile;
    throw Error("griv: --geoid " + name + ": this griv was built without geoid support (PROJ)");
#else
    if (profile != Profile::Exact)
        throw UsageError{"--geoid works on the exact profile, not the classic one"};
    if (info(from).kind == Kind::Mgrs)
        throw UsageError{"--geoid takes no MGRS source: convert " + std::string(info(from).key) +
                         " to " + std::string(info(mgrs_datum_system(from)).key) + " first"};
    try {
        state_->geoid.emplace(geoid_path(name), frame);
    } catch (const GeoidFileError& e) {
        throw FileError{std::string(e.reason())};
    } catch (const GeoidFrameError& e) {
        throw UsageError{std::string(e.reason())};
    }
    const Geoid& g = *state_->geoid;
    std::string said = "griv: --geoid " + name + ": ";
    // The path is added only when the name given was resolved to something else.
    if (g.path() != name) said += g.path() + ", ";
    said += std::string(g.format()) + " model on " + std::string(g.frame_datum());
    if (g.frame_inferred()) said += " (taken from its name: --geoid-frame to say)";
    if (name == "egm96" || g.path().find("egm96") != std::string::npos)
        said += "; EGM96 is good to about a metre in Italy, a national model to centimetres";
    std::fprintf(stderr, "%s\n", said.c_str());
    state_->geoid_fallback = fallback;
    state_->orthometric_in = orthometric_in;
    state_->outside_geoid = "outside the geoid " + g.path();
#endif
}

std::string TargetCorrections::heights_said() const {
#ifdef GRIV_HAVE_PROJ
    if (state_->geoid)
        return std::string(state_->orthometric_in ? "heights read above the geoid; " : "") +
               "<key>_h ellipsoidal on each system's datum, <key>_H above the geoid " +
               state_->geoid->path();
#endif
    return {};
}

// The reference is to text that the next convert() rewrites; copy it to keep it longer.
const std::string& TargetCorrections::warning() const { return state_->warning; }

// `out` must reach every catalogue index written, including the geoid frame's own system, which is
// converted even when it is not wanted. The fit's target must be among `wanted`, as its result is
// read back. When the point is outside the geoid and no fallback was asked for, the throw comes
// after `out` has been written.
void TargetCorrections::convert(SystemId from, const Coordinates& in,
                                std::span<const SystemId> wanted, std::span<Result> out,
                                int mgrs_digits, Profile profile) const {
#ifdef GRIV_HAVE_PROJ
    state_->warning.clear();
    // With a geoid: the source's height made ellipsoidal (--height
    // orthometric), and the point's height above the geoid, the same for
    // every system.
    Coordinates p = in;
    double above = std::numeric_limits<double>::quiet_NaN();
    bool outside = false;
    std::span<const SystemId> systems = wanted;
    State& s = *state_;
    const Geoid* g = s.geoid ? &*s.geoid : nullptr;
    // Rebuilt only when another list arrives, which spares an allocation and a search on each row.
    // The frame's system is appended only if missing, so it is not converted twice.
    if (g && (s.with_frame_of != wanted.data() || s.with_frame.size() < wanted.size())) {
        s.with_frame.assign(wanted.begin(), wanted.end());
        s.frame_added =
            std::find(wanted.begin(), wanted.end(), g->frame_system()) == wanted.end();
        if (s.frame_added) s.with_frame.push_back(g->frame_system());
        s.with_frame_of = wanted.data();
    }
    // A height read above the geoid: made ellipsoidal on the source's datum.
    // On the model's own datum H + N is exact; on another the first estimate
    // (one pass through the shift at h = H) is checked in the targets' own
    // pass, which takes the model's frame too, and put right by the secant
    // through the two passes where it misses by more than a micrometre.
    const bool read_above = g && s.orthometric_in && !std::isnan(in.h);
    bool check = false;
    double first = 0, first_above = 0;
    if (read_above) {
        above = in.h;
        const std::optional<double> a = g->orthometric(from, in);
        // Outside the model the height becomes NaN, but the pass still runs, so that
        // --geoid-fallback has horizontal positions to give.
        if (!a) {
            outside = true;
            p.h = std::numeric_limits<double>::quiet_NaN();
        } else {
            first = in.h;
            first_above = *a;
            // The difference in.h - *a is the undulation. With in.h = 100 and *a = 52 it is 48, so
            // the first estimate of the ellipsoidal height is 148.
            p.h = in.h + (in.h - *a);
            check = info(from).datum != g->frame_datum();
            if (check) systems = s.with_frame;
        }
    } else if (g) {
        // The model's frame converted in the same pass as the targets: its
        // latitude, longitude and height give the height above the geoid.
        systems = s.with_frame;
    }
    // Captures `p` by reference, so a second call uses the height corrected in between.
    const auto pass = [&](std::span<const SystemId> these) {
        if (s.grid) {
            if (s.grid->convert_some(from, p, these, out, mgrs_digits, s.fallback))
                s.warning = "outside the grid " + s.grid->path() +
                            ": converted with the seven-parameter shift (--grid-fallback)";
        } else {
            convert_some(from, p, these, out, mgrs_digits, profile);
        }
    };
    pass(systems);
    if (g && (check || !read_above) && !outside) {
        const Coordinates& f = out[g->frame_system().index].coord;
        const std::optional<double> n = g->undulation(f.c1, f.c2);
        if (!n) {
            outside = true;
        } else if (!read_above) {
            // Ellipsoidal height less undulation, both taken on the model's own frame.
            above = f.h - *n;
        } else if (const double b = f.h - *n; std::fabs(in.h - b) > 1e-6 && b != first_above) {
            // Continuing with 100, 52 and 148: if the pass gives b = 100.002, the step is -0.002 *
            // 48 / 48.002, and p.h becomes about 147.998. The test against first_above keeps the
            // divisor from being zero, and a NaN b fails the comparison, so no second pass runs.
            p.h += (in.h - b) * (p.h - first) / (b - first_above);
            pass(wanted);
        }
    }
    if (outside) {
        if (!state_->geoid_fallback) throw Error("griv: " + state_->outside_geoid);
        above = std::numeric_limits<double>::quiet_NaN();
        // The geoid's message goes first and a grid warning from the pass follows after "; ", so
        // neither is lost.
        state_->warning = state_->outside_geoid +
                          (state_->orthometric_in
                               ? ": converted without its height (--geoid-fallback)"
                               : ": no height above the geoid (--geoid-fallback)") +
                          (state_->warning.empty() ? "" : "; " + state_->warning);
    }
    // Only wanted systems receive the height; a frame system added for the computation does not.
    if (state_->geoid)
        for (SystemId id : wanted) out[id.index].orthometric = above;
#else
    convert_some(from, in, wanted, out, mgrs_digits, profile);
#endif
#ifdef GRIV_HAVE_FIT
    if (state_->fit) {
        // Every target of the fit's frame from the corrected point: its
        // convergence, scale factor and MGRS reference too.
        const SystemId to = state_->fit->to;
        // Applied after the final pass, so it corrects the result computed with the settled
        // height.
        const Coordinates corrected = state_->fit->apply(out[to.index].coord);
        griv::convert_some(to, corrected, state_->fit_frame, out, mgrs_digits, Profile::Exact);
        // Put back after the conversion, which also wrote this entry, so the target holds exactly
        // the fit's own output.
        out[to.index].coord = corrected;
    }
#endif
}

}  // namespace griv::cli
