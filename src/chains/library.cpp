// The public interface (griv/griv.hpp) over the catalogue and the chains.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "chains/catalogue.hpp"
#include "chains/convert.hpp"
#include "geodesy/angles.hpp"
#include "grid/mgrs_decoder.hpp"
#include "grid/mgrs_encoder.hpp"
#include "griv/griv.hpp"

#ifndef GRIV_VERSION
#define GRIV_VERSION "0.0.0"
#endif

namespace griv {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

constexpr std::array<SystemInfo, SYSTEM_COUNT> INFOS = [] {
    std::array<SystemInfo, SYSTEM_COUNT> out{};
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& r = SYSTEMS[i];
        out[i] = {r.key, r.epsg, r.letter, r.kind, DATUMS[r.datum].key, r.description};
    }
    return out;
}();

constexpr std::string_view GEOGRAPHIC_COLUMNS[] = {"lat", "lon", "h"};
constexpr std::string_view GRID_COLUMNS[] = {"e", "n", "conv", "k"};
constexpr std::string_view CADASTRAL_COLUMNS[] = {"x", "y"};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

int checked(SystemId id) {
    if (id.index >= SYSTEM_COUNT) throw Error("griv: no such system");
    return id.index;
}

double radians(double degrees) { return degrees * PI / 180.0; }

// The point on its own datum, checked.
Geographic front_end(int from, const Coordinates& in) {
    const SystemRow& row = SYSTEMS[from];
    if (row.kind == Kind::Mgrs)
        throw Error("griv: " + std::string(row.key) + " is a grid reference: use from_mgrs");
    if (!std::isfinite(in.c1) || !std::isfinite(in.c2) || !std::isfinite(in.h))
        throw Error("griv: coordinates must be finite numbers");
    switch (row.kind) {
    case Kind::Geographic:
        if (std::fabs(in.c1) > 90.0) throw Error("griv: latitude beyond 90 degrees");
        return FRONT_END(from, radians(in.c1), radians(in.c2), in.h);
    case Kind::Grid: return FRONT_END(from, in.c2, in.c1, in.h);
    default: return FRONT_END(from, in.c1, in.c2, in.h);
    }
}

unsigned datum_bit(int system) { return 1u << SYSTEMS[system].datum; }

// The numbers of a geographic, grid or cadastral system in the library's units.
void fill(int to, const Fan& f, const SystemValues& s, Result& r) {
    r.convergence = r.scale = NaN;
    r.mgrs.clear();
    switch (SYSTEMS[to].kind) {
    case Kind::Geographic: r.coord = {DSANG(s.v[1]), DSANG(s.v[0]), s.v[2]}; break;
    case Kind::Grid:
        r.coord = {s.v[0], s.v[1], f.geog[SYSTEMS[to].datum].h};
        r.convergence = DSANG(s.v[2]);
        r.scale = s.v[3];
        break;
    case Kind::Cadastral: r.coord = {s.v[0], s.v[1], f.geog[SYSTEMS[to].datum].h}; break;
    case Kind::Mgrs: r.coord = {NaN, NaN, f.geog[SYSTEMS[to].datum].h}; break;
    }
}

std::string mgrs_of(int to, const Fan& f, int digits) {
    const Datum& d = CATALOGUE().datums[SYSTEMS[to].datum];
    const Geographic& g = f.geog[SYSTEMS[to].datum];
    return MGRS_TRUNCATED(d.a, d.b, g.lam + d.MM_OFFSET, g.phi, digits);
}

void check_digits(int digits) {
    if (digits < 1 || digits > MGRS_DIGITS_MAX) throw Error("griv: MGRS digits must be 1 to 5");
}

int checked_mgrs(SystemId id) {
    const int i = checked(id);
    if (SYSTEMS[i].kind != Kind::Mgrs)
        throw Error("griv: " + std::string(SYSTEMS[i].key) + " is not an MGRS system");
    return i;
}

