/*
 * Gives the height of a geoid model above its ellipsoid at a point, and converts between
 * ellipsoidal and orthometric heights with it. The constructor chooses a reader by the file name's
 * ending: ESRI ASCII, ISG and fully valued GTX grids are held in memory and interpolated here,
 * while GeoTIFF and the remaining GTX grids are left to PROJ. Heights are worked out on the
 * model's own datum, so points are first converted to its geographic system. After construction
 * State holds either the grid in memory or a PROJ transformation; only the latter needs the lock.
 */
#include "griv/geoid.hpp"

#include <proj.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "gridshift/proj_file.hpp"

namespace griv {
namespace {

namespace fs = std::filesystem;

constexpr double DEG = 3.14159265358979323846 / 180.0;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The datums a model may be on: those whose longitudes count from Greenwich.
constexpr std::array<std::string_view, 5> FRAMES = {"roma40", "ed50", "wgs84", "rdn2008",
                                                    "etrs89"};

// Lowers ASCII letters alone, independent of the locale, and leaves other bytes such as those of
// UTF-8 text as they are.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Returns a view of a literal in FRAMES, never of the argument, because State keeps it. The datum
// keys match in any case of letters; other names go to the catalogue and count by the datum they
// are on.
std::string_view frame_given(std::string_view name, const std::string& path) {
    const std::string n = lower(name);
    for (std::string_view f : FRAMES)
        if (n == f) return f;
    if (const auto id = find_system(name)) {
        const std::string_view d = info(*id).datum;
        for (std::string_view f : FRAMES)
            if (f == d) return f;
        throw GeoidFrameError("griv: --geoid " + path + ": " + std::string(name) +
                              " is on datum " + std::string(d) +
                              ", which no geoid model is on (roma40, ed50, wgs84, rdn2008, "
                              "etrs89)");
    }
    throw GeoidFrameError("griv: --geoid " + path + ": unknown datum or system \"" +
                          std::string(name) + "\" (roma40, ed50, wgs84, rdn2008, etrs89)");
}

// A grid in memory: values[row * cols + col], row 0 the southernmost, NaN
// where a node has none.
struct TextGrid {
    // south and west are the position of the first node itself, not of a cell's corner; the
    // readers adjust for files that give corners. All four are in degrees.
    double south = 0, west = 0, dlat = 0, dlon = 0;
    int rows = 0, cols = 0;
    std::vector<double> values;

