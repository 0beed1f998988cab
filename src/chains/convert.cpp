// One point through the Roma 1940 hub: input datum -> geocentric -> Roma 1940
// -> every other datum -> grids and cadastral systems. Inside, longitudes are
// Monte Mario longitudes (datum longitude - MM_OFFSET); the geocentric frames
// of the shifts have their X axis in that meridian.
#include "chains/convert.hpp"

#include <stdexcept>

#include "chains/catalogue.hpp"
#include "geodesy/Conversioni.hpp"
#include "geodesy/angles.hpp"
#include "geodesy/cassini.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/gauss.hpp"
#include "grid/mgrs_encoder.hpp"

namespace griv {
namespace {

constexpr std::size_t CODE_WIDTH = 64;
constexpr std::size_t REF_WIDTH = 13;

// Every datum is reached from the hub directly, in this order.
constexpr DatumKey FAN_OUT[] = {ED50, Bessel_GENOVA, Bessel_ROMA, Bessel_CASTANEA, WGS84};

struct Geographic {
    double lam, phi, h;  // lam: Monte Mario longitude
};
struct Geocentric {
    double X, Y, Z;
};
struct GridPoint {
    double E, N, gamma, tau;  // E without false easting
};
struct CadastralPoint {
    double X, Y;
};

struct PointWork {
    Geographic geog[DATUM_COUNT];
    Geocentric xyz[DATUM_COUNT];
    GridPoint grid[GRID_COUNT];
    CadastralPoint cad[CADASTRAL_COUNT];
};

using Field = double PointResult::*;

struct DatumFields {
    Field Long, Lat, Q;
};
constexpr DatumFields DATUM_FIELDS[DATUM_COUNT] = {
    {&PointResult::Long_Roma40, &PointResult::Lat_Roma40, &PointResult::Q_Roma40},
    {&PointResult::Long_ED50, &PointResult::Lat_ED50, &PointResult::Q_ED50},
    {&PointResult::Long_WGS84, &PointResult::Lat_WGS84, &PointResult::Q_WGS84},
    {&PointResult::Long_Bessel_GENOVA, &PointResult::Lat_Bessel_GENOVA, &PointResult::Q_Bessel_GENOVA},
    {&PointResult::Long_Bessel_ROMA, &PointResult::Lat_Bessel_ROMA, &PointResult::Q_Bessel_ROMA},
    {&PointResult::Long_Bessel_CASTANEA, &PointResult::Lat_Bessel_CASTANEA,
     &PointResult::Q_Bessel_CASTANEA},
};

struct GridFields {
    Field Est, Nord, Conv_merid, Tau;
};
constexpr GridFields GRID_FIELDS[GRID_COUNT] = {
    {&PointResult::Est_Roma40_FO, &PointResult::Nord_Roma40_FO, &PointResult::Conv_merid_Roma40_FO,
     &PointResult::Tau_Roma40_FO},
    {&PointResult::Est_Roma40_FE, &PointResult::Nord_Roma40_FE, &PointResult::Conv_merid_Roma40_FE,
     &PointResult::Tau_Roma40_FE},
    {&PointResult::Est_ED50_F32, &PointResult::Nord_ED50_F32, &PointResult::Conv_merid_ED50_F32,
     &PointResult::Tau_ED50_F32},
    {&PointResult::Est_ED50_F33, &PointResult::Nord_ED50_F33, &PointResult::Conv_merid_ED50_F33,
     &PointResult::Tau_ED50_F33},
    {&PointResult::Est_WGS84_F32, &PointResult::Nord_WGS84_F32, &PointResult::Conv_merid_WGS84_F32,
     &PointResult::Tau_WGS84_F32},
    {&PointResult::Est_WGS84_F33, &PointResult::Nord_WGS84_F33, &PointResult::Conv_merid_WGS84_F33,
     &PointResult::Tau_WGS84_F33},
};

struct CadastralFields {
    Field X, Y;
};
constexpr CadastralFields CADASTRAL_FIELDS[CADASTRAL_COUNT] = {
    {&PointResult::X_Cat_SIENA, &PointResult::Y_Cat_SIENA},
    {&PointResult::X_Cat_ELBA, &PointResult::Y_Cat_ELBA},
    {&PointResult::X_Cat_GENOVA, &PointResult::Y_Cat_GENOVA},
    {&PointResult::X_Cat_GORGONA, &PointResult::Y_Cat_GORGONA},
    {&PointResult::X_Cat_MONTECRISTO, &PointResult::Y_Cat_MONTECRISTO},
    {&PointResult::X_Cat_CAPRAIA, &PointResult::Y_Cat_CAPRAIA},
    {&PointResult::X_Cat_OCRE, &PointResult::Y_Cat_OCRE},
    {&PointResult::X_Cat_ROMA, &PointResult::Y_Cat_ROMA},
    {&PointResult::X_Cat_V_PALOMBO, &PointResult::Y_Cat_V_PALOMBO},
};

std::string fixedWidth(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// Geographic coordinates on the input datum, by the case's front-end rule.
Geographic frontEnd(const Catalogue& cat, const InputCase& ic, double COORD1, double COORD2,
                    double QUOTA) {
    const Datum& in = cat.datums[ic.datum];
    Geographic g{};
    switch (ic.kind) {
    case CoordKind::Geographic:
        g.phi = RADIAN(COORD1);
        g.lam = RADIAN(COORD2) - in.MM_OFFSET;
        break;
    case CoordKind::Plane: {
        const GridSystem& gs = cat.grids[ic.system];
        double dl = 0.0;
        GAUSSG(gs.a, gs.b, COORD2 - gs.falseEasting, COORD1, dl, g.phi);
        g.lam = gs.centralMeridian + dl - in.MM_OFFSET;
        break;
    }
    case CoordKind::Cadastral: {
        const CadastralSystem& cs = cat.cadastre[ic.system];
        double lam = 0.0;
        RETGEO(COORD1, COORD2, cs.lam0, cs.phi0, in.a, in.b, lam, g.phi);
        g.lam = lam - in.MM_OFFSET;
        break;
    }
    case CoordKind::Reference:
        // already decoded: COORD1 latitude, COORD2 longitude from Greenwich
        g.phi = COORD1;
        g.lam = COORD2 - in.MM_OFFSET;
        break;
    }
    g.h = QUOTA;
    return g;
}

}  // namespace

PointResult CONVERT_POINT(char letter, std::string_view CODICE, double COORD1, double COORD2,
                          double QUOTA, std::string_view ref) {
    const InputCase* ic = INPUT_CASE(letter);
    if (ic == nullptr) throw std::invalid_argument("CONVERT_POINT: no input case for this letter");
    const Catalogue& cat = CATALOGUE();
    const DatumKey in = ic->datum;
    PointWork w{};

    w.geog[in] = frontEnd(cat, *ic, COORD1, COORD2, QUOTA);

    const Datum& din = cat.datums[in];
    GEOG2XYZGC(w.geog[in].lam, w.geog[in].phi, w.geog[in].h, din.a, din.b, w.xyz[in].X,
               w.xyz[in].Y, w.xyz[in].Z);

    if (in != Roma40) {
        Geocentric& hub = w.xyz[Roma40];
        const Datum& rm = cat.datums[Roma40];
        CONVERTI(din.toHub, w.xyz[in].X, w.xyz[in].Y, w.xyz[in].Z, hub.X, hub.Y, hub.Z);
        XYZGC2GEOG(w.geog[Roma40].lam, w.geog[Roma40].phi, w.geog[Roma40].h, rm.a, rm.b, hub.X,
                   hub.Y, hub.Z);
    }

    for (DatumKey k : FAN_OUT) {
        if (k == in) continue;
        const Datum& d = cat.datums[k];
        const Geocentric& hub = w.xyz[Roma40];
        CONVERTI(d.fromHub, hub.X, hub.Y, hub.Z, w.xyz[k].X, w.xyz[k].Y, w.xyz[k].Z);
        XYZGC2GEOG(w.geog[k].lam, w.geog[k].phi, w.geog[k].h, d.a, d.b, w.xyz[k].X, w.xyz[k].Y,
                   w.xyz[k].Z);
    }

    for (int i = 0; i < GRID_COUNT; ++i) {
        const GridSystem& gs = cat.grids[i];
        const Geographic& g = w.geog[gs.datum];
        const double dl = g.lam + cat.datums[gs.datum].MM_OFFSET - gs.centralMeridian;
        GridPoint& p = w.grid[i];
        GGAUSS(gs.a, gs.b, dl, g.phi, p.E, p.N, p.gamma, p.tau);
    }

    for (int i = 0; i < CADASTRAL_COUNT; ++i) {
        const CadastralSystem& cs = cat.cadastre[i];
        const Datum& d = cat.datums[cs.datum];
        const Geographic& g = w.geog[cs.datum];
        GEORET(w.cad[i].X, w.cad[i].Y, cs.lam0, cs.phi0, d.a, d.b, g.lam + d.MM_OFFSET, g.phi);
    }

    // The system the point was typed in shows the typed numbers, not a round trip.
    if (ic->kind == CoordKind::Plane) {
        w.grid[ic->system].E = COORD2 - cat.grids[ic->system].falseEasting;
        w.grid[ic->system].N = COORD1;
    } else if (ic->kind == CoordKind::Cadastral) {
        w.cad[ic->system].X = COORD1;
        w.cad[ic->system].Y = COORD2;
    }

    PointResult r{};
    if (ic->kind == CoordKind::Reference) {
        r.MGRS_ED50 = fixedWidth(ref, REF_WIDTH);
    } else {
        const Geographic& ed = w.geog[ED50];
        r.MGRS_ED50 = fixedWidth(MGRS(ed.lam + cat.datums[ED50].MM_OFFSET, ed.phi), REF_WIDTH);
    }

    r.CODICE = fixedWidth(CODICE, CODE_WIDTH);
    for (int k = 0; k < DATUM_COUNT; ++k) {
        const DatumFields& f = DATUM_FIELDS[k];
        r.*f.Long = w.geog[k].lam + cat.datums[k].MM_OFFSET;
        r.*f.Lat = w.geog[k].phi;
        r.*f.Q = w.geog[k].h;
    }
    for (int i = 0; i < GRID_COUNT; ++i) {
        const GridFields& f = GRID_FIELDS[i];
        r.*f.Est = w.grid[i].E + cat.grids[i].falseEasting;
        r.*f.Nord = w.grid[i].N;
        r.*f.Conv_merid = w.grid[i].gamma;
        r.*f.Tau = w.grid[i].tau;
    }
    for (int i = 0; i < CADASTRAL_COUNT; ++i) {
        r.*CADASTRAL_FIELDS[i].X = w.cad[i].X;
        r.*CADASTRAL_FIELDS[i].Y = w.cad[i].Y;
    }
    return r;
}

}  // namespace griv