// A result whose numbers are not all finite (finite input far outside any
// system's domain) is an error, never a value.
void finite_or_throw(int system, const Result& r) {
    const Kind kind = SYSTEMS[system].kind;
    bool finite = std::isfinite(r.coord.h);
    if (kind != Kind::Mgrs) finite = finite && std::isfinite(r.coord.c1) && std::isfinite(r.coord.c2);
    if (kind == Kind::Grid) finite = finite && std::isfinite(r.convergence) && std::isfinite(r.scale);
    if (!finite) throw Error("griv: no finite result in " + std::string(SYSTEMS[system].key));
}

constexpr std::uint32_t ALL_SYSTEMS = SYSTEM_COUNT == 32 ? ~0u : (1u << SYSTEM_COUNT) - 1;
static_assert(SYSTEM_COUNT <= 32);

// out[i] for every system i in the bit set `systems` (the source checked),
// through the datums those systems need; the source system keeps `in`.
void fill_systems(int src, const Coordinates& in, std::uint32_t systems, std::span<Result> out,
                  int mgrs_digits) {
    const Geographic g = front_end(src, in);
    unsigned datums = 0;
    for (int i = 0; i < SYSTEM_COUNT; ++i)
        if (systems & (1u << i)) datums |= datum_bit(i);
    Fan f{};
    FAN_OUT(f, SYSTEMS[src].datum, g, datums);
    SystemValues values[SYSTEM_COUNT];
    std::string mgrs[SYSTEM_COUNT];
    PROJECT_SYSTEMS(f, systems, values, mgrs, mgrs_digits);
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        if (!(systems & (1u << i))) continue;
        fill(i, f, values[i], out[i]);
        if (SYSTEMS[i].kind == Kind::Mgrs) out[i].mgrs = std::move(mgrs[i]);
    }
    if (systems & (1u << src)) out[src].coord = in;
    for (int i = 0; i < SYSTEM_COUNT; ++i)
        if (systems & (1u << i)) finite_or_throw(i, out[i]);
}

}  // namespace

std::string_view version() { return GRIV_VERSION; }

std::span<const SystemInfo> systems() { return INFOS; }

const SystemInfo& info(SystemId id) { return INFOS[checked(id)]; }

std::optional<SystemId> find_system(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name.size() == 1) {
        const InputCase* ic = INPUT_CASE(name[0]);
        if (ic == nullptr) return std::nullopt;
        return SystemId{static_cast<std::uint8_t>(ic->system)};
    }
    if (name.size() > 5 && same_ignoring_case(name.substr(0, 5), "epsg:")) {
        int code = 0;
        const char* first = name.data() + 5;
        const char* last = name.data() + name.size();
        const auto [end, ec] = std::from_chars(first, last, code);
        if (ec != std::errc() || end != last || code <= 0) return std::nullopt;
        for (int i = 0; i < SYSTEM_COUNT; ++i)
            if (SYSTEMS[i].epsg == code) return SystemId{static_cast<std::uint8_t>(i)};
        return std::nullopt;
    }
    for (int i = 0; i < SYSTEM_COUNT; ++i)
        if (same_ignoring_case(SYSTEMS[i].key, name)) return SystemId{static_cast<std::uint8_t>(i)};
    return std::nullopt;
}

std::span<const std::string_view> column_suffixes(Kind kind) {
    switch (kind) {
    case Kind::Geographic: return GEOGRAPHIC_COLUMNS;
    case Kind::Grid: return GRID_COLUMNS;
    case Kind::Cadastral: return CADASTRAL_COLUMNS;
    case Kind::Mgrs: break;
    }
    return {};
}

Coordinates convert(SystemId from, const Coordinates& in, SystemId to) {
    const int dst = checked(to);
    if (SYSTEMS[dst].kind == Kind::Mgrs)
        throw Error("griv: " + std::string(SYSTEMS[dst].key) + " is a grid reference: use to_mgrs");
    return convert_full(from, in, to).coord;
}

Result convert_full(SystemId from, const Coordinates& in, SystemId to, int mgrs_digits) {
    const int src = checked(from), dst = checked(to);
    check_digits(mgrs_digits);
    const Geographic g = front_end(src, in);
    Fan f{};
    FAN_OUT(f, SYSTEMS[src].datum, g, datum_bit(dst));
    Result r{};
    fill(dst, f, PROJECT(dst, f), r);
    if (SYSTEMS[dst].kind == Kind::Mgrs) r.mgrs = mgrs_of(dst, f, mgrs_digits);
    // The system the point was given in keeps the given numbers.
    if (src == dst) r.coord = in;
    finite_or_throw(dst, r);
    return r;
}