    // Bilinear between the four nodes about the point, as PROJ's vgridshift
    // weighs them; nullopt outside or next to a node without a value. A grid
    // whose columns go round the world (EGM96's 1440 of 15') takes every
    // longitude, its last column next to its first, as PROJ takes it.
    std::optional<double> at(double lat, double lon) const {
        // Position in units of nodes: with south 40 and dlat 0.25, latitude 40.6 gives y = 2.4,
        // between rows 2 and 3.
        const double y = (lat - south) / dlat;
        double x = (lon - west) / dlon;
        const bool round = cols * dlon >= 360.0 - 1e-9;
        if (round) {
            // The number of columns in a full turn. On a 15' grid it is 1440, so a point one step
            // west of the first column, x = -1, becomes 1439. One turn is added or removed, not
            // several.
            const double turn = 360.0 / dlon;
            if (x < 0) x += turn;
            if (x >= turn) x -= turn;
        }
        constexpr double EDGE = 1e-9;  // a point on the last node is inside
        // Written as a negated condition so that a NaN in x or y also counts as outside. Columns
        // are not tested on a grid that goes round the world.
        if (!(y >= -EDGE && y <= rows - 1 + EDGE &&
              (round || (x >= -EDGE && x <= cols - 1 + EDGE))))
            return std::nullopt;
        // The lower row stops at rows - 2, so a point on the northern edge uses the last cell:
        // with 5 rows and y = 4, iy is 3 and fy is 1. A grid of one row keeps iy at 0.
        int iy = std::clamp(static_cast<int>(std::floor(y)), 0, std::max(rows - 2, 0));
        // Going round the world, the last column may be the western side of a cell; its eastern
        // neighbour is then column 0, through the modulo below.
        int ix = std::clamp(static_cast<int>(std::floor(x)), 0,
                            round ? cols - 1 : std::max(cols - 2, 0));
        // The clamp takes off the overshoot of up to 1e-9 that the edge test lets in. With a
        // single row or column there is nothing to interpolate, and the fraction is zero.
        const double fy = rows > 1 ? std::clamp(y - iy, 0.0, 1.0) : 0.0;
        const double fx = cols > 1 ? std::clamp(x - ix, 0.0, 1.0) : 0.0;
        const int iy1 = std::min(iy + 1, rows - 1),
                  ix1 = round ? (ix + 1) % cols : std::min(ix + 1, cols - 1);
        const auto v = [&](int r, int c) {
            return values[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                          static_cast<std::size_t>(c)];
        };
        const double v00 = v(iy, ix), v01 = v(iy, ix1), v10 = v(iy1, ix), v11 = v(iy1, ix1);
        // One missing corner makes the whole cell void, even where its weight would be zero, so a
        // point exactly on a good node can still have no value.
        if (std::isnan(v00) || std::isnan(v01) || std::isnan(v10) || std::isnan(v11))
            return std::nullopt;
        // The weights sum to 1. With fx = 0.25 and fy = 0.5 they are 0.375, 0.125, 0.375 and
        // 0.125.
        const double m00 = (1 - fx) * (1 - fy), m01 = fx * (1 - fy), m10 = (1 - fx) * fy,
                     m11 = fx * fy;
        return m00 * v00 + m01 * v01 + m10 * v10 + m11 * v11;
    }
};

// Marked noreturn so that functions and lambdas may end in a call to it without a return value.
[[noreturn]] void damaged(const std::string& path, const std::string& why) {
    throw GeoidFileError(path + ": damaged geoid model: " + why);
}

// Takes the whole text or nothing: anything left after the number makes it fail, as do infinities
// and NaN. from_chars reads '.' whatever the locale, but it refuses a leading plus sign and
// blanks, which are therefore removed first. The '\r' comes from files with Windows line ends.
bool number_of(std::string_view s, double& v) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// An angle of an ISG header: decimal degrees, or ddd°mm'ss" text.
bool angle_of(std::string_view s, double& v) {
    // Plain decimal degrees are tried first. Otherwise digits gather in cur until a unit mark
    // closes them, giving up to three parts: 45°30'36" becomes 45 + 30/60 + 36/3600 = 45.51.
    if (number_of(s, v)) return true;
    double part[3] = {0, 0, 0};
    int k = 0;
    std::string cur;
    bool negative = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if ((c >= '0' && c <= '9') || c == '.') {
            cur += c;
        } else if (c == '-' && cur.empty() && k == 0) {
            // The sign is remembered apart and applied to the sum at the end, so that -0°30' gives
            // -0.5; a sign on the zero degrees would be lost, and one on the degrees alone would
            // add the minutes the wrong way.
            negative = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            continue;
        } else {  // a unit: '°' (two bytes), '\'', '"', or any mark
            // The second byte of '°' finds cur already empty and is ignored, as is any repeated
            // mark. A fourth part is refused.
            if (!cur.empty()) {
                if (k == 3 || !number_of(cur, part[k])) return false;
                ++k;
                cur.clear();
            }
        }
    }
    // Closes a last part that has no mark after it, as in 45°30, which gives 45.5.
    if (!cur.empty()) {
        if (k == 3 || !number_of(cur, part[k])) return false;
        ++k;
    }
    if (k == 0) return false;
    v = part[0] + part[1] / 60 + part[2] / 3600;
    if (negative) v = -v;
    return true;
}

// The values after a header, `count` of them, row by row; `nodata` (if any)
// becomes NaN. The rows come north to south: stored south to north.
void read_values(std::istream& in, const std::string& path, int rows, int cols,
                 std::optional<double> nodata, TextGrid& g) {
    // Starts as NaN throughout, so skipping a nodata value below is enough to mark its node as
    // missing.
    g.values.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), NaN);
    std::string token;
    for (int r = 0; r < rows; ++r) {
        // Turns the row order round: with 3 rows, the first row of the file (r = 0) starts at 2 *
        // cols and the last at 0, which makes row 0 the southernmost.
        const std::size_t base =
            static_cast<std::size_t>(rows - 1 - r) * static_cast<std::size_t>(cols);
        for (int c = 0; c < cols; ++c) {
            // Values are separated by any white space and line breaks carry no meaning, so a row
            // may be wrapped over several lines.
            if (!(in >> token))
                damaged(path, "it ends after " + std::to_string(r * cols + c) +
                                  " values; its header says " + std::to_string(rows) + " rows of " +
                                  std::to_string(cols));
            double v = 0;
            if (!number_of(token, v))
                damaged(path, "\"" + token + "\" is not a number (value " +
                                  std::to_string(r * cols + c + 1) + ")");
            // An exact comparison is enough here, because the marker and the value are both parsed
            // by number_of: -9999 and -9999.0 give the same double.
            if (nodata && v == *nodata) continue;
            g.values[base + static_cast<std::size_t>(c)] = v;
        }
    }
    // Anything left over means that the counts in the header are wrong, and then the values read
    // so far would be at the wrong nodes.
    if (in >> token)
        damaged(path, "more values than its header's " + std::to_string(rows) + " rows of " +
                          std::to_string(cols) + " (\"" + token + "\")");
}

