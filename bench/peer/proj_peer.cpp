// The peer of the batch speed benchmark: the fan-out of one WGS84 point (menu
// letter G) done through PROJ's C API, so that griv's batch throughput can be
// compared with an in-process program doing about the same conversions.
//
// For each WGS84 point (latitude, longitude in decimal degrees, ellipsoidal
// height in metres) it computes
//   - Roma 1940 and ED50 geographic coordinates with heights (EPSG:4265 and
//     EPSG:4230 promoted to 3D; the first operation PROJ ranks for Italy),
//   - the six grids EPSG:3003, 3004 (Gauss-Boaga), 23032, 23033 (UTM ED50),
//     32632, 32633 (UTM WGS84), each with meridian convergence and scale
//     factor from proj_factors on the grid's map projection (the conversion of
//     the projected CRS, instantiated once),
//   - the three Bessel datums (Genova, Roma, Castanea) and, on them, the nine
//     Cassini-Soldner cadastral systems,
// with proj_trans_generic over chunks of a few thousand points, and writes
// one CSV line a point (numbers formatted with std::to_chars).
//
// usage: proj_peer POINTS.csv OUT.csv
//   POINTS.csv: one point a line, "code,lat,lon,h" (WGS84, decimal degrees)
//
// This is a benchmark dependency only; griv never links PROJ.
#include <proj.h>
#include <proj_experimental.h>  // proj_crs_promote_to_3D

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t CHUNK = 4096;
constexpr double DEG = 3.14159265358979323846 / 180.0;

[[noreturn]] void die(const char* what, PJ_CONTEXT* ctx = nullptr) {
    std::fprintf(stderr, "proj_peer: %s%s%s\n", what, ctx ? ": " : "",
                 ctx ? proj_context_errno_string(ctx, proj_context_errno(ctx)) : "");
    std::exit(1);
}

PJ* checked(PJ* p, const char* what, PJ_CONTEXT* ctx) {
    if (!p) die(what, ctx);
    return p;
}