void convert_all(SystemId from, const Coordinates& in, std::span<Result> out, int mgrs_digits) {
    const int src = checked(from);
    if (out.size() != static_cast<std::size_t>(SYSTEM_COUNT))
        throw Error("griv: convert_all needs one result per system");
    check_digits(mgrs_digits);
    fill_systems(src, in, ALL_SYSTEMS, out, mgrs_digits);
}

void convert_some(SystemId from, const Coordinates& in, std::span<const SystemId> wanted,
                  std::span<Result> out, int mgrs_digits) {
    const int src = checked(from);
    if (out.size() != static_cast<std::size_t>(SYSTEM_COUNT))
        throw Error("griv: convert_some needs one result per system");
    check_digits(mgrs_digits);
    std::uint32_t systems = 0;
    for (SystemId id : wanted) systems |= 1u << checked(id);
    fill_systems(src, in, systems, out, mgrs_digits);
}

std::vector<Result> convert_all(SystemId from, const Coordinates& in, int mgrs_digits) {
    std::vector<Result> out(SYSTEM_COUNT);
    convert_all(from, in, out, mgrs_digits);
    return out;
}

void convert_all(std::string_view mgrs_ref, SystemId mgrs_system, std::span<Result> out,
                 int mgrs_digits) {
    const int sys = checked_mgrs(mgrs_system);
    check_digits(mgrs_digits);
    const Coordinates c = from_mgrs(mgrs_ref, mgrs_system);
    convert_all(mgrs_datum_system(mgrs_system), c, out, mgrs_digits);
    // The reference itself, not the square its corner falls in after the
    // round trip through the projection: cut or padded to the digits asked.
    std::string norm;
    for (char ch : mgrs_ref) {
        if (ch == ' ' || ch == '\t') continue;
        norm.push_back((ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch);
    }
    const std::size_t have = (norm.size() - 5) / 2;
    const std::size_t want = static_cast<std::size_t>(mgrs_digits);
    std::string e = norm.substr(5, have), n = norm.substr(5 + have);
    e.resize(want, '0');
    n.resize(want, '0');
    out[sys].mgrs = norm.substr(0, 5) + e + n;
}

std::string to_mgrs(SystemId from, const Coordinates& in, SystemId mgrs_system, int digits) {
    const int src = checked(from), dst = checked_mgrs(mgrs_system);
    check_digits(digits);
    Fan f{};
    FAN_OUT(f, SYSTEMS[src].datum, front_end(src, in), datum_bit(dst));
    std::string ref = mgrs_of(dst, f, digits);
    if (ref.empty()) throw Error("griv: the point lies outside the MGRS zones 31-60, bands N-W");
    return ref;
}

Coordinates from_mgrs(std::string_view ref, SystemId mgrs_system) {
    const int sys = checked_mgrs(mgrs_system);
    const Datum& d = CATALOGUE().datums[SYSTEMS[sys].datum];
    double lon = 0, lat = 0;
    if (!DECODE_MGRS_ANY(d.a, d.b, ref, lon, lat)) {
        // Quoted as given, cut when it is longer than any reference.
        constexpr std::size_t SHOWN = 32;
        const std::string shown = ref.size() > SHOWN
                                      ? std::string(ref.substr(0, SHOWN)) + "..."
                                      : std::string(ref);
        throw Error("griv: unusable MGRS reference \"" + shown + "\"");
    }
    return {DSANG(lat), DSANG(lon), 0.0};
}

SystemId mgrs_datum_system(SystemId mgrs_system) {
    const int sys = checked_mgrs(mgrs_system);
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& r = SYSTEMS[i];
        if (r.kind == Kind::Geographic && r.datum == SYSTEMS[sys].datum && r.lon0 == 0.0)
            return SystemId{static_cast<std::uint8_t>(i)};
    }
    throw Error("griv: no geographic system for this MGRS datum");
}

}  // namespace griv
