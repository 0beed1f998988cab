// Geoid models for the geoid tests, written at test time: a GTX file of a
// smooth undulation over central Italy (its bytes written here), the same
// nodes as GeoTIFF (GDAL's gdal_translate), ISG and ESRI ASCII text; and
// PROJ's cct on a vertical grid, the oracle.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.hpp"

namespace geoids {

namespace fs = std::filesystem;

// The synthetic model: nodes every 0.1 degree over 41..44 N, 10..14 E.
inline constexpr double SOUTH = 41.0, WEST = 10.0, STEP = 0.1;
inline constexpr int ROWS = 31, COLS = 41;
// The node without a value (GTX's -88.8888): row 20, column 30, at 43 N, 13 E.
inline constexpr int HOLE_ROW = 20, HOLE_COL = 30;

// The undulation at a node (m): 37 to 53 m with metres of relief a degree,
// as the geoid over the peninsula; as float, as the files keep it.
inline float node_value(int row, int col) {
    const double lat = SOUTH + STEP * row, lon = WEST + STEP * col;
    return static_cast<float>(45.0 + 4.0 * std::sin(1.7 * lat) * std::cos(1.3 * lon) +
                              0.8 * (lon - 12.0) - 0.5 * (lat - 42.5));
}

inline void put_be(std::string& s, const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(b[n - 1 - i]));
}

// The GTX bytes: header, then the rows south to north.
inline std::string gtx_bytes(bool hole) {
    std::string s;
    const double head[4] = {SOUTH, WEST, STEP, STEP};
    for (double d : head) put_be(s, &d, 8);
    const std::int32_t rows = ROWS, cols = COLS;
    put_be(s, &rows, 4);
    put_be(s, &cols, 4);
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            float v = hole && r == HOLE_ROW && c == HOLE_COL ? -88.8888f : node_value(r, c);
            put_be(s, &v, 4);
        }
    return s;
}

inline std::string value_text(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}

// ESRI ASCII: cell centres on the nodes (xllcorner half a step west); with
// `hole`, the node HOLE_ROW, HOLE_COL has NODATA_value.
inline std::string esri_text(bool hole = false) {
    std::ostringstream s;
    s.precision(12);
    s << "ncols " << COLS << "\nnrows " << ROWS << "\nxllcorner " << WEST - STEP / 2
      << "\nyllcorner " << SOUTH - STEP / 2 << "\ncellsize " << STEP << "\nNODATA_value -9999\n";
    for (int r = ROWS - 1; r >= 0; --r) {
        for (int c = 0; c < COLS; ++c)
            s << (c ? " " : "")
              << (hole && r == HOLE_ROW && c == HOLE_COL ? std::string("-9999")
                                                         : value_text(node_value(r, c)));
        s << "\n";
    }
    return s.str();
}

// ISG 2.0, nodes on the bounds.
inline std::string isg_text() {
    std::ostringstream s;
    s.precision(12);
    s << "comment line\nbegin_of_head ================================================\n"
      << "model name     : SYNTH\nmodel type     : gravimetric\ndata type      : geoid\n"
      << "data units     : meters\ndata format    : grid\ndata ordering  : N-to-S, W-to-E\n"
      << "ref ellipsoid  : GRS80\nref frame      : ETRF2000\nheight datum   : \n"
      << "tide system    : tide free\ncoord type     : geodetic\ncoord units    : deg\n"
      << "map projection : \nEPSG code      : \n"
      << "lat min        : " << SOUTH << "\nlat max        : " << SOUTH + STEP * (ROWS - 1)
      << "\nlon min        : " << WEST << "\nlon max        : " << WEST + STEP * (COLS - 1)
      << "\ndelta lat      : " << STEP << "\ndelta lon      : " << STEP
      << "\nnrows          : " << ROWS << "\nncols          : " << COLS
      << "\nnodata         : -9999.0000\ncreation date  : 03/01/2027\nISG format     : 2.0\n"
      << "end_of_head ==================================================\n";
    for (int r = ROWS - 1; r >= 0; --r) {
        for (int c = 0; c < COLS; ++c) s << (c ? " " : "") << value_text(node_value(r, c));
        s << "\n";
    }
    return s.str();
}

// The models in `dir`: synth.gtx (with the hole), smooth.gtx (without),
// synth.tif (smooth.gtx by gdal_translate; absent without GDAL's tools),
// synth.asc and synth.isg (the smooth nodes).
inline bool write_models(const fs::path& dir) {
    griv_test::spit(dir / "synth.gtx", gtx_bytes(true));
    griv_test::spit(dir / "smooth.gtx", gtx_bytes(false));
    griv_test::spit(dir / "synth.asc", esri_text());
    griv_test::spit(dir / "synth.isg", isg_text());
    int status = 0;
    griv_test::command_output("GDAL_PAM_ENABLED=NO gdal_translate -q -of GTiff '" +
                                  (dir / "smooth.gtx").string() + "' '" +
                                  (dir / "synth.tif").string() + "' 2>&1",
                              &status);
    return status == 0 && fs::exists(dir / "synth.tif");
}

struct LatLonH {
    double lat, lon, h;
};

// cct -d 6 +proj=vgridshift on the points: forward (h - N, default
// multiplier), inverse (h + N), or with +multiplier=1 and h 0 (N itself).
// nullopt where cct refused a point.
enum class Vgrid { Forward, Inverse, Undulation };
inline std::vector<std::optional<double>> cct(const fs::path& grid,
                                              const std::vector<LatLonH>& pts, Vgrid how,
                                              int digits = 6) {
    griv_test::TempDir dir;
    std::ostringstream in;
    in.precision(17);
    for (const LatLonH& p : pts)
        in << p.lon << ' ' << p.lat << ' ' << (how == Vgrid::Undulation ? 0.0 : p.h) << " 0\n";
    griv_test::spit(dir.path / "in.txt", in.str());
    int status = 0;
    const std::string out = griv_test::command_output(
        "cct -d " + std::to_string(digits) + " " + (how == Vgrid::Inverse ? "-I " : "") +
            "+proj=vgridshift +grids='" + grid.string() + "'" +
            (how == Vgrid::Undulation ? " +multiplier=1" : "") + " '" +
            (dir.path / "in.txt").string() + "' 2>&1",
        &status);
    std::vector<std::optional<double>> rows;
    std::istringstream s(out);
    for (std::string line; std::getline(s, line);) {
        if (line.rfind("# Record", 0) == 0) {
            rows.emplace_back();
            continue;
        }
        std::istringstream l(line);
        double lon = 0, lat = 0, z = 0;
        if (l >> lon >> lat >> z) rows.push_back(std::isfinite(z) && z < 1e30 ? std::optional(z) : std::nullopt);
    }
    EXPECT_EQ(rows.size(), pts.size()) << out;
    return rows;
}

// Points over the synthetic model: on nodes, mid-cell, by the edges.
inline const std::vector<LatLonH> INSIDE = {
    {42.0, 12.0, 100.0},   {41.73, 12.11, 0.0},     {41.0001, 10.0001, 250.5},
    {44.0, 14.0, -10.0},   {43.3175, 11.3323, 350.0}, {41.9028, 12.4964, 45.2},
    {42.4321, 12.777, 1200.0}, {43.95, 10.05, 812.3}, {41.05, 13.97, 3.0},
    {42.555, 10.123, 57.75},
};

}  // namespace geoids
