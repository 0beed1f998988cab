/*
 * Converts a point given in one coordinate system into others by way of geographic positions on
 * several datums. A front end turns the input pair into a position on its own datum, a fan-out
 * carries it through geocentric coordinates and the Roma40 hub to the wanted datums, and a
 * projection step writes one SystemValues per system. The Fan carries the positions between the
 * last two steps, so it must be filled for a system's datum before that system is projected. There
 * are two such chains, one on closed formulas and one on projection objects held in the catalogue;
 * CONVERT_POINT runs the first from end to end.
 */
#include "chains/convert.hpp"

#include <algorithm>
#include <stdexcept>

#include "geodesy/Conversioni.hpp"
#include "geodesy/angles.hpp"
#include "geodesy/cassini.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/gauss.hpp"
#include "grid/mgrs_encoder.hpp"
#include "grid/mgrs_tables.hpp"

namespace griv {
namespace {

// Cuts or pads to exactly width characters: with width 4, "ABCDE" gives "ABCD" and "AB" gives "AB"
// followed by two blanks.
std::string fixedWidth(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

}  // namespace

// c1 is the northward value (latitude, northing, X) and c2 the eastward one. The returned lam has
// the datum's MM_OFFSET taken off and project adds it back, so the two must change together.
// Angles are taken as they come, with no unit conversion.
Geographic FRONT_END(int system, double c1, double c2, double h) {
    const Catalogue& cat = CATALOGUE();
    const SystemRow& row = cat.rows[system];
    const Datum& in = cat.datums[row.datum];
    Geographic g{};
    switch (row.kind) {
    case Kind::Geographic:
        g.phi = c1;
        g.lam = c2 - cat.lonShift[system] - in.MM_OFFSET;
        break;
    case Kind::Grid: {
        const GridSystem& gs = cat.grids[cat.kindIndex[system]];
        if (row.falseNorthing != 0.0) c1 -= row.falseNorthing;
        LonLat p;
        // Both lengths are multiplied by the same ratio before the inverse. Were gs.k0 twice
        // GAUSS_K0, an easting 1000 from the axis would go in as 500. With equal scales the
        // multiplication is skipped.
        if (gs.k0 == GAUSS_K0)
            p = GAUSSG({gs.a, gs.b}, c2 - gs.falseEasting, c1);
        else  // the closed formula holds GAUSS_K0; another scale is taken out first
            p = GAUSSG({gs.a, gs.b}, (c2 - gs.falseEasting) * (GAUSS_K0 / gs.k0),
                       c1 * (GAUSS_K0 / gs.k0));
        g.phi = p.phi;
        g.lam = gs.centralMeridian + p.lam - in.MM_OFFSET;
        break;
    }
    case Kind::Cadastral: {
        const CadastralSystem& cs = cat.cadastre[cat.kindIndex[system]];
        if (row.falseNorthing != 0.0) c1 -= row.falseNorthing;
        if (row.falseEasting != 0.0) c2 -= row.falseEasting;
        // RETGEO is given the origin, so p.lam is already a full longitude, unlike the grid case,
        // where the central meridian has to be added.
        const LonLat p = RETGEO({in.a, in.b}, {cs.lam0, cs.phi0}, {c1, c2});
        g.phi = p.phi;
        g.lam = p.lam - in.MM_OFFSET;
        break;
    }
    case Kind::Mgrs:
        g.phi = c1;
        g.lam = c2 - in.MM_OFFSET;
        break;
    }
    g.h = h;
    return g;
}

// Fills f.geog for the input datum and the datums in want, where bit k stands for datum k. Roma40
// is filled as well whenever another datum is wanted, because the route passes through it.
void FAN_OUT(Fan& f, DatumKey in, const Geographic& g, unsigned want) {
    const Catalogue& cat = CATALOGUE();
    f.geog[in] = g;
    // Assigned, not or-ed, so marks left from an earlier point are dropped. The input datum then
    // leaves want and keeps g exactly, with no round trip: with in = 2 and want = 6, reached
    // becomes 4 and want 2.
    f.reached = 1u << in;
    want &= ~f.reached;
    if (want == 0) return;

    const Datum& din = cat.datums[in];
    const Cartesian own = GEOG2XYZGC({din.a, din.b}, g);
    Cartesian hub = own;
    // A point already on Roma40 is its own hub, so the transform is skipped.
    if (in != Roma40) {
        const Datum& rm = cat.datums[Roma40];
        hub = CONVERTI(din.toHub, own);
        f.geog[Roma40] = XYZGC2GEOG({rm.a, rm.b}, hub);
        f.reached |= 1u << Roma40;
        // Roma40 is done, so the loop below must not run it through a transform again.
        want &= ~(1u << Roma40);
    }
    const int datums = static_cast<int>(cat.datums.size());
    for (int k = 0; k < datums; ++k) {
        if (!(want & (1u << k))) continue;
        const Datum& d = cat.datums[k];
        f.geog[k] = XYZGC2GEOG({d.a, d.b}, CONVERTI(d.fromHub, hub));
        f.reached |= 1u << k;
    }
}

namespace {

// The latitude terms of one point on each datum, computed on first need and
// shared by the grids (GaussLatitude) and the cadastral origins
// (CassiniLatitude) on that datum.
struct LatitudeTerms {
    GaussLatitude gauss[DATUM_MAX];
    CassiniLatitude cassini[DATUM_MAX];
    // Bit k says that slot k of the array holds terms for the current point; a slot without its
    // bit must not be read. Since nothing clears the bits, each point needs a fresh LatitudeTerms.
    unsigned haveGauss = 0, haveCassini = 0;
};

// Reads f.geog for the system's datum without looking at f.reached, so the caller must have fanned
// out to that datum first. Slots of v that a kind does not use stay zero.
SystemValues project(int system, const Fan& f, LatitudeTerms& lt) {
    const Catalogue& cat = CATALOGUE();
    const SystemRow& row = cat.rows[system];
    const Datum& d = cat.datums[row.datum];
    const Geographic& g = f.geog[row.datum];
    const unsigned bit = 1u << row.datum;
    SystemValues s{};
    switch (row.kind) {
    case Kind::Geographic:
        // Longitude goes out first, the reverse of the input order, where c1 is the latitude.
        s.v[0] = g.lam + d.MM_OFFSET;
        // Only roma40 counts from elsewhere; adding 0 would turn -0 into +0.
        if (cat.lonShift[system] != 0.0) s.v[0] += cat.lonShift[system];
        s.v[1] = g.phi;
        s.v[2] = g.h;
        break;
    case Kind::Grid: {
        const GridSystem& gs = cat.grids[cat.kindIndex[system]];
        const double dl = g.lam + d.MM_OFFSET - gs.centralMeridian;
        // Shared when the grid is on its datum's ellipsoid, as every one is.
        GaussLatitude own;
        const GaussLatitude* t = &own;
        if (gs.a == d.a && gs.b == d.b) {
            if (!(lt.haveGauss & bit)) {
                lt.gauss[row.datum] = GAUSS_LATITUDE({gs.a, gs.b}, g.phi);
                lt.haveGauss |= bit;
            }
            t = &lt.gauss[row.datum];
        } else {
            // Terms for a different ellipsoid stay local and do not set the bit, so the shared
            // slot holds only terms for the datum's own ellipsoid. The MGRS code relies on this.
            own = GAUSS_LATITUDE({gs.a, gs.b}, g.phi);
        }
        const GridPoint p = GGAUSS_AT({gs.a, gs.b}, *t, {dl, g.phi});
        double E = p.E, N = p.N;
        s.v[2] = p.gamma;
        s.v[3] = p.k;
        // Undoes the front end's ratio: with gs.k0 twice GAUSS_K0, an E of 500 becomes 1000. The
        // point scale in v[3] grows alike, while the convergence in v[2] does not depend on scale.
        if (gs.k0 != GAUSS_K0) {
            const double r = gs.k0 / GAUSS_K0;
            E *= r;
            N *= r;
            s.v[3] *= r;
        }
        s.v[0] = E + gs.falseEasting;
        // The test keeps a northing of -0 as it is, since adding 0 would make it +0.
        s.v[1] = row.falseNorthing != 0.0 ? N + row.falseNorthing : N;
        break;
    }
    case Kind::Cadastral: {
        const CadastralSystem& cs = cat.cadastre[cat.kindIndex[system]];
        if (!(lt.haveCassini & bit)) {
            lt.cassini[row.datum] = CASSINI_LATITUDE({d.a, d.b}, g.phi);
            lt.haveCassini |= bit;
        }
        const CassiniPoint p = GEORET_AT({d.a, d.b}, {cs.lam0, cs.phi0}, lt.cassini[row.datum],
                                         {g.lam + d.MM_OFFSET, g.phi});
        // X runs north and Y east, so X takes the false northing and Y the false easting.
        s.v[0] = row.falseNorthing != 0.0 ? p.X + row.falseNorthing : p.X;
        s.v[1] = row.falseEasting != 0.0 ? p.Y + row.falseEasting : p.Y;
        break;
    }
    // The reference is text and does not fit in SystemValues; the callers build it separately.
    case Kind::Mgrs: break;
    }
    return s;
}

}  // namespace

SystemValues PROJECT(int system, const Fan& f) {
    LatitudeTerms lt;
    return project(system, f, lt);
}

// out is indexed by system number, not packed, so it must reach the highest selected system.
// Entries of systems not selected are left untouched.
void PROJECT_SYSTEMS(const Fan& f, const SystemSet& systems, SystemValues* out) {
    LatitudeTerms lt;
    const int n = std::min(CATALOGUE().size(), systems.bound());
    for (int i = 0; i < n; ++i)
        if (systems.contains(i)) out[i] = project(i, f, lt);
}

// Works like the overload above and also writes mgrs[i] for MGRS systems, whose out[i] is all
// zeros. Other entries of mgrs are left as they were.
void PROJECT_SYSTEMS(const Fan& f, const SystemSet& systems, SystemValues* out, std::string* mgrs,
                     int digits) {
    const Catalogue& cat = CATALOGUE();
    LatitudeTerms lt;
    const int n = std::min(cat.size(), systems.bound());
    for (int i = 0; i < n; ++i) {
        if (!systems.contains(i)) continue;
        out[i] = project(i, f, lt);
        if (cat.rows[i].kind != Kind::Mgrs) continue;
        const int datum = cat.rows[i].datum;
        const Datum& d = cat.datums[datum];
        const Geographic& g = f.geog[datum];
        const unsigned bit = 1u << datum;
        // The terms a grid on this datum computed (on the datum's own
        // ellipsoid), or computed here for the grids after it.
        if (!(lt.haveGauss & bit)) {
            lt.gauss[datum] = GAUSS_LATITUDE({d.a, d.b}, g.phi);
            lt.haveGauss |= bit;
        }
        mgrs[i] = MGRS_TRUNCATED_AT(lt.gauss[datum], d.a, d.b, g.lam + d.MM_OFFSET, g.phi, digits);
    }
}

// ------------------------------------------------------------ exact profile

Geographic front_end_exact(int system, double c1, double c2, double h) {
    const Catalogue& cat = CATALOGUE();
    const SystemRow& row = cat.rows[system];
    const Datum& in = cat.datums[row.datum];
    switch (row.kind) {
    case Kind::Grid: {
        const int k = cat.kindIndex[system];
        const GridSystem& gs = cat.grids[k];
        double dl = 0, phi = 0;
        if (row.falseNorthing != 0.0) c1 -= row.falseNorthing;
        // No scale ratio is applied here, unlike in FRONT_END.
        cat.exactGrids[k].reverse(c2 - gs.falseEasting, c1, dl, phi);
        return {gs.centralMeridian + dl - in.MM_OFFSET, phi, h};
    }
    case Kind::Cadastral: {
        const int k = cat.kindIndex[system];
        double lam = 0, phi = 0;
        if (row.falseNorthing != 0.0) c1 -= row.falseNorthing;
        if (row.falseEasting != 0.0) c2 -= row.falseEasting;
        cat.exactCadastre[k].reverse(c2, c1, lam, phi);
        return {lam - in.MM_OFFSET, phi, h};
    }
    // Geographic and MGRS input involve no projection, so the plain front end serves both chains.
    default: return FRONT_END(system, c1, c2, h);
    }
}

// E and N reach the inverse untouched, so any false origin must be removed beforehand. The caller
// also supplies the zone's central meridian in lam0, and the height is set to 0.
Geographic front_end_utm(DatumKey datum, double lam0, double E, double N) {
    const Catalogue& cat = CATALOGUE();
    double dl = 0, phi = 0;
    cat.exactDatums[datum].utm.reverse(E, N, dl, phi);
    return {lam0 + dl - cat.datums[datum].MM_OFFSET, phi, 0.0};
}

// Unlike FAN_OUT, this fills and marks Roma40 only when it is the input datum or is in want.
void fan_out_exact(Fan& f, DatumKey in, const Geographic& g, unsigned want) {
    const Catalogue& cat = CATALOGUE();
    f.geog[in] = g;
    f.reached = 1u << in;
    want &= ~f.reached;
    if (want == 0) return;
    double X = 0, Y = 0, Z = 0, hX = 0, hY = 0, hZ = 0;
    cat.exactDatums[in].geocentric.forward(g.lam, g.phi, g.h, X, Y, Z);
    // fromHub may hold either direction. With givenToHub set, its forward leads to the hub;
    // otherwise its forward leads away from it and reverse is needed. The loop below makes the
    // opposite choice on the way out.
    if (in == Roma40)
        hX = X, hY = Y, hZ = Z;
    else if (cat.exactDatums[in].givenToHub)
        cat.exactDatums[in].fromHub.forward(X, Y, Z, hX, hY, hZ);
    else
        cat.exactDatums[in].fromHub.reverse(X, Y, Z, hX, hY, hZ);
    const int datums = static_cast<int>(cat.datums.size());
    for (int k = 0; k < datums; ++k) {
        if (!(want & (1u << k))) continue;
        const ExactDatum& d = cat.exactDatums[k];
        if (k == Roma40)
            X = hX, Y = hY, Z = hZ;
        else if (d.givenToHub)
            d.fromHub.reverse(hX, hY, hZ, X, Y, Z);
        else
            d.fromHub.forward(hX, hY, hZ, X, Y, Z);
        Geographic& out = f.geog[k];
        d.geocentric.reverse(X, Y, Z, out.lam, out.phi, out.h);
        f.reached |= 1u << k;
    }
}

namespace {

// The latitude terms of one point on each datum for the exact projections,
// computed on first need and shared by the grids, the MGRS system and the
// cadastral origins of that datum.
struct ExactTerms {
    TransverseMercator::Latitude tm[DATUM_MAX];
    CassiniSoldner::Latitude cs[DATUM_MAX];
    unsigned haveTm = 0, haveCs = 0;

