#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "grid/mgrs_decoder.hpp"
#include "grid/mgrs_encoder.hpp"
#include "grid_cases.hpp"

namespace griv::test {
namespace {

using EncodeMgrs = GridTest;

// Latitude on the central meridian whose unrounded northing is the target,
// from above: the northing at the result is >= target and within a micrometre.
double lat_for_northing(double target) {
    double lo = 0.0, hi = rad(80);
    for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
        const double mid = (lo + hi) / 2;
        (utm(33, central_meridian(33), mid).N < target ? lo : hi) = mid;
    }
    return hi;
}

// Longitude in zone 33 at the given latitude whose unrounded easting is the target, from above.
double lon_for_easting(double target, double lat) {
    double lo = rad(12), hi = rad(18);
    for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
        const double mid = (lo + hi) / 2;
        (utm(33, mid, lat).E < target ? lo : hi) = mid;
    }
    return hi;
}

TEST_F(EncodeMgrs, ZoneFromTheLongitude) {
    EXPECT_EQ(MGRS(RADIAN(120000.), rad(42)).substr(0, 2), "33");
    EXPECT_EQ(MGRS(RADIAN(115959.999), rad(42)).substr(0, 2), "32");
    EXPECT_EQ(MGRS(RADIAN(60000.), rad(45)).substr(0, 2), "32");
    EXPECT_EQ(MGRS(rad(0.5), rad(45)).substr(0, 2), "31");
    EXPECT_EQ(MGRS(rad(179.5), rad(45)).substr(0, 2), "60");
}

TEST_F(EncodeMgrs, TwelveEastFortyTwoNorth) {
    // 3 degrees west of zone 33's meridian: column 2 of set 3, band T; the
    // square whose corner the reference prompt's second example names.
    const std::string ref = MGRS(RADIAN(120000.), RADIAN(420000.));
    EXPECT_EQ(ref.substr(0, 5), "33TTG");
    const Plane p = utm(33, RADIAN(120000.), RADIAN(420000.));
    ASSERT_EQ(ref.size(), 13u);
    EXPECT_EQ(std::stoi(ref.substr(5, 4)), static_cast<int>(std::trunc(p.E + 5) - 200000) / 10);
    EXPECT_EQ(std::stoi(ref.substr(9, 4)), static_cast<int>(std::trunc(p.N + 5) - 4600000) / 10);
}

TEST_F(EncodeMgrs, ReferencesOfTheExampleRuns) {
    // ED50 positions as the example reports print them (sGGPPSS.SSS) and the
    // references printed beside them; none lies within 0.1 m of a rounding line.
    struct Case {
        double lon, lat;
        const char* ref;
    };
    const Case cases[] = {
        {245756.411, 423021.206, "35TLH32850804"}, {131641.835, 442356.263, "33TUK62881772"},
        {171001.439, 405011.362, "33TXF82722294"}, {165044.193, 391203.194, "33SXD59374077"},
        {134545.694, 425126.247, "33TUH98914580"}, {104927.578, 422619.415, "32TPN50050019"},
    };
    for (const Case& c : cases) EXPECT_EQ(MGRS(RADIAN(c.lon), RADIAN(c.lat)), c.ref);
}

TEST_F(EncodeMgrs, FiveMetresAddedBeforeTheCut) {
    // Northings past the line 4 654 210 m of square 33TTG, on the meridian of 15E.
    struct Case {
        double N;
        const char* digits;
        const char* why;
    };
    const Case cases[] = {
        {4654214.6, "5421", "4.6 m past keeps the line"},
        {4654215.0, "5422", "5.0 m past takes the next line"},
        {4654219.9, "5422", "nearest line above"},
        {4654205.0, "5421", "5.0 m short rounds up"},
        {4654204.9, "5420", "5.1 m short rounds down"},
    };
    for (const Case& c : cases) {
        const std::string ref = MGRS(central_meridian(33), lat_for_northing(c.N));
        EXPECT_EQ(ref.substr(9, 4), c.digits) << c.why << ": " << ref;
        EXPECT_EQ(ref.substr(5, 4), "0000") << c.why;
    }
}

TEST_F(EncodeMgrs, FourMetresShortOfASquareFallsInTheNext) {
    // Northing 4 m below row 48 (4 700 000 m): row 48, digits 0000.
    const std::string north = MGRS(central_meridian(33), lat_for_northing(4699996.0));
    EXPECT_EQ(north, "33TWH00000000");
    // Easting 4 m west of column 4 (400 000 m) at 42N: column 4, digits 0000.
    const double lat = rad(42);
    const std::string east = MGRS(lon_for_easting(399996.0, lat), lat);
    EXPECT_EQ(east.substr(3, 1), "V");
    EXPECT_EQ(east.substr(5, 4), "0000");
}