// Checks the counts while they are still doubles, before the callers cast them to int: fractions,
// NaN and numbers beyond 1e6 are stopped here, since an out-of-range cast would be undefined.
void check_size(const std::string& path, double rows, double cols) {
    if (!(rows >= 1 && cols >= 1 && rows * cols >= 4 && rows <= 1e6 && cols <= 1e6 &&
          rows == std::floor(rows) && cols == std::floor(cols)))
        damaged(path, "its header gives " + std::to_string(rows) + " rows and " +
                          std::to_string(cols) + " columns (at least 2 by 2 nodes)");
}

TextGrid read_esri_ascii(std::istream& in, const std::string& path) {
    std::optional<double> ncols, nrows, x, y, cell, nodata;
    bool x_center = false, y_center = false;
    // The header: key value lines until the first that starts with a number.
    std::streampos data_start = in.tellg();
    std::string line;
    // Each accepted header line moves data_start past itself. The line that ends the loop has been
    // consumed by then, so the reader goes back to data_start to read it again as values.
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string key, value;
        if (!(l >> key)) {
            data_start = in.tellg();
            continue;
        }
        double probe = 0;
        // A first word that is a number starts the data, since no key of the header is one.
        if (number_of(key, probe)) break;
        const std::string k = lower(key);
        static constexpr std::string_view KEYS[] = {"ncols",     "nrows",     "xllcorner",
                                                    "xllcenter", "yllcorner", "yllcenter",
                                                    "cellsize",  "nodata_value"};
        // Refusing an unknown key also keeps the chain below sound: its last branch takes whatever
        // is left as nodata_value, so a key added to KEYS needs a branch of its own.
        if (std::find(std::begin(KEYS), std::end(KEYS), k) == std::end(KEYS))
            damaged(path, "unknown header key \"" + key + "\"");
        if (!(l >> value)) damaged(path, "header line \"" + line + "\" has no value");
        double v = 0;
        if (!number_of(value, v)) damaged(path, "header value \"" + value + "\" is not a number");
        if (k == "ncols") ncols = v;
        else if (k == "nrows") nrows = v;
        else if (k == "xllcorner") x = v;
        else if (k == "xllcenter") x = v, x_center = true;
        else if (k == "yllcorner") y = v;
        else if (k == "yllcenter") y = v, y_center = true;
        else if (k == "cellsize") cell = v;
        else nodata = v;
        data_start = in.tellg();
    }
    if (!ncols || !nrows || !x || !y || !cell)
        damaged(path, "its ESRI ASCII header lacks one of ncols, nrows, xllcorner, yllcorner, "
                      "cellsize");
    check_size(path, *nrows, *ncols);
    if (!(*cell > 0)) damaged(path, "cellsize is not positive");
    // Reading a short file may have set the end-of-file and fail flags, with which the values
    // could not be read after the seek.
    in.clear();
    in.seekg(data_start);
    TextGrid g;
    g.rows = static_cast<int>(*nrows);
    g.cols = static_cast<int>(*ncols);
    g.dlat = g.dlon = *cell;
    // A corner is half a cell outside the first node: xllcorner 10 with cellsize 0.5 puts the
    // first column at 10.25. A centre is the node itself.
    g.west = x_center ? *x : *x + *cell / 2;
    g.south = y_center ? *y : *y + *cell / 2;
    read_values(in, path, g.rows, g.cols, nodata, g);
    return g;
}

