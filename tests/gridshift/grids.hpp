// NTv2 grids made with GDAL's command-line tools (make_grids.sh, once per
// build), and PROJ's cct run on them: the independent maker and the oracle
// of the grid tests.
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

// A grid tests/gridshift/make_grids.sh made for this build (see there);
// empty when GDAL's tools were missing (the test is then skipped).
inline fs::path grid_file(const char* name) {
    const fs::path p = fs::path(GRIV_TEST_GRIDS) / name;
    return fs::exists(p) ? p : fs::path();
}

#define GRIV_GRID_OR_SKIP(var, name)                                                    \
    const ::grids::fs::path var = ::grids::grid_file(name);                              \
    if (var.empty()) GTEST_SKIP() << "no grid " << (name) << ": gdal-bin is missing"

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