    // Slots are keyed by datum alone: t and phi count only on the first call, and later calls get
    // the stored terms whatever they pass. One ExactTerms must therefore serve a single point.
    const TransverseMercator::Latitude& tm_of(DatumKey d, const TransverseMercator& t, double phi) {
        if (!(haveTm & (1u << d))) {
            tm[d] = t.latitude(phi);
            haveTm |= 1u << d;
        }
        return tm[d];
    }
    const CassiniSoldner::Latitude& cs_of(DatumKey d, const CassiniSoldner& c, double phi) {
        if (!(haveCs & (1u << d))) {
            cs[d] = c.latitude(phi);
            haveCs |= 1u << d;
        }
        return cs[d];
    }
};

// With grid_factors false, v[2] and v[3] of a grid stay zero, as the shorter forward_at does not
// deliver them.
SystemValues project_exact(int system, const Fan& f, ExactTerms& t, bool grid_factors) {
    const Catalogue& cat = CATALOGUE();
    const SystemRow& row = cat.rows[system];
    const Datum& d = cat.datums[row.datum];
    const Geographic& g = f.geog[row.datum];
    SystemValues s{};
    switch (row.kind) {
    case Kind::Geographic: {
        LatitudeTerms unused;  // geographic values take no projection
        return project(system, f, unused);
    }
    case Kind::Grid: {
        const int k = cat.kindIndex[system];
        const GridSystem& gs = cat.grids[k];
        const TransverseMercator& tm = cat.exactGrids[k];
        double x = 0, y = 0;
        const TransverseMercator::Latitude& lt = t.tm_of(row.datum, tm, g.phi);
        const double dl = g.lam + d.MM_OFFSET - gs.centralMeridian;
        if (grid_factors)
            tm.forward_at(lt, dl, x, y, s.v[2], s.v[3]);
        else
            tm.forward_at(lt, dl, x, y);
        s.v[0] = x + gs.falseEasting;
        s.v[1] = row.falseNorthing != 0.0 ? y + row.falseNorthing : y;
        break;
    }
    case Kind::Cadastral: {
        const CassiniSoldner& cs = cat.exactCadastre[cat.kindIndex[system]];
        double x = 0, y = 0;
        // The full longitude is passed, without subtracting an origin as the grid case does. x
        // comes back eastward and y northward, so they swap places in v.
        cs.forward_at(t.cs_of(row.datum, cs, g.phi), g.lam + d.MM_OFFSET, x, y);
        s.v[0] = row.falseNorthing != 0.0 ? y + row.falseNorthing : y;  // X northward
        s.v[1] = row.falseEasting != 0.0 ? x + row.falseEasting : x;    // Y eastward
        break;
    }
    case Kind::Mgrs: break;
    }
    return s;
}

// Returns an empty string when mgrs_zone_band finds no zone and band for the position.
std::string mgrs_exact(DatumKey datum, const Geographic& g, int digits, ExactTerms& t) {
    const Catalogue& cat = CATALOGUE();
    const double lon = g.lam + cat.datums[datum].MM_OFFSET;
    int zone = 0;
    char band = 0;
    if (!mgrs_zone_band(lon, g.phi, zone, band)) return {};
    const TransverseMercator& utm = cat.exactDatums[datum].utm;
    double x = 0, y = 0;
    // The latitude terms come from the same slot the datum's grids use, so whichever is projected
    // first pays for them.
    utm.forward_at(t.tm_of(datum, utm, g.phi), lon - ZONE_MERIDIAN(zone), x, y);
    return mgrs_of_utm(zone, band, x, y, digits, MGRS_EDGE_TOLERANCE);
}

}  // namespace

SystemValues project_exact(int system, const Fan& f, bool grid_factors) {
    ExactTerms t;
    return project_exact(system, f, t, grid_factors);
}

std::string mgrs_exact(DatumKey datum, const Geographic& g, int digits) {
    ExactTerms t;
    return mgrs_exact(datum, g, digits, t);
}

void project_systems_exact(const Fan& f, const SystemSet& systems, SystemValues* out,
                           std::string* mgrs, int digits) {
    const Catalogue& cat = CATALOGUE();
    ExactTerms t;
    const int n = std::min(cat.size(), systems.bound());
    for (int i = 0; i < n; ++i) {
        if (!systems.contains(i)) continue;
        out[i] = project_exact(i, f, t, true);
        const SystemRow& r = cat.rows[i];
        if (r.kind == Kind::Mgrs) mgrs[i] = mgrs_exact(r.datum, f.geog[r.datum], digits, t);
    }
}

// Throws std::invalid_argument for an unknown letter. Only geographic input passes through RADIAN;
// for an MGRS letter the coordinates must already be in the angle unit of Geographic, with the
// reference text in ref.
PointResult CONVERT_POINT(char letter, std::string_view CODICE, double COORD1, double COORD2,
                          double QUOTA, std::string_view ref) {
    const InputCase* ic = INPUT_CASE(letter);
    if (ic == nullptr) throw std::invalid_argument("CONVERT_POINT: no input case for this letter");
    const bool geographic = ic->kind == Kind::Geographic;
    const Geographic g = FRONT_END(ic->system, geographic ? RADIAN(COORD1) : COORD1,
                                   geographic ? RADIAN(COORD2) : COORD2, QUOTA);
    Fan f{};
    FAN_OUT(f, ic->datum, g, DIALOGUE_DATUMS);

    PointResult r{};
    LatitudeTerms lt;
    for (int i = 0; i < SYSTEM_COUNT; ++i)
        if (DIALOGUE_DATUMS & (1u << SYSTEMS[i].datum)) r.at[i] = project(i, f, lt);

    // The system the point was typed in shows the typed numbers, not a round trip.
    if (ic->kind == Kind::Grid) {
        const double fe = SYSTEMS[ic->system].falseEasting;
        // Grid values go out easting first, so COORD2 lands in v[0]. The subtraction and addition
        // can round: with fe = 500000 and COORD2 = 0.1 the result is about 0.09999999998, so
        // dropping the pair would change output digits. v[2] and v[3] keep their projected values.
        r.at[ic->system].v[0] = (COORD2 - fe) + fe;
        r.at[ic->system].v[1] = COORD1;
    } else if (ic->kind == Kind::Cadastral) {
        r.at[ic->system].v[0] = COORD1;
        r.at[ic->system].v[1] = COORD2;
    }

    if (ic->kind == Kind::Mgrs) {
        // A point entered as a reference gets its own text back, cut or padded, instead of a newly
        // computed one.
        r.MGRS_ED50 = fixedWidth(ref, MGRS_REF_WIDTH);
    } else {
        const Geographic& ed = f.geog[ED50];
        const Datum& de = CATALOGUE().datums[ED50];
        // MGRS_AT is not told the ellipsoid, so stored terms are used only if a grid has filled
        // the ED50 slot and that datum has the HAYFORD axes. Otherwise MGRS starts from the
        // position itself.
        const double lon = ed.lam + de.MM_OFFSET;
        // The ED50 zones have already computed the reference's latitude terms.
        const bool shared = (lt.haveGauss & (1u << ED50)) && de.a == HAYFORD.a && de.b == HAYFORD.b;
        r.MGRS_ED50 = fixedWidth(shared ? MGRS_AT(lt.gauss[ED50], lon, ed.phi) : MGRS(lon, ed.phi),
                                 MGRS_REF_WIDTH);
    }
    r.CODICE = fixedWidth(CODICE, CODE_WIDTH);
    return r;
}

}  // namespace griv