TextGrid read_isg(std::istream& in, const std::string& path) {
    std::string line;
    bool head = false;
    // Free text may precede the header in an ISG file; it is skipped up to the line that opens the
    // header.
    while (std::getline(in, line))
        if (line.rfind("begin_of_head", 0) == 0) {
            head = true;
            break;
        }
    if (!head) damaged(path, "no \"begin_of_head\" line: not an ISG file");
    std::optional<double> lat_min, lat_max, lon_min, lon_max, dlat, dlon, nrows, ncols, nodata;
    bool ended = false;
    while (std::getline(in, line)) {
        if (line.rfind("end_of_head", 0) == 0) {
            ended = true;
            break;
        }
        // Either separator is accepted, the colon first. A line with neither has no key and is
        // passed over.
        std::size_t sep = line.find(':');
        if (sep == std::string::npos) sep = line.find('=');
        if (sep == std::string::npos) continue;
        std::string key = lower(line.substr(0, sep));
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        while (!key.empty() && key.front() == ' ') key.erase(0, 1);
        const std::string value = line.substr(sep + 1);
        // Points at the variable that the key fills, and stays null for keys that need no number.
        // Those are skipped after the chain, so unknown keys are harmless here, unlike in the ESRI
        // header.
        std::optional<double>* slot = nullptr;
        bool angle = false;
        if (key == "lat min") slot = &lat_min, angle = true;
        else if (key == "lat max") slot = &lat_max, angle = true;
        else if (key == "lon min") slot = &lon_min, angle = true;
        else if (key == "lon max") slot = &lon_max, angle = true;
        else if (key == "delta lat") slot = &dlat, angle = true;
        else if (key == "delta lon") slot = &dlon, angle = true;
        else if (key == "nrows") slot = &nrows;
        else if (key == "ncols") slot = &ncols;
        else if (key == "nodata") slot = &nodata;
        else if (key == "data ordering") {
            // An empty value is accepted as the usual order; a stated one must say N-to-S, because
            // read_values relies on the rows coming from the north.
            const std::string o = lower(value);
            if (o.find("n-to-s") == std::string::npos && o.find_first_not_of(" \t\r") != std::string::npos)
                damaged(path, "data ordering \"" + value + "\": griv reads N-to-S, W-to-E");
        } else if (key == "coord type") {
            const std::string o = lower(value);
            if (o.find("geodetic") == std::string::npos && o.find_first_not_of(" \t\r") != std::string::npos)
                damaged(path, "coord type \"" + value + "\": griv reads geodetic grids");
        } else if (key == "data format") {
            const std::string o = lower(value);
            if (o.find("grid") == std::string::npos && o.find_first_not_of(" \t\r") != std::string::npos)
                damaged(path, "data format \"" + value + "\": griv reads grids");
        }
        if (!slot) continue;
        double v = 0;
        if (!(angle ? angle_of(value, v) : number_of(value, v)))
            damaged(path, "its header's " + key + " \"" + value + "\" is not a number");
        *slot = v;
    }
    // Without the closing line the whole file was taken as header, and there are no values left to
    // read.
    if (!ended) damaged(path, "no \"end_of_head\" line");
    if (!lat_min || !lat_max || !lon_min || !lon_max || !dlat || !dlon || !nrows || !ncols)
        damaged(path, "its ISG header lacks one of lat min, lat max, lon min, lon max, delta "
                      "lat, delta lon, nrows, ncols");
    check_size(path, *nrows, *ncols);
    if (!(*dlat > 0 && *dlon > 0)) damaged(path, "delta lat and delta lon must be positive");
    // Nodes on the bounds (n - 1 steps between them) or at the cells' centres
    // (n steps: half a step inside), as the bounds and steps say.
    const auto registration = [&](double lo, double hi, double d, double n, const char* what) {
        // From 40 to 42 in steps of 0.5 there are 4 steps. A count of 5 means nodes on the bounds,
        // so the first is at 40; a count of 4 means cells, whose first centre is at 40.25. Any
        // other count is refused, since guessing would displace the whole model.
        const double steps = (hi - lo) / d;
        if (std::fabs(steps - (n - 1)) < 1e-3) return lo;
        if (std::fabs(steps - n) < 1e-3) return lo + d / 2;
        damaged(path, std::string("its ") + what + " bounds, step and count do not agree");
    };
    TextGrid g;
    g.rows = static_cast<int>(*nrows);
    g.cols = static_cast<int>(*ncols);
    g.dlat = *dlat;
    g.dlon = *dlon;
    g.south = registration(*lat_min, *lat_max, *dlat, *nrows, "latitude");
    g.west = registration(*lon_min, *lon_max, *dlon, *ncols, "longitude");
    read_values(in, path, g.rows, g.cols, nodata, g);
    return g;
}

