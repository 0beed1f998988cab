// The public interface (griv/griv.hpp) over the catalogue and the chains.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "chains/catalogue.hpp"
#include "chains/convert.hpp"
#include "geodesy/angles.hpp"
#include "grid/mgrs_decoder.hpp"
#include "grid/mgrs_encoder.hpp"
#include "grid/mgrs_tables.hpp"
#include "griv/griv.hpp"
#include "text/ascii.hpp"

#ifndef GRIV_VERSION
// Stands in when the build defines no GRIV_VERSION; version() returns a view of this literal, so a
// definition from the build must be a string too.
#define GRIV_VERSION "0.0.0"
#endif

namespace griv {
namespace {

// Marks a number a result does not have, such as a missing height or the scale of a geographic
// system. NaN is unequal even to itself, so test for it with std::isnan and not with ==.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

const std::vector<SystemInfo>& infos() { return CATALOGUE().infos; }

// The row of a position (checked before).
const SystemRow& row_of(int i) { return CATALOGUE().rows[i]; }

// Inside these functions a system is an int row position, outside it is a 16-bit id; checked() is
// the way back. The cast keeps the value only for positions below 65536.
SystemId id_of(int i) { return SystemId{static_cast<std::uint16_t>(i)}; }

// The columns of each kind: suffix, value, unit, decimals (see Column).
struct ColumnRow {
    // Joined to the system's key with an underscore in columns_of: a grid with key "k" gives k_e,
    // k_n, k_h, k_conv and k_k.
    std::string_view suffix;
    Column::Value value;
    std::string_view unit;
    int decimals;
};
constexpr std::string_view DEGREES = "deg", METRES = "m", SCALE = "1";
constexpr int DEGREE_DECIMALS = 9, METRE_DECIMALS = 4, SCALE_DECIMALS = 9;
// The order of the rows is the order of the output columns, and the suffix arrays below are built
// from the same tables, so a change here moves both together.
constexpr ColumnRow GEOGRAPHIC_COLUMNS[] = {
    {"lat", Column::Value::C1, DEGREES, DEGREE_DECIMALS},
    {"lon", Column::Value::C2, DEGREES, DEGREE_DECIMALS},
    {"h", Column::Value::H, METRES, METRE_DECIMALS}};
constexpr ColumnRow GRID_COLUMNS[] = {
    {"e", Column::Value::C1, METRES, METRE_DECIMALS},
    {"n", Column::Value::C2, METRES, METRE_DECIMALS},
    {"h", Column::Value::H, METRES, METRE_DECIMALS},
    {"conv", Column::Value::Convergence, DEGREES, DEGREE_DECIMALS},
    {"k", Column::Value::Scale, SCALE, SCALE_DECIMALS}};
constexpr ColumnRow CADASTRAL_COLUMNS[] = {
    {"x", Column::Value::C1, METRES, METRE_DECIMALS},
    {"y", Column::Value::C2, METRES, METRE_DECIMALS},
    {"h", Column::Value::H, METRES, METRE_DECIMALS}};

// The spans point at constexpr arrays of static storage and stay valid after the return. Mgrs gets
// an empty span because its one column is text, which columns_of adds itself.
std::span<const ColumnRow> column_rows(Kind kind) {
    switch (kind) {
    case Kind::Geographic: return GEOGRAPHIC_COLUMNS;
    case Kind::Grid: return GRID_COLUMNS;
    case Kind::Cadastral: return CADASTRAL_COLUMNS;
    case Kind::Mgrs: break;
    }
    return {};
}

// N is deduced from the table, so a suffix array cannot differ in length from its columns. The
// copy exists because column_suffixes hands out a contiguous span of names, which a table of whole
// rows cannot give.
template <std::size_t N>
constexpr std::array<std::string_view, N> suffixes(const ColumnRow (&rows)[N]) {
    std::array<std::string_view, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = rows[i].suffix;
    return out;
}
constexpr auto GEOGRAPHIC_SUFFIXES = suffixes(GEOGRAPHIC_COLUMNS);
constexpr auto GRID_SUFFIXES = suffixes(GRID_COLUMNS);
constexpr auto CADASTRAL_SUFFIXES = suffixes(CADASTRAL_COLUMNS);

// Turns a public id into a row position. The functions below index rows, areas and infos without
// another test, so an id from a caller has to pass here first.
int checked(SystemId id) {
    if (id.index >= CATALOGUE().size()) throw Error("griv: no such system");
    return id.index;
}

double radians(double degrees) { return degrees * PI / 180.0; }

// The point on its own datum, checked; a NaN height counts as 0.
Geographic front_end(int from, const Coordinates& in, Profile profile) {
    const SystemRow& row = row_of(from);
    if (row.kind == Kind::Mgrs)
        throw Error("griv: " + std::string(row.key) + " is a grid reference: use from_mgrs");
    // The height is tested with isinf alone: NaN is allowed there and means "no height", while in
    // c1 and c2 it is an error.
    if (!std::isfinite(in.c1) || !std::isfinite(in.c2) || std::isinf(in.h))
        throw Error("griv: coordinates must be finite numbers");
    const double h = std::isnan(in.h) ? 0.0 : in.h;
    // Both functions have the same signature and units, so the profile is chosen once and the
    // cases below serve either.
    const auto front = profile == Profile::Exact ? front_end_exact : FRONT_END;
    switch (row.kind) {
    case Kind::Geographic:
        // Only the latitude has a range; the longitude may be any finite number of degrees.
        if (std::fabs(in.c1) > 90.0) throw Error("griv: latitude beyond 90 degrees");
        return front(from, radians(in.c1), radians(in.c2), h);
    // The public order of a grid is easting, northing, but the front ends take Nord first, hence
    // the swap: c1 = 500000, c2 = 4600000 is passed on as (4600000, 500000). Cadastral X and Y
    // below keep their order.
    case Kind::Grid: return front(from, in.c2, in.c1, h);
    default: return front(from, in.c1, in.c2, h);
    }
}

void fan_out(Profile profile, Fan& f, DatumKey in, const Geographic& g, unsigned want) {
    if (profile == Profile::Exact)
        fan_out_exact(f, in, g, want);
    else
        FAN_OUT(f, in, g, want);
}

// Whether a point on a datum lies in an area: its latitude and Greenwich
// longitude through Monte Mario's on Roma 1940 (within 4", about 100 m, on
// every datum: finer than the areas' own bounds).
bool within(const AreaRow& a, const Geographic& g) {
    // A function-local static, so the conversion runs once, on the first call. g.lam counts from
    // Monte Mario, and adding this makes it a Greenwich longitude.
    static const double rome = RADIAN(ROME_MERIDIAN);
    constexpr double degrees = 180.0 / 3.14159265358979323846;
    const double lat = g.phi * degrees, lon = (g.lam + rome) * degrees;
    // Points on a bound are inside. A NaN latitude or longitude fails the comparisons and counts
    // as outside, and longitudes are not wrapped at 180 degrees.
    return lat >= a.south && lat <= a.north && lon >= a.west && lon <= a.east;
}

// Systems on the same datum give the same bit, so masks joined with | ask the fan for each datum
// once.
unsigned datum_bit(int system) { return 1u << row_of(system).datum; }

// The numbers of a geographic, grid or cadastral system in the library's units.
void fill(int to, const Fan& f, const SystemValues& s, Result& r) {
    const Catalogue& cat = CATALOGUE();
    const SystemRow& row = cat.rows[to];
    const Geographic& g = f.geog[row.datum];
    // Uses the point on the target's own datum, so that datum must have been in the mask given to
    // the fan.
    r.in_area = within(cat.areas[to], g);
    // Cleared before the switch because callers may reuse a Result: otherwise a geographic system
    // would keep the convergence, scale or reference of an earlier grid or MGRS result.
    r.convergence = r.scale = NaN;
    r.mgrs.clear();
    switch (row.kind) {
    // SystemValues holds longitude first and the public order is latitude first, so v[1] comes
    // before v[0]. The height is v[2] here, while the other kinds have none in v and take the
    // fan's.
    case Kind::Geographic: r.coord = {DSANG(s.v[1]), DSANG(s.v[0]), s.v[2]}; break;
    case Kind::Grid:
        r.coord = {s.v[0], s.v[1], g.h};
        r.convergence = DSANG(s.v[2]);
        r.scale = s.v[3];
        break;
    case Kind::Cadastral: r.coord = {s.v[0], s.v[1], g.h}; break;
    // The reference itself is set by the caller after fill, which has just cleared it.
    case Kind::Mgrs: r.coord = {NaN, NaN, g.h}; break;
    }
}

// Needs the target's datum reached in the fan. The classic encoder takes a Greenwich longitude, so
// MM_OFFSET is added to the count from Monte Mario; the exact one gets the point as it is. An
// empty string means outside the MGRS domain, and each caller decides whether that is an error.
std::string mgrs_of(int to, const Fan& f, int digits, Profile profile) {
    const DatumKey datum = row_of(to).datum;
    const Geographic& g = f.geog[datum];
    if (profile == Profile::Exact) return mgrs_exact(datum, g, digits);
    const Datum& d = CATALOGUE().datums[datum];
    return MGRS_TRUNCATED(d.a, d.b, g.lam + d.MM_OFFSET, g.phi, digits);
}

// The upper limit is written out in the message, so a change of MGRS_DIGITS_MAX has to be made in
// the text as well.
void check_digits(int digits) {
    if (digits < 1 || digits > MGRS_DIGITS_MAX) throw Error("griv: MGRS digits must be 1 to 5");
}

int checked_mgrs(SystemId id) {
    const int i = checked(id);
    if (row_of(i).kind != Kind::Mgrs)
        throw Error("griv: " + std::string(row_of(i).key) + " is not an MGRS system");
    return i;
}

// A result whose numbers are not all finite (finite input far outside any
// system's domain) is an error, never a value; a NaN height is "no height"
// when the input had none.
void finite_or_throw(int system, const Result& r, bool no_height) {
    const Kind kind = row_of(system).kind;
    bool finite = no_height || std::isfinite(r.coord.h);
    // An MGRS result has NaN in c1 and c2 by design, so testing them would reject every one.
    // Likewise convergence and scale are numbers only for grids.
    if (kind != Kind::Mgrs) finite = finite && std::isfinite(r.coord.c1) && std::isfinite(r.coord.c2);
    if (kind == Kind::Grid) finite = finite && std::isfinite(r.convergence) && std::isfinite(r.scale);
    if (!finite) throw Error("griv: no finite result in " + std::string(row_of(system).key));
}

// out[i] for every system i in the bit set `systems`, from the point g on
// `datum`, through the datums those systems need; every height NaN when
// `no_height`.
void fill_from(DatumKey datum, const Geographic& g, const SystemSet& systems, std::span<Result> out,
               int mgrs_digits, Profile profile, bool no_height) {
    // Rows from n on are not visited, so bound() has to lie above the highest member of the set.
    const int n = std::min(CATALOGUE().size(), systems.bound());
    // Two systems on datum 0 and one on datum 2 give 1 | 1 | 4 = 5, and the fan computes just
    // those two datums.
    unsigned datums = 0;
    for (int i = 0; i < n; ++i)
        if (systems.contains(i)) datums |= datum_bit(i);
    Fan f{};
    fan_out(profile, f, datum, g, datums);
    // The values of each row, on the stack for the built-in catalogue's size.
    SystemValues values_here[SYSTEM_COUNT];
    std::string mgrs_here[SYSTEM_COUNT];
    std::vector<SystemValues> values_more;
    std::vector<std::string> mgrs_more;
    // The pointers hide which storage is in use. The vectors are resized once, before data() is
    // taken, and must not grow afterwards or the pointers would dangle.
    SystemValues* values = values_here;
    std::string* mgrs = mgrs_here;
    if (n > SYSTEM_COUNT) {
        values_more.resize(n);
        mgrs_more.resize(n);
        values = values_more.data();
        mgrs = mgrs_more.data();
    }
    if (profile == Profile::Classic)
        PROJECT_SYSTEMS(f, systems, values, mgrs, mgrs_digits);
    else
        project_systems_exact(f, systems, values, mgrs, mgrs_digits);
    for (int i = 0; i < n; ++i) {
        if (!systems.contains(i)) continue;
        // fill comes first because it clears the reference; moving the string in before it would
        // lose it.
        fill(i, f, values[i], out[i]);
        if (row_of(i).kind == Kind::Mgrs) out[i].mgrs = std::move(mgrs[i]);
    }
    // The fan ran with height 0 in place of the missing one, so each datum now has a height that
    // nobody gave. It is replaced before the check below, which no_height tells to accept the NaN.
    if (no_height)
        for (int i = 0; i < n; ++i)
            if (systems.contains(i)) out[i].coord.h = NaN;
    // Checked after every row is written, so when this throws, out already holds the new numbers,
    // including the bad ones.
    for (int i = 0; i < n; ++i)
        if (systems.contains(i)) finite_or_throw(i, out[i], no_height);
}

// The same from a point of system src (checked); the source system keeps `in`.
void fill_systems(int src, const Coordinates& in, const SystemSet& systems, std::span<Result> out,
                  int mgrs_digits, Profile profile) {
    const Geographic g = front_end(src, in, profile);
    fill_from(row_of(src).datum, g, systems, out, mgrs_digits, profile, std::isnan(in.h));
    // Has to follow fill_from, which writes the numbers of the round trip there. Convergence,
    // scale and area of the source system stay as computed.
    if (systems.contains(src)) out[src].coord = in;
}

// The names of a catalogue row's aliases.
std::vector<std::string_view> alias_list(std::string_view aliases) {
    // The views point into the text passed in, so that must outlive them. "a,b" gives "a" and "b";
    // a trailing comma adds no empty name, and spaces around a name are kept.
    std::vector<std::string_view> out;
    while (!aliases.empty()) {
        const std::size_t comma = aliases.find(',');
        out.push_back(aliases.substr(0, comma));
        if (comma == std::string_view::npos) break;
        aliases.remove_prefix(comma + 1);
    }
    return out;
}

// Quoted as given, cut when it is longer than any reference.
std::string unusable(std::string_view ref) {
    // A reference of 40 characters is shown as its first 32 and "..."; the reason is still worked
    // out from the whole text.
    constexpr std::size_t shown = 32;
    const std::string why = mgrs_problem(ref);
    return "griv: unusable MGRS reference \"" + std::string(ref.substr(0, shown)) +
           (ref.size() > shown ? "...\"" : "\"") + (why.empty() ? "" : ": " + why);
}

}  // namespace

std::string_view version() { return GRIV_VERSION; }

std::span<const SystemInfo> systems() { return infos(); }

const SystemInfo& info(SystemId id) { return infos()[checked(id)]; }

std::optional<SystemId> find_system(std::string_view name) {
    name = ascii::trim(name);
    // A single character is decided here as a menu letter, found or not, and is not tried as an
    // EPSG number, key or alias.
    if (name.size() == 1) {
        const InputCase* ic = INPUT_CASE(name[0]);
        if (ic == nullptr) return std::nullopt;
        return id_of(ic->system);
    }
    // The length test asks for at least one character after the prefix, so "epsg:" alone goes on
    // to the keys and aliases.
    if (name.size() > 5 && ascii::equal_ignoring_case(name.substr(0, 5), "epsg:")) {
        int code = 0;
        const char* first = name.data() + 5;
        const char* last = name.data() + name.size();
        const auto [end, ec] = std::from_chars(first, last, code);
        // from_chars reports overflow in ec and stops at the first character that is no digit, so
        // end != last refuses "3003x". It reads a minus sign, hence the test for positive codes.
        if (ec != std::errc() || end != last || code <= 0) return std::nullopt;
        // When several rows carry the code, the first in catalogue order wins.
        for (int i = 0; i < CATALOGUE().size(); ++i)
            if (row_of(i).epsg == code || row_of(i).epsgAlias == code)
                return id_of(i);
        return std::nullopt;
    }
    // A bare EPSG number ("3003") names what "EPSG:3003" names.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos &&
        name.size() <= 6)
        return find_system("EPSG:" + std::string(name));
    // All keys are tried before any alias, so a key is found even when an earlier row has the same
    // word as an alias.
    const int n = CATALOGUE().size();
    for (int i = 0; i < n; ++i)
        if (ascii::equal_ignoring_case(row_of(i).key, name)) return id_of(i);
    for (int i = 0; i < n; ++i)
        for (std::string_view a : alias_list(row_of(i).aliases))
            if (ascii::equal_ignoring_case(a, name)) return id_of(i);
    return std::nullopt;
}

