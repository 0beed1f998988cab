// NTv2 grids made at test time with GDAL's command-line tools, and PROJ's
// cct run on them: the independent maker and the oracle of the grid tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.hpp"

namespace grids {

namespace fs = std::filesystem;

// Runs a shell command, failing the test when it fails.
inline void sh(const std::string& cmd) {
    int status = 0;
    // No .aux.xml files beside the grids: GDAL keeps the metadata in the grid.
    const std::string out = griv_test::command_output("GDAL_PAM_ENABLED=NO " + cmd + " 2>&1", &status);
    ASSERT_EQ(status, 0) << cmd << "\n" << out;
}

// A grid of constant shifts over 11..13 E, 41..43 N (nodes every 0.5
// degree): latitude +1", longitude 2" west.
inline fs::path constant_grid(const fs::path& dir, const std::string& name,
                              const std::string& system_f = "MM1940",
                              const std::string& system_t = "ETRF2000") {
    const fs::path tif = dir / (name + ".tif"), gsb = dir / name;
    sh("gdal_create -q -of GTiff -outsize 5 5 -bands 4 -ot Float32 -a_srs EPSG:4326 "
       "-a_ullr 10.75 43.25 13.25 40.75 -burn 1.0 -burn 2.0 -burn 0.01 -burn 0.02 '" +
       tif.string() + "'");
    sh("gdal_translate -q -of NTv2 -mo 'SYSTEM_F=" + system_f + "' -mo 'SYSTEM_T=" + system_t +
       "' -mo MAJOR_F=6378388.0 -mo MINOR_F=6356911.946 '" + tif.string() + "' '" + gsb.string() +
       "'");
    return gsb;
}

// An ESRI ASCII grid of f(lon, lat) at the cell centres.
template <class F>
void ascii_grid(const fs::path& p, int cols, int rows, double west, double south, double cell,
                F f) {
    std::ofstream o(p);
    o.precision(10);
    o << "ncols " << cols << "\nnrows " << rows << "\nxllcorner " << west << "\nyllcorner "
      << south << "\ncellsize " << cell << "\n";
    for (int r = 0; r < rows; ++r) {
        const double lat = south + cell * (rows - r - 0.5);
        for (int c = 0; c < cols; ++c) o << f(west + cell * (c + 0.5), lat) << ' ';
        o << '\n';
    }
}

// A grid of shifts that vary from node to node (so that interpolation shows)
// over 10.75..13.25 E, 40.75..42.75 N; with `subgrid`, a finer grid of its own
// shifts (latitude +5", longitude 6" west) about 12 E, 42 N as its child.
inline fs::path varying_grid(const fs::path& dir, const std::string& name,
                             const std::string& system_f, const std::string& system_t,
                             bool subgrid = false) {
    const std::string base = (dir / name).string();
    ascii_grid(base + "_1.asc", 6, 5, 10.5, 40.5, 0.5, [](double x, double y) {
        return 1.0 + 0.3 * x - 0.2 * y + 0.1 * std::sin(3 * x * y);
    });
    ascii_grid(base + "_2.asc", 6, 5, 10.5, 40.5, 0.5, [](double x, double y) {
        return 2.0 - 0.1 * x + 0.25 * y + 0.1 * std::cos(2 * x + y);
    });
    ascii_grid(base + "_3.asc", 6, 5, 10.5, 40.5, 0.5, [](double, double) { return 0.01; });
    ascii_grid(base + "_4.asc", 6, 5, 10.5, 40.5, 0.5, [](double, double) { return 0.02; });
    sh("gdalbuildvrt -q -separate -a_srs EPSG:4326 '" + base + ".vrt' '" + base + "_1.asc' '" +
       base + "_2.asc' '" + base + "_3.asc' '" + base + "_4.asc'");
    const fs::path gsb = dir / name;
    sh("gdal_translate -q -of NTv2 -mo 'SYSTEM_F=" + system_f + "' -mo 'SYSTEM_T=" + system_t +
       "' -mo SUB_NAME=OUTER '" + base + ".vrt' '" + gsb.string() + "'");
    if (subgrid) {
        sh("gdal_create -q -of GTiff -outsize 5 5 -bands 4 -ot Float32 -a_srs EPSG:4326 "
           "-a_ullr 11.875 42.125 12.125 41.875 -burn 5.0 -burn 6.0 -burn 0 -burn 0 '" +
           base + "_inner.tif'");
        sh("gdal_translate -q -of NTv2 -co APPEND_SUBDATASET=YES -mo SUB_NAME=INNER "
           "-mo PARENT=OUTER '" + base + "_inner.tif' '" + gsb.string() + "'");
    }
    return gsb;
}

// Latitude, longitude (degrees) of a point; nullopt where cct refused it.
struct LatLon {
    double lat, lon;
};

// PROJ's cct on the grid, forward or inverse, for points given as lat, lon.
inline std::vector<std::optional<LatLon>> cct(const fs::path& grid, const std::vector<LatLon>& pts,
                                              bool inverse) {
    griv_test::TempDir dir;
    std::ostringstream in;
    in.precision(17);
    for (const LatLon& p : pts) in << p.lon << ' ' << p.lat << " 0 0\n";
    griv_test::spit(dir.path / "in.txt", in.str());
    int status = 0;
    const std::string out = griv_test::command_output(
        std::string("cct -d 12 ") + (inverse ? "-I " : "") + "+proj=hgridshift +grids='" +
            grid.string() + "' '" + (dir.path / "in.txt").string() + "' 2>&1",
        &status);
    std::vector<std::optional<LatLon>> rows;
    std::istringstream s(out);
    for (std::string line; std::getline(s, line);) {
        if (line.rfind("# Record", 0) == 0) {
            rows.emplace_back();
            continue;
        }
        std::istringstream l(line);
        double lon = 0, lat = 0;
        if (l >> lon >> lat) rows.push_back(LatLon{lat, lon});
    }
    EXPECT_EQ(rows.size(), pts.size()) << out;
    return rows;
}

}  // namespace grids