// A GTX file's header (40 bytes, big-endian: south, west, step of latitude
// and of longitude in degrees, rows, columns) and size, checked.
void check_gtx(const std::string& file, const std::string& path) {
    // Opens `file`, the absolute path, but names `path` in messages, as the user wrote it.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw GeoidFileError("cannot open " + path + ": " + std::strerror(errno));
    unsigned char h[40];
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (in.gcount() != 40) damaged(path, "shorter than a GTX header (40 bytes)");
    const auto dbl = [&](int at) {
        std::uint64_t v = 0;
        // Most significant byte first, by shifts, so the result is the same on any machine.
        for (int i = 0; i < 8; ++i) v = (v << 8) | h[at + i];
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    };
    const auto i32 = [&](int at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | h[at + i];
        return static_cast<std::int32_t>(v);
    };
    const double south = dbl(0), west = dbl(8), dlat = dbl(16), dlon = dbl(24);
    const std::int32_t rows = i32(32), cols = i32(36);
    // The thousandth of a degree allows for rounding in grids that reach the poles. The
    // comparisons are negated as a whole, so a NaN step or origin fails too.
    if (!(std::isfinite(south) && std::isfinite(west) && dlat > 0 && dlon > 0 &&
          std::isfinite(dlat) && std::isfinite(dlon) && south >= -90.001 &&
          south + dlat * (rows - 1) <= 90.001))
        damaged(path, "its GTX header's origin or steps are not a latitude-longitude grid");
    // Also stops negative counts, which would become huge when cast to unsigned for the size
    // below.
    if (rows < 2 || cols < 2)
        damaged(path, "its GTX header gives " + std::to_string(rows) + " rows and " +
                          std::to_string(cols) + " columns");
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    const std::uintmax_t want =
        40 + 4 * static_cast<std::uintmax_t>(rows) * static_cast<std::uintmax_t>(cols);
    // A grid of 3 rows by 4 columns must be 40 + 4 * 12 = 88 bytes long. If the size cannot be
    // had, this comparison is skipped.
    if (!ec && size != want)
        damaged(path, std::to_string(size) + " bytes, where its header's " +
                          std::to_string(rows) + " rows of " + std::to_string(cols) +
                          " values take " + std::to_string(want) +
                          (size < want ? " (truncated)" : ""));
}

