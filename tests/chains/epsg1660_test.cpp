// Roma 1940 -> WGS84 against the official Helmert transformation for Monte
// Mario, EPSG:1660 (Monte Mario to WGS 84 (4), stated accuracy 4 m), as the
// installed PROJ defines it (`projinfo -k operation EPSG:1660`, run through
// `cct`). Points: a 0.2-degree grid inside a rough outline of the Italian
// mainland (no Sicily, no Sardinia), height 0. The chain's fixed parameter set
// and EPSG's differ by a few metres; the bounds held are:
//   median <= 4.0 m, 95th percentile <= 6.5 m, maximum <= 9.0 m
// (measured on this grid of 745 points: median 3.34 m, 95% 5.88 m, maximum
// 7.26 m).
#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chains/convert.hpp"
#include "geodesy/angles.hpp"
#include "test_files.hpp"

namespace griv {
namespace {

// Rome prime meridian of EPSG (8906): 12 deg 27' 08.4" east of Greenwich.
const double ROME_PM = 12.0 + 27.0 / 60.0 + 8.4 / 3600.0;
const double DEG = std::atan(1.0) / 45.0;

// Mainland Italy, longitude and latitude (degrees), clockwise from Ventimiglia.
const double OUTLINE[][2] = {
    {7.53, 43.78},  {8.20, 43.90},  {8.90, 44.40},  {9.80, 44.08},  {10.30, 43.50}, {10.52, 42.95},
    {11.15, 42.42}, {11.80, 42.05}, {12.60, 41.45}, {13.55, 41.22}, {14.25, 40.80}, {14.85, 40.62},
    {15.30, 40.03}, {15.75, 39.80}, {16.05, 38.80}, {15.65, 38.05}, {16.05, 37.93}, {16.55, 38.40},
    {17.15, 39.00}, {16.55, 39.70}, {17.20, 40.45}, {17.95, 40.10}, {18.40, 39.80}, {18.50, 40.15},
    {17.95, 40.65}, {16.90, 41.13}, {15.90, 41.60}, {16.15, 41.90}, {15.00, 42.00}, {14.20, 42.47},
    {13.50, 43.60}, {12.57, 44.06}, {12.40, 45.00}, {12.35, 45.43}, {13.75, 45.65}, {13.60, 46.40},
    {12.40, 46.65}, {10.50, 46.85}, {9.00, 46.40},  {8.40, 46.30},  {7.00, 45.90},  {6.65, 45.10},
    {7.00, 44.20},
};

bool onMainland(double lon, double lat) {
    bool inside = false;
    const std::size_t n = std::size(OUTLINE);
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = OUTLINE[i][0], yi = OUTLINE[i][1], xj = OUTLINE[j][0], yj = OUTLINE[j][1];
        if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

std::string run(const std::string& cmd) { return griv_test::command_output(cmd); }

double sexagesimal(double deg) {
    const double s = std::fabs(deg) * 3600.0;
    const double D = std::floor(s / 3600.0), M = std::floor((s - D * 3600.0) / 60.0);
    return (deg < 0 ? -1.0 : 1.0) * (D * 10000.0 + M * 100.0 + (s - D * 3600.0 - M * 60.0));
}

TEST(Epsg1660, RomaToWgs84WithinAFewMetresOverTheMainland) {
    std::string pipeline = run("projinfo -k operation EPSG:1660 -o PROJ -q 2>/dev/null");
    for (char& c : pipeline)
        if (c == '\n') c = ' ';
    if (pipeline.find("+proj=pipeline") == std::string::npos)
        GTEST_SKIP() << "PROJ (projinfo, cct) not available";

    struct Pt {
        double lat, lonGreenwich;
    };
    std::vector<Pt> pts;
    for (double lat = 37.9; lat <= 47.0; lat += 0.2)
        for (double lon = 6.6; lon <= 18.6; lon += 0.2)
            if (onMainland(lon, lat)) pts.push_back({lat, lon});
    ASSERT_GT(pts.size(), 300u);

    const std::string in = "/tmp/griv_epsg1660_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream f(in);
        f.precision(12);
        for (const Pt& p : pts) f << p.lat << ' ' << p.lonGreenwich << " 0 0\n";
    }
    std::istringstream out(run("cct -d 10 " + pipeline + " < " + in));
    std::remove(in.c_str());

    std::vector<double> d;
    for (const Pt& p : pts) {
        double latW = 0, lonW = 0, h = 0, t = 0;
        ASSERT_TRUE(out >> latW >> lonW >> h >> t) << "cct output ended early";
        // the same Monte Mario position typed as Roma 1940 geographic (letter A)
        const PointResult r = CONVERT_POINT('A', "epsg", sexagesimal(p.lat),
                                            sexagesimal(p.lonGreenwich - ROME_PM), 0.0);
        double s12 = 0;
        GeographicLib::Geodesic::WGS84().Inverse(latW, lonW,
                                                 r.at[griv::SYSTEM_INDEX("wgs84")].v[1] / DEG,
                                                 r.at[griv::SYSTEM_INDEX("wgs84")].v[0] / DEG, s12);
        d.push_back(s12);
    }
    std::sort(d.begin(), d.end());
    const double median = d[d.size() / 2];
    const double p95 = d[static_cast<std::size_t>(0.95 * (d.size() - 1))];
    const double worst = d.back();
    std::printf("EPSG:1660, %zu mainland points: median %.2f m, 95%% %.2f m, max %.2f m\n",
                d.size(), median, p95, worst);
    EXPECT_LE(median, 4.0);
    EXPECT_LE(p95, 6.5);
    EXPECT_LE(worst, 9.0);
}

}  // namespace
}  // namespace griv