TEST_F(EncodeMgrs, OutsideTheDomain) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double lon, lat;
        const char* why;
    };
    const Case cases[] = {
        {rad(-1), rad(42), "west of Greenwich"},
        {rad(12), rad(-42), "south of the equator"},
        {rad(-1e-9), rad(42), "a hair west of Greenwich"},
        {rad(15), RADIAN(640036.), "a hundredth of a degree north of 64, central meridian"},
        {rad(15), rad(72.5), "band X"},
        {rad(15), rad(79.9), "band X"},
        {rad(15), rad(80), "80 degrees"},
        {rad(15), rad(90), "pole"},
        {rad(15), 1e300, "absurd latitude"},
        {rad(180.5), rad(42), "zone 61"},
        {1e300, rad(42), "absurd longitude"},
        {nan, rad(42), "NaN longitude"},
        {rad(12), nan, "NaN latitude"},
        {inf, rad(42), "infinite longitude"},
        {rad(12), inf, "infinite latitude"},
        {-inf, -inf, "both minus infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(MGRS(c.lon, c.lat), MGRS_NONE) << c.why;
}

TEST_F(EncodeMgrs, EdgesOfTheDomainThatEncode) {
    EXPECT_NE(MGRS(-0.0, -0.0), MGRS_NONE);
    EXPECT_EQ(MGRS(0.0, 0.0).substr(0, 3), "31N");
    EXPECT_EQ(MGRS(rad(15), rad(63.9)).substr(0, 3), "33V");
    EXPECT_EQ(MGRS(rad(15), rad(71.5)).substr(0, 3), "33W");
}

// Grid of points over zones 32 to 34 and bands S to U, with the bands and
// zones' edges included.
template <typename F>
void for_each_grid_point(F f) {
    for (double lon_d = 6.0; lon_d < 24.0; lon_d += 0.0731) {
        for (double lat_d = 32.0; lat_d < 56.0; lat_d += 0.0617) f(lon_d, lat_d);
    }
    for (double lon_d : {6.0, 11.999999, 12.0, 17.999999, 18.0, 23.999999}) {
        for (double lat_d = 32.0; lat_d < 56.0; lat_d += 0.25) f(lon_d, lat_d);
    }
    for (double lat_d : {32.0, 39.999999, 40.0, 47.999999, 48.0, 55.999999}) {
        for (double lon_d = 6.0; lon_d < 24.0; lon_d += 0.25) f(lon_d, lat_d);
    }
}

// The whole accepted domain, 0 to 80 deg N in zones 31 to 36 (both row
// alphabets, all three column sets) and 59, 60 (the last zones): a grid of
// points with the zone edges, the band edges and the equator added.
template <typename F>
void for_each_domain_point(F f) {
    for (int zone : {31, 32, 33, 34, 35, 36, 59, 60}) {
        const double west = (zone - 31) * 6.0;
        std::vector<double> lons, lats;
        for (int j = 0; j < 40; ++j) lons.push_back(west + j * 3 / 20.0);
        lons.push_back(west + 6.0 - 1e-7);
        for (int i = 0; i < 200; ++i) lats.push_back(i * 2 / 5.0);
        for (double edge = 8.0; edge <= 80.0; edge += 8.0) {
            lats.push_back(edge - 1e-7);
            lats.push_back(edge);
        }
        lats.push_back(1e-9);
        for (double lat_d : lats)
            for (double lon_d : lons) f(zone, lon_d, lat_d);
    }
}

// Against GeographicLib's MGRS. Its letter scheme is the one used here (100-km
// rows lettered from A in odd zones and from F in even ones at the equator);
// its own UTM is on WGS84, so it is handed the zone, the easting and northing
// on Hayford rounded to 10 m as the encoder rounds them, and the ED50
// latitude for the band: every character must then agree. The Hayford
// easting and northing themselves are held against the exact transverse
// Mercator (within 11 mm over this domain, measured 10.6 mm on a zone
// edge). The references cover every band N to W, all 24 column letters
// (H, R and Z only south of about 26 deg N near a zone edge) and all 20 row
// letters of both alphabets. North of 72 deg (band X) there is no reference,
// nor just north of 64 deg where the northing is still below 7 100 km (row
// 71 belongs to band V only).
TEST_F(EncodeMgrs, AgreesWithGeographicLibOverTheWholeDomain) {
    const GeographicLib::TransverseMercatorExact tm(HAYFORD.a, (HAYFORD.a - HAYFORD.b) / HAYFORD.a,
                                                    0.9996);
    std::set<char> bands, columns, rows_odd, rows_even;
    int compared = 0;
    double worst_tm = 0;
    for_each_domain_point([&](int zone, double lon_d, double lat_d) {
        const double lon = rad(lon_d), lat = rad(lat_d);
        const std::string ref = MGRS(lon, lat);
        ASSERT_EQ(ref.size(), 13u);
        const Plane p = utm(zone, lon, lat);
        const double E = std::trunc(p.E + 5), N = std::trunc(p.N + 5);
        if (lat_d >= 72.0 || (lat_d >= 64.0 && N < 7100000.0)) {
            EXPECT_EQ(ref, MGRS_NONE) << lon_d << " " << lat_d;
            return;
        }
        double x, y, gamma, k;
        tm.Forward(deg(central_meridian(zone)), lat_d, lon_d, x, y, gamma, k);
        worst_tm = std::fmax(worst_tm, std::hypot(p.E - 500000.0 - x, p.N - y));
        std::string oracle;
        GeographicLib::MGRS::Forward(zone, true, E, N, lat_d, 4, oracle);
        EXPECT_EQ(ref, oracle) << lon_d << " " << lat_d;
        bands.insert(ref[2]);
        columns.insert(ref[3]);
        (zone % 2 ? rows_odd : rows_even).insert(ref[4]);
        ++compared;
    });
    EXPECT_LT(worst_tm, 0.011);
    EXPECT_EQ(std::string(bands.begin(), bands.end()), "NPQRSTUVW");
    EXPECT_EQ(std::string(columns.begin(), columns.end()), "ABCDEFGHJKLMNPQRSTUVWXYZ");
    EXPECT_EQ(std::string(rows_odd.begin(), rows_odd.end()), "ABCDEFGHJKLMNPQRSTUV");
    EXPECT_EQ(std::string(rows_even.begin(), rows_even.end()), "ABCDEFGHJKLMNPQRSTUV");
    RecordProperty("compared", compared);
}

// The equator row and the columns at the zone's edges, by name.
TEST_F(EncodeMgrs, EquatorRowAndOuterColumns) {
    const struct {
        double lon, lat;  // deg
        const char* prefix;
        const char* why;
    } cases[] = {
        {0.0, 0.0, "31NAA", "zone 31's south-west corner: column A, row A of the odd zones"},
        {6.0, 0.0, "32NJF", "zone 32 at its west edge: column J, row F of the even zones"},
        {17.9999, 0.0, "33NZA", "zone 33 at its east edge on the equator: column Z"},
        {11.9999, 20.0, "32QRH", "zone 32, 20 deg N (row 22), east edge: column R"},
        {5.9999, 10.0, "31PHM", "zone 31, 10 deg N (row 11), east edge: column H"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MGRS(rad(c.lon), rad(c.lat)).substr(0, 5), c.prefix) << c.why;
}

TEST_F(EncodeMgrs, EncodeThenDecodeLandsInTheSquare) {
    for_each_grid_point([&](double lon_d, double lat_d) {
        const double lon = rad(lon_d), lat = rad(lat_d);
        const std::string ref = MGRS(lon, lat);
        double lon_c = 0, lat_c = 0;
        ASSERT_TRUE(DECODE_MGRS(ref, lon_c, lat_c)) << ref;
        const int zone = zone_of(ref);
        const Plane corner = utm(zone, lon_c, lat_c);
        const Plane point = utm(zone, lon, lat);
        // The corner is the point's easting and northing rounded to 10 m.
        EXPECT_NEAR(corner.E, 10 * std::round(corner.E / 10), 0.01) << ref;
        EXPECT_NEAR(corner.N, 10 * std::round(corner.N / 10), 0.01) << ref;
        EXPECT_LE(std::fabs(point.E - corner.E), 5.01) << ref;
        EXPECT_LE(std::fabs(point.N - corner.N), 5.01) << ref;
        // Away from the edges of bands and zones the corner encodes to the same reference.
        if (std::fabs(lat_d - 8.0 * std::round(lat_d / 8.0)) > 0.001 &&
            std::fabs(lon_d - 6.0 * std::round(lon_d / 6.0)) > 0.001) {
            EXPECT_EQ(MGRS(lon_c, lat_c), ref) << lon_d << " " << lat_d;
        }
    });
}

}  // namespace
}  // namespace griv::test