// A GTX grid's values read whole into memory (big-endian: the header's
// south, west, steps in degrees, rows and columns; then float32 values row by
// row from the south), for the interpolation PROJ's vgridshift makes, without
// its file reads a point. Null where the grid has a value PROJ takes as none
// (-88.8888, or beyond 1000 m), whose nodes PROJ weighs in part: such a grid
// stays PROJ's. `file` passed check_gtx.
std::optional<TextGrid> read_gtx(const std::string& file) {
    // Failures here give nullopt instead of an error: the caller then hands the file to PROJ,
    // which reports what it cannot read.
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || !in) return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size)) return std::nullopt;
    if (bytes.size() < 40) return std::nullopt;
    const auto word = [&](std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
        return v;
    };
    const auto dbl = [&](std::size_t at) {
        const std::uint64_t v = word(at, 8);
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    };
    TextGrid g;
    g.south = dbl(0), g.west = dbl(8), g.dlat = dbl(16), g.dlon = dbl(24);
    g.rows = static_cast<std::int32_t>(word(32, 4)), g.cols = static_cast<std::int32_t>(word(36, 4));
    const std::size_t n = static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.cols);
    // Repeats the size test on the bytes really read, because the loop below relies on there being
    // exactly n values after the header.
    if (bytes.size() != 40 + 4 * n) return std::nullopt;
    g.values.resize(n);
    const unsigned char* b = bytes.data() + 40;
    for (std::size_t i = 0; i < n; ++i, b += 4) {
        const std::uint32_t v = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
        float f;
        std::memcpy(&f, &v, sizeof f);
        // The marker is compared as a float, the type stored in the file; as a double, -88.8888
        // would not be equal to it. The negated range test also catches NaN.
        if (f == -88.8888f || !(std::fabs(f) <= 1000.0f)) return std::nullopt;
        g.values[i] = f;
    }
    return g;
}

}  // namespace

