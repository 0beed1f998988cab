/*
 * Turns the sexagesimal rows of the header into complete catalogues in radians and answers which
 * system a menu letter selects. Each catalogue is built whole in private memory, then stored in a
 * list that frees nothing and published through one atomic pointer. Readers therefore take no lock
 * once a catalogue exists. The menu lookup does not use that pointer: its table is made at compile
 * time from the built-in rows alone.
 */
#include "chains/catalogue.hpp"

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "geodesy/angles.hpp"
#include "text/ascii.hpp"

namespace griv {
namespace {

const double DEG = 180.0 / PI;

// A cadastral origin's area: CADASTRAL_REACH about it, on the datum.
AreaRow reach_about(double lam_greenwich, double phi) {
    // The reach of 120 km is about 1.08 degrees of latitude. Meridians converge, so the longitude
    // half-width is divided by cos(phi): at 42 degrees north it is about 1.45 degrees. Both
    // arguments are in radians, the result in degrees.
    const double km_per_degree = 111.2;
    const double dphi = CADASTRAL_REACH / km_per_degree;
    const double dlam = CADASTRAL_REACH / (km_per_degree * std::cos(phi));
    const double lat = phi * DEG, lon = lam_greenwich * DEG;
    return {lat - dphi, lon - dlam, lat + dphi, lon + dlam};
}

// The catalogue of the built-in rows and `added`; throws Error for a row it
// cannot take.
std::unique_ptr<Catalogue> build(std::vector<SystemRow> added, std::deque<std::string> text,
                                 const std::vector<AddedDatum>& datums) {
    auto out = std::make_unique<Catalogue>();
    Catalogue& c = *out;
    // Moving the deque hands over its strings without relocating them, so the views held by the
    // added rows still point at their text.
    c.text = std::move(text);
    c.rows.assign(std::begin(SYSTEMS), std::end(SYSTEMS));
    c.rows.insert(c.rows.end(), added.begin(), added.end());
    const int n = c.size();
    const double rome = RADIAN(ROME_MERIDIAN);
    // DATUMS follows the order of DatumKey, so a row's datum key can index both datum arrays
    // directly; added datums must come after these.
    for (int i = 0; i < DATUM_COUNT; ++i) {
        const DatumRow& r = DATUMS[i];
        c.datums.push_back({r.key, r.ell.a, r.ell.b, RADIAN(r.MM_OFFSET), SHIFT_PARAMS(r.toHub),
                            SHIFT_PARAMS(r.fromHub), r.ell, r.fromGreenwich, r.fromHub});
        const double f = 1.0 / r.ell.rf;
        c.exactDatums.push_back({Geocentric(r.ell.a, f), Helmert(SHIFT_PARAMS(r.fromHub)),
                                 TransverseMercator(r.ell.a, f, GAUSS_K0)});
    }
    if (DATUM_COUNT + datums.size() > static_cast<std::size_t>(DATUM_MAX))
        throw Error("griv: more than " + std::to_string(DATUM_MAX - DATUM_COUNT) +
                    " datums in a systems file");
    for (const AddedDatum& a : datums) {
        // The classic way back: X1 = R(-r) X2 / K - R(-r) T / K, the set's
        // inverse to first order in the rotations (R(-r) for R^-1).
        const ShiftParams& p = a.toHub;
        const double T[3] = {p.TX, p.TY, p.TZ};
        const double R[3][3] = {{1.0, -p.rz, p.ry}, {p.rz, 1.0, -p.rx}, {-p.ry, p.rx, 1.0}};
        double u[3];
        // With no rotations R is the identity and this is -T / K: a TX of 100 with K = 1 comes
        // back as -100.
        for (int i = 0; i < 3; ++i) u[i] = -(R[i][0] * T[0] + R[i][1] * T[1] + R[i][2] * T[2]) / p.K;
        const ShiftParams back{u[0], u[1], u[2], 1.0 / p.K, -p.rx, -p.ry, -p.rz};
        // Numbered by position, so no two added datums pass for sharing their sets; the first one,
        // after eight built-in datums, gets 1008.
        const int shifts = 1000 + static_cast<int>(c.datums.size());
        c.datums.push_back({a.key, a.ell.a, a.ell.b, 0.0, p, back, a.ell, false, shifts});
        const double f = 1.0 / a.ell.rf;
        c.exactDatums.push_back({Geocentric(a.ell.a, f), Helmert(p),
                                 TransverseMercator(a.ell.a, f, GAUSS_K0), true});
    }
    c.kindIndex.assign(n, -1);
    c.lonShift.assign(n, 0.0);
    c.areas.assign(n, AreaRow{});
    for (int i = 0; i < n; ++i) {
        const SystemRow& r = c.rows[i];
        const Datum& d = c.datums[r.datum];
        const double f = 1.0 / d.ell.rf;
        c.areas[i] = r.area;
        switch (r.kind) {
        case Kind::Geographic: c.lonShift[i] = RADIAN(r.lon0); break;
        case Kind::Grid:
            // The index is the size before the push. The classic and the exact object are appended
            // together, so one index serves both arrays.
            c.kindIndex[i] = static_cast<int>(c.grids.size());
            c.grids.push_back({r.key, i, r.datum, d.a, d.b, r.radians ? r.lon0 : RADIAN(r.lon0),
                               r.falseEasting, r.k0});
            c.exactGrids.emplace_back(d.a, f, r.k0);
            break;
        case Kind::Cadastral: {
            const double lam0 = r.radians ? r.lon0 : RADIAN(r.lon0);
            const double phi0 = r.radians ? r.phi0 : RADIAN(r.phi0);
            c.kindIndex[i] = static_cast<int>(c.cadastre.size());
            c.cadastre.push_back({r.key, i, r.datum, lam0, phi0});
            c.exactCadastre.emplace_back(d.a, f, lam0, phi0);
            // Changes the origin's longitude from the datum's meridian to Greenwich. For
            // cat-siena: 2°24'39.027" - 3°31'51.131" + 12°27'08.4" = 11°19'56.296".
            if (!(r.area.north > r.area.south)) c.areas[i] = reach_about(lam0 - d.MM_OFFSET + rome, phi0);
            break;
        }
        case Kind::Mgrs: break;
        }
    }
    // A geographic system without an area of its own (the Bessel datums):
    // the areas of the cadastral systems on its datum.
    for (int i = 0; i < n; ++i) {
        // Needs a pass of its own: the cadastral rows come later in the table, and their areas are
        // known only when the loop above has ended.
        const SystemRow& r = c.rows[i];
        if (r.kind != Kind::Geographic || r.area.north > r.area.south) continue;
        // Starts inside out, so the first cadastral area replaces every bound. With no cadastral
        // system on the datum it stays so, south above north, and holds no point.
        AreaRow a{90.0, 180.0, -90.0, -180.0};
        for (int j = 0; j < n; ++j) {
            if (c.rows[j].kind != Kind::Cadastral || c.rows[j].datum != r.datum) continue;
            const AreaRow& b = c.areas[j];
            a = {std::fmin(a.south, b.south), std::fmin(a.west, b.west),
                 std::fmax(a.north, b.north), std::fmax(a.east, b.east)};
        }
        c.areas[i] = a;
    }
    // Comes last because it copies the final areas.
    for (int i = 0; i < n; ++i) {
        const SystemRow& r = c.rows[i];
        const AreaRow& a = c.areas[i];
        c.infos.push_back({r.key, r.epsg, r.letter, r.kind, c.datums[r.datum].key, r.description,
                           r.epsgAlias, {a.south, a.west, a.north, a.east}});
    }
    return out;
}

// Every catalogue made (kept: references to them stay valid), the one in
// use last.
std::mutex loading;
// Growing the vector moves the pointers, not the catalogues. Callers hold `loading`.
std::vector<std::unique_ptr<Catalogue>>& kept() {
    static std::vector<std::unique_ptr<Catalogue>> all;
    return all;
}

constexpr int LETTERS = [] {
    int n = 0;
    for (const SystemRow& r : SYSTEMS) n += r.letter != '\0' ? 1 : 0;
    return n;
}();

constexpr std::array<InputCase, LETTERS> CASES = [] {
    std::array<InputCase, LETTERS> cases{};
    int n = 0;
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& r = SYSTEMS[i];
        if (r.letter == '\0') continue;
        const bool indexed = r.kind == Kind::Grid || r.kind == Kind::Cadastral;
        // For 'C' this gives system 8 and index 1, the second grid. Built-in rows come first in
        // every catalogue, so both positions hold there too.
        cases[n++] = {r.letter, r.kind, r.datum, i, indexed ? KIND_INDEX(i) : -1};
    }
    return cases;
}();

}  // namespace