std::vector<std::string_view> nearest_systems(std::string_view name) {
    const std::string n = ascii::lower(ascii::trim(name));
    // The distance of a key or alias: its edit distance, and 1 when it begins
    // with the name or the name with it ("gauss-boaga" to "gauss-boaga-ovest").
    auto distance = [&](std::string_view k) {
        const std::string key = ascii::lower(k);
        // Two characters at least, or a single letter would be close to every key that begins with
        // it.
        if (n.size() >= 2 && (key.rfind(n, 0) == 0 || n.rfind(key, 0) == 0)) return std::size_t{1};
        // Edit distance in one row: after step i, row[j] is the cost of turning the first i
        // characters of the name into the first j of the key. It starts with j insertions from the
        // empty name.
        std::vector<std::size_t> row(key.size() + 1);
        for (std::size_t j = 0; j <= key.size(); ++j) row[j] = j;
        for (std::size_t i = 1; i <= n.size(); ++i) {
            // Keeps the previous step's row[j - 1], which the loop is about to overwrite; `up`
            // saves the next one in the same way.
            std::size_t diag = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= key.size(); ++j) {
                const std::size_t up = row[j];
                // The cheapest of dropping a character, adding one, or replacing one, which is
                // free when they match: "utn" against "utm" costs 0, 0, then 1.
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (n[i - 1] == key[j - 1] ? 0 : 1)});
                diag = up;
            }
        }
        return row[key.size()];
    };
    std::vector<std::pair<std::size_t, int>> scored;
    for (int i = 0; i < CATALOGUE().size(); ++i) {
        std::size_t best = distance(row_of(i).key);
        for (std::string_view a : alias_list(row_of(i).aliases)) best = std::min(best, distance(a));
        scored.emplace_back(best, i);
    }
    // Pairs compare by distance and then by row position, so equal distances stay in catalogue
    // order.
    std::stable_sort(scored.begin(), scored.end());
    std::vector<std::string_view> out;
    // Longer names may have more errors: up to 8 characters the limit is 2, with 9 it is 3, with
    // 12 it is 4. At most three keys are returned.
    const std::size_t limit = std::max<std::size_t>(2, n.size() / 3);
    for (const auto& [d, i] : scored)
        if (d <= limit && out.size() < 3) out.push_back(row_of(i).key);
    return out;
}