// Only "egm96", in any case of letters, is a short name, and a file that really has that name wins
// over it. Other names come back unchanged, whether or not they exist; the Geoid constructor
// reports a missing file.
std::string geoid_path(std::string_view name) {
    const std::string n(name);
    std::error_code ec;
    if (lower(n) != "egm96" || fs::exists(n, ec)) return n;
    std::vector<std::string> dirs;
    // The order matters: the first directory holding the file is used, so the environment goes
    // before the system's directories. Unset and empty variables are passed over.
    for (const char* var : {"PROJ_DATA", "PROJ_LIB"})
        if (const char* v = std::getenv(var); v && *v) dirs.emplace_back(v);
    dirs.emplace_back("/usr/share/proj");
    dirs.emplace_back("/usr/local/share/proj");
    for (const std::string& d : dirs) {
        const fs::path p = fs::path(d) / "egm96_15.gtx";
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    throw GeoidFileError("--geoid egm96: no egm96_15.gtx in $PROJ_DATA, $PROJ_LIB, "
                         "/usr/share/proj or /usr/local/share/proj (Debian: apt-get install "
                         "proj-data)");
}

struct Geoid::State {
    std::string path, absolute;
    std::string_view format;
    std::string_view frame;
    SystemId frame_system{0};
    bool inferred = false;
    // When set, it answers all queries and ctx and pj stay null; otherwise open_proj has filled
    // them.
    std::optional<TextGrid> text;
    gridshift::ProjFile file;  // what PROJ opens
    mutable std::mutex lock;
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;

    // The transformation is destroyed before its context, and `file` after both, as a member
    // outlives the destructor's body.
    ~State() {
        if (pj) proj_destroy(pj);
        if (ctx) proj_context_destroy(ctx);
    }

    void open_proj() {
        file = gridshift::proj_file(absolute);
        ctx = gridshift::context_for(file);
        if (!ctx) throw GeoidFileError(path + ": PROJ has no context to give");
        // PROJ's vgridshift has a default multiplier of -1, which subtracts the grid's value. With
        // 1 and an input height of 0, the forward result is the undulation itself.
        const std::string def = "+proj=vgridshift +multiplier=1 +grids=" + file.name;
        pj = proj_create(ctx, def.c_str());
        if (!pj)
            throw GeoidFileError(path + ": PROJ cannot read it as a vertical grid (" +
                                 proj_context_errno_string(ctx, proj_context_errno(ctx)) + ")");
    }

    std::optional<double> undulation(double lat, double lon) const {
        if (!std::isfinite(lat) || !std::isfinite(lon))
            throw BadField("coordinates must be finite numbers");
        // The grid in memory does not change after construction, so several threads may read it
        // without the lock.
        if (text) return text->at(lat, lon);
        std::lock_guard<std::mutex> hold(lock);
        // Clears an error left by an earlier point, which would otherwise be taken for a failure
        // of this one.
        proj_errno_reset(pj);
        // Longitude goes first and both angles are in radians, unlike this method's own arguments
        // in degrees.
        const PJ_COORD r = proj_trans(pj, PJ_FWD, proj_coord(lon * DEG, lat * DEG, 0, 0));
        if (proj_errno(pj) != 0 || !std::isfinite(r.xyz.z) || r.xyz.z == HUGE_VAL) {
            proj_errno_reset(pj);
            return std::nullopt;
        }
        return r.xyz.z;
    }
};

// The file must exist, whatever its format, and its datum is settled before its contents are read.
// A model in memory ends the constructor early, without PROJ; if a later step throws, state_ frees
// what was made.
Geoid::Geoid(const std::string& path, std::string_view frame) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    std::error_code ec;
    s.absolute = fs::absolute(path, ec).string();
    if (ec || !fs::exists(s.absolute, ec))
        throw GeoidFileError("cannot open " + path + ": " + std::strerror(ENOENT));
    if (fs::is_directory(s.absolute, ec))
        throw GeoidFileError("cannot read " + path + ": is a directory");
    const std::string name = lower(fs::path(path).filename().string());
    if (frame.empty()) {
        // A guess from the file's name alone: "egm" anywhere in it means wgs84, anything else
        // rdn2008. The inferred flag lets the caller tell the user that the datum was not given.
        s.frame = name.find("egm") != std::string::npos ? "wgs84" : "rdn2008";
        s.inferred = true;
    } else {
        s.frame = frame_given(frame, path);
    }
    s.frame_system = *find_system(s.frame);
    // The ending decides the format, and the contents are not probed for it. A name with none of
    // the listed endings is taken as GTX and must pass check_gtx.
    if (ends_with(name, ".asc") || ends_with(name, ".isg") || ends_with(name, ".gri")) {
        std::ifstream in(s.absolute, std::ios::binary);
        if (!in) throw GeoidFileError("cannot open " + path + ": " + std::strerror(errno));
        const bool esri = ends_with(name, ".asc");
        s.format = esri ? "ESRI ASCII" : "ISG";
        s.text = esri ? read_esri_ascii(in, path) : read_isg(in, path);
        if (in.bad()) throw GeoidFileError("cannot read " + path);
        return;
    }
    if (ends_with(name, ".tif") || ends_with(name, ".tiff")) {
        s.format = "GeoTIFF";
    } else {
        s.format = "GTX";
        check_gtx(s.absolute, path);
        // A GTX grid with missing values, or one that cannot be read whole, yields nothing here
        // and goes on to PROJ below.
        if ((s.text = read_gtx(s.absolute))) return;
    }
    s.open_proj();
}