// The best-ranked operation between two CRSs for an area over Italy, instantiated
// once (proj_create_crs_to_crs would keep every candidate and pick one per point).
PJ* operation_over_italy(PJ_CONTEXT* ctx, PJ* src, PJ* dst, const char* what) {
    PJ_OPERATION_FACTORY_CONTEXT* f = proj_create_operation_factory_context(ctx, nullptr);
    proj_operation_factory_context_set_area_of_interest(ctx, f, 6.5, 36.5, 18.6, 47.1);
    proj_operation_factory_context_set_spatial_criterion(
        ctx, f, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    proj_operation_factory_context_set_grid_availability_use(
        ctx, f, PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
    PJ_OBJ_LIST* ops = proj_create_operations(ctx, src, dst, f);
    if (!ops || proj_list_get_count(ops) == 0) die(what, ctx);
    PJ* op = checked(proj_list_get(ctx, ops, 0), what, ctx);
    std::fprintf(stderr, "proj_peer: %s: %s\n", what, proj_get_name(op));
    proj_list_destroy(ops);
    proj_operation_factory_context_destroy(f);
    return op;
}

// The map projection of a projected CRS as a PJ taking longitude and latitude
// in radians: the last step of its conversion's pipeline (the steps before it
// only swap the axes and turn degrees into radians). proj_factors needs exactly
// this; given the CRS it would build a new operation at every call.
PJ* map_projection(PJ_CONTEXT* ctx, PJ* crs, const char* what) {
    PJ* conv = checked(proj_crs_get_coordoperation(ctx, crs), what, ctx);
    const char* def = proj_as_proj_string(ctx, conv, PJ_PROJ_5, nullptr);
    if (!def) die(what, ctx);
    std::string s(def);
    proj_destroy(conv);
    if (const auto step = s.rfind("+step "); step != std::string::npos) s.erase(0, step + 6);
    if (s.rfind("+proj=", 0) != 0) die("unexpected conversion of a grid");
    PJ* p = checked(proj_create(ctx, s.c_str()), what, ctx);
    if (!proj_angular_input(p, PJ_FWD)) die("grid projection does not take angles");
    std::fprintf(stderr, "proj_peer: %s: %s\n", what, s.c_str());
    return p;
}

struct Grid {
    const char* epsg;
    int geo;   // source geographic: 0 Roma 1940, 1 ED50, 2 WGS84 (the input)
    PJ* conv;  // the map projection alone: radians in, metres out
};

struct Bessel {
    const char* crs;  // a Bessel geographic CRS with its shift to WGS84
    PJ* op;
};

struct Cassini {
    int bessel;  // index into the Bessel datums
    const char* proj;
    PJ* conv;
};

// Shifts from each Bessel datum to WGS84: griv's two seven-parameter shifts
// (Bessel to Roma 1940, Roma 1940 to WGS84) summed to first order and turned
// from the Monte Mario meridian to Greenwich. Approximate (metres to tens of
// metres), which the benchmark allows: the work (geocentric, seven-parameter
// shift, geocentric back) does not depend on the values.
Bessel BESSEL[] = {
    {"+proj=longlat +ellps=bessel +towgs84=961.6,-64.4,310.1,1.16,-13.92,10.08,-20.95 +no_defs "
     "+type=crs",
     nullptr},  // Genova
    {"+proj=longlat +ellps=bessel +towgs84=927.3,-43.5,257.5,1.08,-14.41,8.72,-11.99 +no_defs "
     "+type=crs",
     nullptr},  // Roma
    {"+proj=longlat +ellps=bessel +towgs84=956.6,-19.7,276.6,-0.33,-15.20,6.79,-17.99 +no_defs "
     "+type=crs",
     nullptr},  // Castanea
};

// The nine cadastral origins of the catalogue (sexagesimal sGGPPSS.SSS there,
// longitudes counted from each Bessel datum's own meridian). Here the
// longitudes are moved to Greenwich with approximate meridians (Genova
// 8.9214637, Roma 12.4523333, Castanea 15.5207097 degrees): the same amount of
// work as projecting from the datum's meridian, positions off by a few metres.
Cassini CASSINI[] = {
    {0, "+proj=cass +lat_0=43.317535 +lon_0=11.332304444 +x_0=0 +y_0=0 +ellps=bessel",
     nullptr},  // Siena
    {0, "+proj=cass +lat_0=42.779511111 +lon_0=10.321113611 +x_0=0 +y_0=0 +ellps=bessel",
     nullptr},  // Elba
    {0, "+proj=cass +lat_0=44.460561111 +lon_0=8.939291389 +x_0=0 +y_0=0 +ellps=bessel",
     nullptr},  // Genova
    {0, "+proj=cass +lat_0=43.427058333 +lon_0=9.894036111 +x_0=0 +y_0=0 +ellps=bessel",
     nullptr},  // Gorgona
    {0, "+proj=cass +lat_0=42.337108889 +lon_0=10.309551111 +x_0=0 +y_0=0 +ellps=bessel",
     nullptr},  // Montecristo
    {0, "+proj=cass +lat_0=43.047017222 +lon_0=9.845372500 +x_0=0 +y_0=0 +ellps=bessel",
     nullptr},  // Capraia
    {1, "+proj=cass +lat_0=42.255581667 +lon_0=13.443446667 +x_0=0 +y_0=0 +ellps=bessel",
     nullptr},  // Ocre
    {1, "+proj=cass +lat_0=41.923495833 +lon_0=12.452333333 +x_0=0 +y_0=0 +ellps=bessel",
     nullptr},  // Roma
    {2, "+proj=cass +lat_0=41.650019444 +lon_0=14.260004167 +x_0=0 +y_0=0 +ellps=bessel",
     nullptr},  // Valle Palombo
};

Grid GRIDS[] = {
    {"EPSG:3003", 0, nullptr},  {"EPSG:3004", 0, nullptr},  {"EPSG:23032", 1, nullptr},
    {"EPSG:23033", 1, nullptr}, {"EPSG:32632", 2, nullptr}, {"EPSG:32633", 2, nullptr},
};

constexpr int NB = sizeof BESSEL / sizeof BESSEL[0];
constexpr int NC = sizeof CASSINI / sizeof CASSINI[0];
constexpr int NG = sizeof GRIDS / sizeof GRIDS[0];

// One chunk of points, structure of arrays.
struct Columns {
    std::vector<double> a, b, c;  // first, second, third coordinate
    void resize(std::size_t n) { a.resize(n), b.resize(n), c.resize(n); }
};

// proj_trans_generic over n points of x/y(/z) arrays with unit stride.
void trans(PJ* op, PJ_DIRECTION dir, double* x, double* y, double* z, std::size_t n) {
    const std::size_t s = sizeof(double);
    proj_trans_generic(op, dir, x, s, n, y, s, n, z, z ? s : 0, z ? n : 0, nullptr, 0, 0);
}

// Output buffer with std::to_chars fixed formatting.
struct Out {
    std::vector<char> buf = std::vector<char>(1 << 20);
    std::size_t used = 0;
    std::FILE* f;
    void flush() {
        if (used && std::fwrite(buf.data(), 1, used, f) != used) die("write failed");
        used = 0;
    }
    void reserve(std::size_t n) {
        if (used + n > buf.size()) flush();
    }
    void text(std::string_view s) {
        std::memcpy(buf.data() + used, s.data(), s.size());
        used += s.size();
    }
    void num(double v, int decimals) {
        buf[used++] = ',';
        auto r = std::to_chars(buf.data() + used, buf.data() + buf.size(), v,
                               std::chars_format::fixed, decimals);
        used = static_cast<std::size_t>(r.ptr - buf.data());
    }
    void end() { buf[used++] = '\n'; }
};

bool parse(const char*& p, const char* end, double& v) {
    while (p < end && (*p == ' ' || *p == ',')) ++p;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) return false;
    p = r.ptr;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: proj_peer POINTS.csv OUT.csv\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    PJ_CONTEXT* ctx = proj_context_create();

    // --- setup: every operation built once --------------------------------
    PJ* wgs84_3d = checked(proj_create(ctx, "EPSG:4979"), "EPSG:4979", ctx);
    PJ* roma40 = checked(proj_create(ctx, "EPSG:4265"), "EPSG:4265", ctx);
    PJ* ed50 = checked(proj_create(ctx, "EPSG:4230"), "EPSG:4230", ctx);
    PJ* roma40_3d = checked(proj_crs_promote_to_3D(ctx, nullptr, roma40), "Roma 1940 3D", ctx);
    PJ* ed50_3d = checked(proj_crs_promote_to_3D(ctx, nullptr, ed50), "ED50 3D", ctx);
    // Native axis order of EPSG geographic CRSs: latitude, longitude (degrees), height.
    PJ* to_roma40 = operation_over_italy(ctx, wgs84_3d, roma40_3d, "WGS84 to Roma 1940");
    PJ* to_ed50 = operation_over_italy(ctx, wgs84_3d, ed50_3d, "WGS84 to ED50");
    for (Bessel& b : BESSEL) {
        PJ* dst = checked(proj_create(ctx, b.crs), b.crs, ctx);
        b.op = checked(proj_create_crs_to_crs_from_pj(ctx, wgs84_3d, dst, nullptr, nullptr), b.crs,
                       ctx);
        // longitude, latitude order on the output side, as the proj string CRS has it
        proj_destroy(dst);
    }
    for (Grid& g : GRIDS) {
        PJ* crs = checked(proj_create(ctx, g.epsg), g.epsg, ctx);
        g.conv = map_projection(ctx, crs, g.epsg);
        proj_destroy(crs);
    }
    for (Cassini& c : CASSINI) c.conv = checked(proj_create(ctx, c.proj), c.proj, ctx);

    // --- input --------------------------------------------------------------
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) die("cannot open the points");
    std::string text;
    {
        char block[1 << 16];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
        std::fclose(in);
    }
    Out out;
    out.f = std::fopen(argv[2], "wb");
    if (!out.f) die("cannot open the output");
    out.text("code,lat_roma40,lon_roma40,h_roma40,lat_ed50,lon_ed50,h_ed50");
    for (const Grid& g : GRIDS) {
        const std::string k = std::string(g.epsg + 5);
        out.text(",e_" + k + ",n_" + k + ",conv_" + k + ",k_" + k);
    }
    for (int i = 0; i < NC; ++i) {
        const std::string k = std::to_string(i + 1);
        out.text(",e_cass" + k + ",n_cass" + k);
    }
    out.end();

    const auto t1 = std::chrono::steady_clock::now();

    // --- conversion, chunk by chunk ------------------------------------------
    std::vector<std::string_view> code(CHUNK);
    Columns wgs, rm, ed, bes[NB], rad[3], grid[NG], cass[NC];
    for (Columns* c : {&wgs, &rm, &ed}) c->resize(CHUNK);
    for (Columns& c : bes) c.resize(CHUNK);
    for (Columns& c : rad) c.resize(CHUNK);
    for (Columns& c : grid) c.resize(CHUNK);
    for (Columns& c : cass) c.resize(CHUNK);
    std::vector<PJ_FACTORS> fac[NG];
    for (auto& f : fac) f.resize(CHUNK);

    const char* p = text.data();
    const char* const endp = p + text.size();
    std::size_t total = 0;
    while (p < endp) {
        std::size_t n = 0;
        while (n < CHUNK && p < endp) {
            const char* eol =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(endp - p)));
            if (!eol) eol = endp;
            const char* comma =
                static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(eol - p)));
            if (comma && comma > p) {
                const char* q = comma;
                double lat, lon, h;
                if (!parse(q, eol, lat) || !parse(q, eol, lon) || !parse(q, eol, h))
                    die("bad point line");
                code[n] = std::string_view(p, static_cast<std::size_t>(comma - p));
                wgs.a[n] = lat, wgs.b[n] = lon, wgs.c[n] = h;
                ++n;
            }
            p = eol + (eol < endp);
        }
        if (n == 0) break;

        // geographic: Roma 1940 and ED50 (lat, lon, h), the Bessel datums (lon, lat, h)
        std::copy_n(wgs.a.begin(), n, rm.a.begin()), std::copy_n(wgs.b.begin(), n, rm.b.begin()),
            std::copy_n(wgs.c.begin(), n, rm.c.begin());
        trans(to_roma40, PJ_FWD, rm.a.data(), rm.b.data(), rm.c.data(), n);
        std::copy_n(wgs.a.begin(), n, ed.a.begin()), std::copy_n(wgs.b.begin(), n, ed.b.begin()),
            std::copy_n(wgs.c.begin(), n, ed.c.begin());
        trans(to_ed50, PJ_FWD, ed.a.data(), ed.b.data(), ed.c.data(), n);
        for (int b = 0; b < NB; ++b) {
            Columns& c = bes[b];
            std::copy_n(wgs.a.begin(), n, c.a.begin()), std::copy_n(wgs.b.begin(), n, c.b.begin()),
                std::copy_n(wgs.c.begin(), n, c.c.begin());
            trans(BESSEL[b].op, PJ_FWD, c.a.data(), c.b.data(), c.c.data(), n);
        }

        // grids: longitude and latitude in radians of the grid's datum
        const Columns* geo[3] = {&rm, &ed, &wgs};
        for (int d = 0; d < 3; ++d)
            for (std::size_t i = 0; i < n; ++i)
                rad[d].a[i] = geo[d]->b[i] * DEG, rad[d].b[i] = geo[d]->a[i] * DEG;
        for (int g = 0; g < NG; ++g) {
            const Columns& r = rad[GRIDS[g].geo];
            for (std::size_t i = 0; i < n; ++i) {
                fac[g][i] = proj_factors(GRIDS[g].conv, proj_coord(r.a[i], r.b[i], 0, 0));
            }
            std::copy_n(r.a.begin(), n, grid[g].a.begin()),
                std::copy_n(r.b.begin(), n, grid[g].b.begin());
            trans(GRIDS[g].conv, PJ_FWD, grid[g].a.data(), grid[g].b.data(), nullptr, n);
        }

        // Cassini-Soldner on the Bessel datums
        for (int k = 0; k < NC; ++k) {
            const Columns& src = bes[CASSINI[k].bessel];
            for (std::size_t i = 0; i < n; ++i)
                cass[k].a[i] = src.a[i] * DEG, cass[k].b[i] = src.b[i] * DEG;
            trans(CASSINI[k].conv, PJ_FWD, cass[k].a.data(), cass[k].b.data(), nullptr, n);
        }

        // one CSV line a point
        for (std::size_t i = 0; i < n; ++i) {
            out.reserve(code[i].size() + 1024);
            out.text(code[i]);
            out.num(rm.a[i], 8), out.num(rm.b[i], 8), out.num(rm.c[i], 3);
            out.num(ed.a[i], 8), out.num(ed.b[i], 8), out.num(ed.c[i], 3);
            for (int g = 0; g < NG; ++g) {
                out.num(grid[g].a[i], 2), out.num(grid[g].b[i], 2);
                out.num(fac[g][i].meridian_convergence / DEG, 7),
                    out.num(fac[g][i].meridional_scale, 5);
            }
            for (int k = 0; k < NC; ++k) out.num(cass[k].a[i], 2), out.num(cass[k].b[i], 2);
            out.end();
        }
        total += n;
    }
    out.flush();
    if (std::fclose(out.f) != 0) die("write failed");
    const auto t2 = std::chrono::steady_clock::now();
    const double setup = std::chrono::duration<double>(t1 - t0).count();
    const double loop = std::chrono::duration<double>(t2 - t1).count();
    std::fprintf(
        stderr,
        "proj_peer: %zu points, setup %.3f s, conversion and output %.3f s (%.0f points/s)\n",
        total, setup, loop, loop > 0 ? static_cast<double>(total) / loop : 0.0);

    for (Cassini& c : CASSINI) proj_destroy(c.conv);
    for (Grid& g : GRIDS) proj_destroy(g.conv);
    for (Bessel& b : BESSEL) proj_destroy(b.op);
    for (PJ* o : {to_roma40, to_ed50, roma40_3d, ed50_3d, roma40, ed50, wgs84_3d}) proj_destroy(o);
    proj_context_destroy(ctx);
    return 0;
}