SystemId system_of(std::string_view name) {
    if (const auto id = find_system(name)) return *id;
    std::string why = "unknown system \"" + std::string(name) + "\"";
    const std::vector<std::string_view> near = nearest_systems(name);
    if (!near.empty()) {
        why += " (did you mean ";
        // Three names read "a, b or c", two read "a or b".
        for (std::size_t i = 0; i < near.size(); ++i)
            why += std::string(i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + std::string(near[i]);
        why += "?)";
    } else {
        why += " (the list: griv systems)";
    }
    // The exception gets its own strings, since `name` is a view that may be gone by the time it
    // is caught.
    throw UnknownSystem(why, std::string(name), std::vector<std::string>(near.begin(), near.end()));
}

std::string_view kind_name(Kind kind) {
    switch (kind) {
    case Kind::Geographic: return "geographic";
    case Kind::Grid: return "grid";
    case Kind::Cadastral: return "cadastral";
    case Kind::Mgrs: return "mgrs";
    }
    return "";
}

std::span<const std::string_view> column_suffixes(Kind kind) {
    switch (kind) {
    case Kind::Geographic: return GEOGRAPHIC_SUFFIXES;
    case Kind::Grid: return GRID_SUFFIXES;
    case Kind::Cadastral: return CADASTRAL_SUFFIXES;
    case Kind::Mgrs: break;
    }
    return {};
}

// Keeps the first appearance and its order: A, B, A gives A, B. The search is linear in the ids
// kept so far, and the ids are not checked here.
std::vector<SystemId> distinct_systems(std::span<const SystemId> ids) {
    std::vector<SystemId> out;
    for (const SystemId id : ids)
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    return out;
}

std::vector<Column> columns_of(std::span<const SystemId> ids) { return columns_of(ids, false); }

std::vector<Column> columns_of(std::span<const SystemId> ids, bool orthometric) {
    std::vector<Column> out;
    for (const SystemId id : distinct_systems(ids)) {
        const SystemRow& row = row_of(checked(id));
        const std::string key(row.key);
        if (row.kind == Kind::Mgrs) {
            out.push_back({key, id, Column::Value::Mgrs, "", 0});
            continue;
        }
        for (const ColumnRow& c : column_rows(row.kind)) {
            out.push_back({key + "_" + std::string(c.suffix), id, c.value, c.unit, c.decimals});
            // The orthometric column directly follows its ellipsoidal height: k_e, k_n, k_h, k_H,
            // k_conv, k_k for a grid "k". The two names differ only in case.
            if (orthometric && c.value == Column::Value::H)
                out.push_back({key + "_H", id, Column::Value::Orthometric, METRES, METRE_DECIMALS});
        }
    }
    return out;
}

// Any column can be asked of any result: a number the kind lacks comes back as the NaN that fill
// left there, and Mgrs gives NaN because its value is the text in r.mgrs.
double value_of(const Result& r, Column::Value value) {
    switch (value) {
    case Column::Value::C1: return r.coord.c1;
    case Column::Value::C2: return r.coord.c2;
    case Column::Value::H: return r.coord.h;
    case Column::Value::Convergence: return r.convergence;
    case Column::Value::Scale: return r.scale;
    case Column::Value::Orthometric: return r.orthometric;
    case Column::Value::Mgrs: break;
    }
    return NaN;
}

Coordinates convert(SystemId from, const Coordinates& in, SystemId to, Profile profile) {
    const int src = checked(from), dst = checked(to);
    if (row_of(dst).kind == Kind::Mgrs)
        throw Error("griv: " + std::string(row_of(dst).key) + " is a grid reference: use to_mgrs");
    // The classic path has no shortened projection here, so it takes the full result and keeps the
    // coordinates.
    if (profile == Profile::Classic) return convert_full(from, in, to, MGRS_DIGITS_MAX, profile).coord;
    // convert_full's numbers without what only a Result holds (convergence,
    // scale, area): the same bits for less work.
    const Geographic g = front_end(src, in, profile);
    Fan f{};
    fan_out_exact(f, row_of(src).datum, g, datum_bit(dst));
    // false leaves v[2] and v[3] of a grid at 0; they must not be read from s here.
    const SystemValues s = project_exact(dst, f, false);
    const double h = std::isnan(in.h) ? NaN : f.geog[row_of(dst).datum].h;
    const Coordinates out = row_of(dst).kind == Kind::Geographic
                                ? Coordinates{DSANG(s.v[1]), DSANG(s.v[0]), h}
                                : Coordinates{s.v[0], s.v[1], h};
    // A height that is not finite is an error only if the input had one.
    if (!std::isfinite(out.c1) || !std::isfinite(out.c2) || !(std::isfinite(h) || std::isnan(in.h)))
        throw Error("griv: no finite result in " + std::string(row_of(dst).key));
    // The system the point was given in keeps the given numbers.
    return src == dst ? in : out;
}

Result convert_full(SystemId from, const Coordinates& in, SystemId to, int mgrs_digits,
                    Profile profile) {
    const int src = checked(from), dst = checked(to);
    check_digits(mgrs_digits);
    const Geographic g = front_end(src, in, profile);
    Fan f{};
    fan_out(profile, f, row_of(src).datum, g, datum_bit(dst));
    Result r{};
    // fill clears r.mgrs, so the reference is set after it. A point outside the MGRS domain leaves
    // it empty without an error, unlike in to_mgrs.
    fill(dst, f, profile == Profile::Exact ? project_exact(dst, f) : PROJECT(dst, f), r);
    if (row_of(dst).kind == Kind::Mgrs) r.mgrs = mgrs_of(dst, f, mgrs_digits, profile);
    if (std::isnan(in.h)) r.coord.h = NaN;
    // The system the point was given in keeps the given numbers.
    if (src == dst) r.coord = in;
    // After the given numbers are put back, so for src == dst only the computed convergence and
    // scale can still fail.
    finite_or_throw(dst, r, std::isnan(in.h));
    return r;
}

void convert_all(SystemId from, const Coordinates& in, std::span<Result> out, int mgrs_digits,
                 Profile profile) {
    const int src = checked(from);
    // out is indexed by catalogue position, so its length must be that of the catalogue.
    if (out.size() != static_cast<std::size_t>(CATALOGUE().size()))
        throw Error("griv: convert_all needs one result per system");
    check_digits(mgrs_digits);
    fill_systems(src, in, SystemSet::first(CATALOGUE().size()), out, mgrs_digits, profile);
}

void convert_some(SystemId from, const Coordinates& in, std::span<const SystemId> wanted,
                  std::span<Result> out, int mgrs_digits, Profile profile) {
    const int src = checked(from);
    // Still one entry per catalogue row and not per wanted system: the result for an id is
    // out[id.index], and the entries not asked for are left as they were.
    if (out.size() != static_cast<std::size_t>(CATALOGUE().size()))
        throw Error("griv: convert_some needs one result per system");
    check_digits(mgrs_digits);
    // As a set it absorbs repeated ids, and each is checked before any conversion starts.
    SystemSet systems;
    for (SystemId id : wanted) systems.insert(checked(id));
    fill_systems(src, in, systems, out, mgrs_digits, profile);
}

std::vector<Result> convert_all(SystemId from, const Coordinates& in, int mgrs_digits,
                                Profile profile) {
    std::vector<Result> out(CATALOGUE().size());
    convert_all(from, in, out, mgrs_digits, profile);
    return out;
}

void convert_all(std::string_view mgrs_ref, SystemId mgrs_system, std::span<Result> out,
                 int mgrs_digits, Profile profile, double h) {
    const int sys = checked_mgrs(mgrs_system);
    check_digits(mgrs_digits);
    if (out.size() != static_cast<std::size_t>(CATALOGUE().size()))
        throw Error("griv: convert_all needs one result per system");
    if (std::isinf(h)) throw Error("griv: coordinates must be finite numbers");
    const bool no_height = std::isnan(h);
    if (profile == Profile::Classic) {
        // from_mgrs returns latitude and Greenwich longitude with height 0. The caller's height
        // replaces it, NaN included, and the usual conversion runs from the geographic system of
        // that datum.
        Coordinates c = from_mgrs(mgrs_ref, mgrs_system, profile);
        c.h = h;
        convert_all(mgrs_datum_system(mgrs_system), c, out, mgrs_digits, profile);
    } else {
        // The corner on the exact UTM of its own zone; that grid shows it as
        // the reference names it.
        int k = 0;
        double E = 0, N = 0;
        if (!mgrs_square(mgrs_ref, k, E, N)) throw Error(unusable(mgrs_ref));
        const DatumKey datum = row_of(sys).datum;
        const double lam0 = ZONE_MERIDIAN(k);
        Geographic g = front_end_utm(datum, lam0, E, N);
        // front_end_utm gives the point at height 0; the height must be set before the fan, since
        // the datum shifts work on geocentric coordinates.
        g.h = no_height ? 0.0 : h;
        fill_from(datum, g, SystemSet::first(CATALOGUE().size()), out, mgrs_digits, profile, no_height);
        // Runs after fill_from, to put the corner's own numbers over those of the round trip. Only
        // c1 and c2 are replaced; height, convergence, scale and area stay.
        for (const GridSystem& gs : CATALOGUE().grids) {
            // Scale and false easting are compared exactly, but the central meridian is an angle
            // in radians and gets a tolerance of 1e-12, a few micrometres on the ground.
            if (gs.datum != datum || gs.k0 != GAUSS_K0 || gs.falseEasting != MGRS_FALSE_EASTING ||
                std::fabs(gs.centralMeridian - lam0) > 1e-12)
                continue;
            // E counts from the central meridian: with a false easting of 500000, E = -200000 is
            // shown as 300000.
            out[gs.system].coord.c1 = E + MGRS_FALSE_EASTING;
            out[gs.system].coord.c2 = N;
        }
    }
    // The reference itself, not the square its corner falls in after the
    // round trip through the projection: cut or padded to the digits asked.
    out[sys].mgrs = mgrs_normalised(mgrs_ref, mgrs_digits);
}

std::string to_mgrs(SystemId from, const Coordinates& in, SystemId mgrs_system, int digits,
                    Profile profile) {
    const int src = checked(from), dst = checked_mgrs(mgrs_system);
    check_digits(digits);
    Fan f{};
    fan_out(profile, f, row_of(src).datum, front_end(src, in, profile), datum_bit(dst));
    std::string ref = mgrs_of(dst, f, digits, profile);
    // Here the reference is the whole answer, so the empty string that convert_full lets through
    // becomes an error.
    if (ref.empty()) throw Error("griv: the point lies outside the MGRS zones 31-60, bands N-W");
    return ref;
}

Coordinates from_mgrs(std::string_view ref, SystemId mgrs_system, Profile profile) {
    const int sys = checked_mgrs(mgrs_system);
    const DatumKey datum = row_of(sys).datum;
    const Datum& d = CATALOGUE().datums[datum];
    if (profile == Profile::Exact) {
        int k = 0;
        double E = 0, N = 0;
        if (!mgrs_square(ref, k, E, N)) throw Error(unusable(ref));
        const Geographic g = front_end_utm(datum, ZONE_MERIDIAN(k), E, N);
        // The longitude is turned from Monte Mario to the datum's own count. A reference carries
        // no height, so 0 is returned.
        return {DSANG(g.phi), DSANG(g.lam + d.MM_OFFSET), 0.0};
    }
    double lon = 0, lat = 0;
    // The decoder writes longitude before latitude; the return puts latitude first, as the public
    // order of geographic systems has it.
    if (!DECODE_MGRS_ANY(d.a, d.b, ref, lon, lat)) throw Error(unusable(ref));
    return {DSANG(lat), DSANG(lon), 0.0};
}

SystemId mgrs_datum_system(SystemId mgrs_system) {
    const int sys = checked_mgrs(mgrs_system);
    for (int i = 0; i < CATALOGUE().size(); ++i) {
        const SystemRow& r = row_of(i);
        // Takes the first match in catalogue order. The classic convert_all passes from_mgrs's
        // longitude to this system unchanged, so both must count it from the same meridian.
        if (r.kind == Kind::Geographic && r.datum == row_of(sys).datum && r.lon0 == 0.0)
            return id_of(i);
    }
    throw Error("griv: no geographic system for this MGRS datum");
}

bool in_area(SystemId id, const Coordinates& in) {
    const int sys = checked(id);
    // Needs only the point on the system's own datum, so no fan is computed. The checks of
    // front_end hold here too: an MGRS system or a coordinate that is not finite throws and does
    // not return false.
    return within(CATALOGUE().areas[sys], front_end(sys, in, Profile::Exact));
}

}  // namespace griv
