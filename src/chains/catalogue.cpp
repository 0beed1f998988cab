/*
 * Turns the constant catalogue rows into the radian tables and exact-profile objects of one
 * Catalogue, and menu letters into input cases. The build order matters: datums come first because
 * systems take their axes and offsets from them, and the areas of the Bessel datums come last
 * because they enclose finished cadastral areas. The letter table is computed at compile time and
 * needs none of this.
 */
#include "chains/catalogue.hpp"

#include <cmath>

#include "geodesy/angles.hpp"
#include "text/ascii.hpp"

namespace griv {
namespace {

const double DEG = 180.0 / PI;

// A cadastral origin's area: CADASTRAL_REACH about it, on the datum.
AreaRow reach_about(double lam_greenwich, double phi) {
    const double km_per_degree = 111.2;
    const double dphi = CADASTRAL_REACH / km_per_degree;
    // A degree of longitude shrinks with cos(phi): at 43 degrees north, 120 km is about 1.08
    // degrees of latitude but 1.48 of longitude.
    const double dlam = CADASTRAL_REACH / (km_per_degree * std::cos(phi));
    const double lat = phi * DEG, lon = lam_greenwich * DEG;
    return {lat - dphi, lon - dlam, lat + dphi, lon + dlam};
}

Catalogue build() {
    Catalogue c{};
    const double rome = RADIAN(ROME_MERIDIAN);
    for (int i = 0; i < DATUM_COUNT; ++i) {
        const DatumRow& r = DATUMS[i];
        c.datums[i] = {r.key, r.ell.a, r.ell.b, RADIAN(r.MM_OFFSET), r.toHub, r.fromHub};
        const double f = 1.0 / r.ell.rf;
        c.exactDatums.push_back({Geocentric(r.ell.a, f), Helmert(SHIFT_PARAMS(r.fromHub)),
                                 TransverseMercator(r.ell.a, f, GAUSS_K0)});
    }
    // Both count in catalogue order, as KIND_INDEX does, so one index fits the array and its exact
    // vector.
    int g = 0, k = 0;
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& r = SYSTEMS[i];
        const Datum& d = c.datums[r.datum];
        const double f = 1.0 / DATUMS[r.datum].ell.rf;
        c.areas[i] = r.area;
        switch (r.kind) {
        case Kind::Geographic: c.lonShift[i] = RADIAN(r.lon0); break;
        case Kind::Grid:
            c.grids[g++] = {r.key, i, r.datum, d.a, d.b, RADIAN(r.lon0), r.falseEasting, r.k0};
            c.exactGrids.emplace_back(d.a, f, r.k0);
            break;
        case Kind::Cadastral:
            c.cadastre[k++] = {r.key, i, r.datum, RADIAN(r.lon0), RADIAN(r.phi0)};
            c.exactCadastre.emplace_back(d.a, f, RADIAN(r.lon0), RADIAN(r.phi0));
            // Taking off Monte Mario's datum longitude and adding its Greenwich one moves the
            // origin to Greenwich. For Siena, 2 24 39.027 - 3 31 51.131 + 12 27 08.4 gives 11 19
            // 56.296 east.
            c.areas[i] = reach_about(RADIAN(r.lon0) - d.MM_OFFSET + rome, RADIAN(r.phi0));
            break;
        case Kind::Mgrs: break;
        }
    }
    // A geographic system without an area of its own (the Bessel datums):
    // the areas of the cadastral systems on its datum.
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& r = SYSTEMS[i];
        if (r.kind != Kind::Geographic || r.area.north > r.area.south) continue;
        // Starts inside out, so that the first cadastral area replaces all four bounds.
        AreaRow a{90.0, 180.0, -90.0, -180.0};
        for (int j = 0; j < SYSTEM_COUNT; ++j) {
            if (SYSTEMS[j].kind != Kind::Cadastral || SYSTEMS[j].datum != r.datum) continue;
            const AreaRow& b = c.areas[j];
            a = {std::fmin(a.south, b.south), std::fmin(a.west, b.west),
                 std::fmax(a.north, b.north), std::fmax(a.east, b.east)};
        }
        c.areas[i] = a;
    }
    return c;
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
        // For letter C, gb-east, system is 8 but index is 1, the second grid.
        cases[n++] = {r.letter, r.kind, r.datum, i, indexed ? KIND_INDEX(i) : -1};
    }
    return cases;
}();

}  // namespace

const Catalogue& CATALOGUE() {
    static const Catalogue c = build();
    return c;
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
