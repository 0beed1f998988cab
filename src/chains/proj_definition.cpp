#include "chains/proj_definition.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "chains/catalogue.hpp"
#include "geodesy/angles.hpp"

namespace griv {
namespace {

using Mat = double[3][3];
constexpr double DEGREES = 180.0 / 3.14159265358979323846;
constexpr double ARC_SECONDS = 3600.0 * DEGREES;

// Shortest text without an exponent that reads back as the same double.
std::string number(double v) {
    char buf[352];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// An angle in degrees to 1e-12 degree (0.1 um on the ground), without
// trailing zeros: 9 rather than 8.999999999999998.
std::string degrees(double rad) {
    char buf[352];  // '.' whatever the C locale
    const auto r = std::to_chars(buf, buf + sizeof buf, rad * DEGREES, std::chars_format::fixed, 12);
    std::string s(buf, r.ptr);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// Where a datum's Monte Mario meridian lies east of the Greenwich of its
// PROJ definition (radians): its own offset when its longitudes count from
// Greenwich, Roma 1940's otherwise.
double monte_mario(DatumKey d) {
    return CATALOGUE().datums[d].fromGreenwich ? CATALOGUE().datums[d].MM_OFFSET : RADIAN(ROME_MERIDIAN);
}

// The datum's shift set from Roma 1940 as an affine map onto the datum's
// Greenwich frame: X = B X_hub + t, B = P(w) K R, t = P(w) T with P(w) the
// turn by the datum's Monte Mario longitude w.
struct Affine {
    Mat B;
    double t[3];
};

Affine from_hub(DatumKey d) {
    const double w = monte_mario(d), c = std::cos(w), s = std::sin(w);
    const Mat P = {{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}};
    Affine a{};
    if (d == Roma40) {  // the hub: the turn alone
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a.B[i][j] = P[i][j];
        return a;
    }
    const ExactDatum& e = CATALOGUE().exactDatums[d];
    const Helmert& h = e.fromHub;
    // A set given to the hub: its inverse, X = M^-1 X_hub - M^-1 t.
    double M[3][3], t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) M[i][j] = e.givenToHub ? h.inverse()[i][j] : h.matrix()[i][j];
        t[i] = h.translation()[i];
    }
    if (e.givenToHub) {
        double u[3];
        for (int i = 0; i < 3; ++i) u[i] = -(M[i][0] * t[0] + M[i][1] * t[1] + M[i][2] * t[2]);
        for (int i = 0; i < 3; ++i) t[i] = u[i];
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            a.B[i][j] = P[i][0] * M[0][j] + P[i][1] * M[1][j] + P[i][2] * M[2][j];
        a.t[i] = P[i][0] * t[0] + P[i][1] * t[1] + P[i][2] * t[2];
    }
    return a;
}

// The datum's shift is WGS84's own set (RDN2008, ETRS89, WGS84): its way
// through the hub and back is the identity.
bool same_frame_as_wgs84(DatumKey d) {
    return CATALOGUE().datums[d].shifts == CATALOGUE().datums[WGS84].shifts;
}

std::string ellipsoid(DatumKey d) {
    const Ellipsoid& e = CATALOGUE().datums[d].ell;
    return "+a=" + number(e.a) + " +rf=" + number(e.rf);
}

std::string affine_step(const Affine& a, bool inverse) {
    std::string s = inverse ? " +step +inv +proj=affine" : " +step +proj=affine";
    const char* off[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) s += std::string(" +") + off[i] + "off=" + number(a.t[i]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s += " +s" + std::to_string(i + 1) + std::to_string(j + 1) + "=" + number(a.B[i][j]);
    return s;
}

// The composite datum -> WGS84 on Greenwich frames as one +towgs84 set:
// M = B_w B_d^-1, t = t_w - M t_d; the scale is M's determinant's cube root,
// the rotations the skew part of M / scale (coordinate frame), written in
// +towgs84's position-vector signs (arc seconds, ppm).
std::string towgs84(DatumKey d) {
    if (same_frame_as_wgs84(d)) return "+towgs84=0,0,0,0,0,0,0";
    const Affine ad = from_hub(d), aw = from_hub(WGS84);
    // B_d^-1 by the adjugate.
    const Mat& b = ad.B;
    const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                       b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                       b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    Mat inv{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            inv[i][j] = (b[i1][j1] * b[i2][j2] - b[i1][j2] * b[i2][j1]) / det;
        }
    Mat M{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = aw.B[i][0] * inv[0][j] + aw.B[i][1] * inv[1][j] + aw.B[i][2] * inv[2][j];
    double t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = aw.t[i] - (M[i][0] * ad.t[0] + M[i][1] * ad.t[1] + M[i][2] * ad.t[2]);
    const double detM = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
                        M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                        M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    const double k = std::cbrt(detM);
    const double rz = (M[0][1] - M[1][0]) / (2.0 * k);
    const double ry = (M[2][0] - M[0][2]) / (2.0 * k);
    const double rx = (M[1][2] - M[2][1]) / (2.0 * k);
    return "+towgs84=" + number(t[0]) + "," + number(t[1]) + "," + number(t[2]) + "," +
           number(-rx * ARC_SECONDS) + "," + number(-ry * ARC_SECONDS) + "," +
           number(-rz * ARC_SECONDS) + "," + number((k - 1.0) * 1e6);
}

[[noreturn]] void no_definition(int system) {
    const SystemRow& row = CATALOGUE().rows[system];
    std::string grids;
    for (const SystemRow& r : CATALOGUE().rows)
        if (r.kind == Kind::Grid && r.datum == row.datum && r.k0 == GAUSS_K0 &&
            r.falseEasting == 500000.0) {
            if (!grids.empty()) grids.append(" or ");
            grids.append(r.key);
        }
    throw Error("griv: " + std::string(row.key) +
                " is a grid reference and has no PROJ definition: use the UTM system " + grids);
}

}  // namespace

std::string proj_crs_string(int system, bool with_towgs84) {
    const Catalogue& cat = CATALOGUE();
    const SystemRow& row = cat.rows[system];
    const DatumKey d = row.datum;
    const double mm = cat.datums[d].MM_OFFSET;  // datum longitude of Monte Mario
    // A datum longitude turned to the Greenwich of the definition.
    const auto greenwich = [&](double datum_lon) { return datum_lon - mm + monte_mario(d); };
    std::string s;
    switch (row.kind) {
    case Kind::Geographic: {
        s = "+proj=longlat " + ellipsoid(d);
        // The system shows datum longitude + lonShift; the prime meridian
        // makes it Greenwich's.
        const double pm = greenwich(0.0) - cat.lonShift[system];
        if (degrees(pm) != "0") s += " +pm=" + degrees(pm);
        break;
    }
    case Kind::Grid: {
        const GridSystem& g = cat.grids[cat.kindIndex[system]];
        s = "+proj=tmerc +lat_0=0 +lon_0=" + degrees(greenwich(g.centralMeridian)) +
            " +k=" + number(g.k0) + " +x_0=" + number(g.falseEasting) +
            " +y_0=" + number(row.falseNorthing) + " " + ellipsoid(d);
        break;
    }
    case Kind::Cadastral: {
        const CadastralSystem& c = cat.cadastre[cat.kindIndex[system]];
        s = "+proj=cass +lat_0=" + degrees(c.phi0) + " +lon_0=" + degrees(greenwich(c.lam0)) +
            " +x_0=" + number(row.falseEasting) + " +y_0=" + number(row.falseNorthing) + " " +
            ellipsoid(d);
        break;
    }
    case Kind::Mgrs: no_definition(system);
    }
    if (with_towgs84) {
        s.push_back(' ');
        s.append(towgs84(d));
    }
    if (row.kind != Kind::Geographic) s.append(" +units=m");
    s.append(" +no_defs +type=crs");
    return s;
}

std::string proj_datum_pipeline(int system) {
    const SystemRow& row = CATALOGUE().rows[system];
    const DatumKey d = row.datum;
    if (row.kind == Kind::Mgrs) no_definition(system);
    std::string s = "+proj=pipeline";
    // A projected CRS hands its base geographic CRS over in EPSG's order.
    if (row.kind != Kind::Geographic) s += " +step +proj=axisswap +order=2,1";
    s += " +step +proj=unitconvert +xy_in=deg +xy_out=rad";
    s += " +step +proj=cart " + ellipsoid(d);
    if (!same_frame_as_wgs84(d))
        s += affine_step(from_hub(d), true) + affine_step(from_hub(WGS84), false);
    s += " +step +inv +proj=cart " + ellipsoid(WGS84);
    return s + " +step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1";
}

std::string proj_string(SystemId id) {
    if (id.index >= CATALOGUE().size()) throw Error("griv: no such system");
    return proj_crs_string(id.index, true);
}

}  // namespace griv