// Defined where State is complete, as unique_ptr needs to delete it. A Geoid that has been moved
// from has no State, and may only be destroyed or assigned to.
Geoid::~Geoid() = default;
Geoid::Geoid(Geoid&&) noexcept = default;
Geoid& Geoid::operator=(Geoid&&) noexcept = default;

const std::string& Geoid::path() const { return state_->path; }
const std::string& Geoid::absolute_path() const { return state_->absolute; }
std::string_view Geoid::format() const { return state_->format; }
std::string_view Geoid::frame_datum() const { return state_->frame; }
SystemId Geoid::frame_system() const { return state_->frame_system; }
bool Geoid::frame_inferred() const { return state_->inferred; }

std::optional<double> Geoid::undulation(double lat, double lon) const {
    return state_->undulation(lat, lon);
}

// The height above the geoid is h - N, both on the model's datum: h = 150 m and N = 48 m give 102
// m. Nullopt means that the model has no value at the point.
std::optional<double> Geoid::orthometric(SystemId system, const Coordinates& p) const {
    // An unknown height is replaced by 0 for the conversion, so that the position can still be
    // looked up. The result is then NaN inside the model and nullopt outside, which keeps the two
    // cases apart.
    const Coordinates g = convert(system, {p.c1, p.c2, std::isnan(p.h) ? 0.0 : p.h},
                                  state_->frame_system);
    const std::optional<double> n = state_->undulation(g.c1, g.c2);
    if (!n) return std::nullopt;
    return std::isnan(p.h) ? p.h : g.h - *n;
}

// The inverse of orthometric: p.h is a height above the geoid, and the result is the ellipsoidal
// height on the datum of `system`, not on the model's.
std::optional<double> Geoid::ellipsoidal(SystemId system, const Coordinates& p) const {
    if (std::isnan(p.h)) {
        // With no height to convert, the call only finds out whether the model covers the point.
        if (!orthometric(system, {p.c1, p.c2, 0.0})) return std::nullopt;
        return p.h;
    }
    // h on the system's datum such that its height above the geoid is p.h.
    // The point's position on its datum once; on the model's datum h - N.
    // On another, the height above the geoid grows with h at a rate within
    // 1e-4 of 1 (the shift's scale, the model's slope times the shift's
    // tilt) and straight to 1e-12 over the 100 m between the two: one pass
    // at h = H, one at the first estimate, and the secant through them.
    const SystemId own = *find_system(info(system).datum);
    const Coordinates g = convert(system, {p.c1, p.c2, 0.0}, own);
    // Here the position does not depend on the height being sought, so one lookup gives the exact
    // answer.
    if (own == state_->frame_system) {
        const std::optional<double> n = state_->undulation(g.c1, g.c2);
        if (!n) return std::nullopt;
        return p.h + *n;
    }
    // The height above the geoid of a trial height h at the fixed position; the two calls below
    // bracket the search with it.
    const auto above = [&](double h) { return orthometric(own, {g.c1, g.c2, h}); };
    const double h0 = p.h;
    const std::optional<double> a = above(h0);
    if (!a) return std::nullopt;
    // Corrects the first trial by its whole error. For H = 100, if h = 100 lies 52 m above the
    // geoid, the second trial is 148.
    const double h1 = h0 + (p.h - *a);
    const std::optional<double> b = above(h1);
    if (!b) return std::nullopt;
    double h = h1;
    // If 148 then gives 100.001, the secant yields 148 - 0.001 * 48 / 48.001, about 147.999. It is
    // skipped when the second trial is already exact, and when both trials gave the same height,
    // which would divide by zero.
    if (*b != p.h && *b != *a) h = h1 + (p.h - *b) * (h1 - h0) / (*b - *a);
    return h;
}

}  // namespace griv