namespace detail {
std::atomic<const Catalogue*> current_catalogue{nullptr};

const Catalogue& first_catalogue() {
    std::lock_guard<std::mutex> lock(loading);
    // Checked again under the lock: another thread may have built or loaded a catalogue meanwhile,
    // and that one must not be replaced.
    if (current_catalogue.load(std::memory_order_relaxed) == nullptr) {
        kept().push_back(build({}, {}, {}));
        current_catalogue.store(kept().back().get(), std::memory_order_release);
    }
    return *current_catalogue.load(std::memory_order_acquire);
}
}  // namespace detail

void load_catalogue(std::vector<SystemRow> added, std::deque<std::string> text,
                    std::vector<AddedDatum> datums) {
    // Built before the lock and the store, so a throw leaves the current catalogue in use. Rows
    // from an earlier load are not carried over.
    std::unique_ptr<Catalogue> c = build(std::move(added), std::move(text), datums);
    std::lock_guard<std::mutex> lock(loading);
    kept().push_back(std::move(c));
    detail::current_catalogue.store(kept().back().get(), std::memory_order_release);
}

const InputCase* INPUT_CASE(char letter) {
    const char up = ascii::upper(letter);
    if (up == '\0') return nullptr;
    for (const InputCase& row : CASES) {
        if (row.letter == up) return &row;
    }
    return nullptr;
}

}  // namespace griv
