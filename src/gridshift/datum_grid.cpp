/*
 * Shifts coordinates between two datums through an NTv2 grid file, with PROJ doing the
 * interpolation. A constructor reads the overview, settles the two datums from the header or the
 * caller's names, then opens the grid; opening first checks the whole body, using the byte order
 * and sub-grid count found in the overview. A conversion goes to the datum's geographic system,
 * through the grid, and on to the wanted systems by the library's own conversions. Targets that do
 * not lie across the grid's pair of datums bypass it. The PROJ objects live in one State per grid,
 * whose mutex serialises their use.
 */
#include "griv/datum_grid.hpp"

#include <proj.h>

#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <vector>

#include "chains/catalogue.hpp"
#include "gridshift/proj_file.hpp"

namespace griv {
namespace {

// An NTv2 overview: NUM_OREC records of an 8-byte name and an 8-byte value.
constexpr std::size_t RECORD = 16;
// With 16-byte records this puts the end of the overview, and the start of the first sub-grid
// header, at byte 176.
constexpr std::size_t OVERVIEW_RECORDS = 11;
// The records read, by position.
constexpr std::size_t NUM_OREC = 0, NUM_FILE = 2, SYSTEM_F = 5, SYSTEM_T = 6, MAJOR_F = 7,
                      MINOR_F = 8, MAJOR_T = 9, MINOR_T = 10;

// The datums a grid may join: those whose geographic system counts longitudes
// from Greenwich, as NTv2 does. The geographic system of each has its key.
constexpr std::array<std::string_view, 5> GRID_DATUMS = {"roma40", "ed50", "wgs84", "rdn2008",
                                                         "etrs89"};

// The names NTv2 headers give the datums of central Italy.
struct HeaderName {
    std::string_view name, datum;
};
// Looked up with text that has been through folded(), so a name added here must be lower case and
// without blanks. The datum on the right must be one of GRID_DATUMS, since it is later passed to
// system_of_datum.
constexpr HeaderName HEADER_NAMES[] = {
    {"r40", "roma40"},     {"mm1940", "roma40"},  {"roma40", "roma40"},   {"e50", "ed50"},
    {"ed50", "ed50"},      {"f00", "rdn2008"},    {"etrf2000", "rdn2008"}, {"rdn2008", "rdn2008"},
    {"f89", "etrs89"},     {"etrf89", "etrs89"},  {"etrs89", "etrs89"},   {"igm95", "etrs89"},
    {"wgs84", "wgs84"},
};

// Drops blanks, tabs and NULs wherever they stand, not just at the end, and lowers ASCII letters
// without asking the locale: "ROMA 40" padded with NULs becomes "roma40".
std::string folded(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\0') continue;
        r.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return r;
}

// Header fields are padded to a fixed width with blanks or NULs. Only the tail is trimmed, so
// inner and leading blanks still count when names are compared.
std::string text_of(const char* p, std::size_t n) {
    std::string s(p, n);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Puts the value together by shifts, so the result depends on the file's byte order and not on the
// machine's. The bytes 0B 00 00 00 with big false, or 00 00 00 0B with big true, both give 11.
std::int32_t int_of(const unsigned char* p, bool big) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[big ? 3 - i : i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// The bits are gathered in an integer as in int_of and then copied with memcpy, because reading
// the bytes through a double pointer would break the aliasing and alignment rules.
double double_of(const unsigned char* p, bool big) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[big ? 7 - i : i]) << (8 * i);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// The lookup is dereferenced without a test, so the datum must be a key that find_system knows;
// callers pass keys from HEADER_NAMES or GRID_DATUMS.
SystemId system_of_datum(std::string_view datum) { return *find_system(datum); }

// The semi-major axis (m) of the ellipsoid of a system's datum.
double semi_major_axis(SystemId id) { return CATALOGUE().datums[CATALOGUE().rows[id.index].datum].ell.a; }

// The datum key a user's name stands for: a header name, a datum key or a
// system of the catalogue.
std::string_view datum_given(std::string_view name, const std::string& path) {
    // Header names are tried before the catalogue, so "igm95" gives etrs89 here without being
    // looked up as a system.
    if (const auto d = grid_datum_named(name)) return *d;
    if (const auto id = find_system(name)) {
        const std::string_view d = info(*id).datum;
        // Returns the matching entry of GRID_DATUMS and not d, so that the view kept in State
        // points at a string literal.
        for (std::string_view g : GRID_DATUMS)
            if (g == d) return g;
        throw GridDatumError("griv: --grid " + path + ": " + std::string(name) + " is on datum " +
                             std::string(d) +
                             ", which no grid joins (roma40, ed50, wgs84, rdn2008, etrs89)");
    }
    throw GridDatumError("griv: --grid " + path + ": unknown datum or system \"" +
                         std::string(name) + "\" (roma40, ed50, wgs84, rdn2008, etrs89)");
}


// The whole file checked as PROJ would read it, so that a damaged grid is
// refused with its reason before PROJ sees it: every sub-grid's eleven
// records named, its extent and spacing positive, GS_COUNT the nodes of its
// extent, its shifts present and finite, its name unique and its parent
// NONE or another sub-grid of the file.
void check_ntv2_body(const std::string& path, const Ntv2Overview& o) {
    // Call this after read_ntv2_overview has accepted the same file: the byte order and the number
    // of sub-grids are taken from o, and the overview's 176 bytes are read here without another
    // length test.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw GridFileError("cannot open " + path + ": " + std::strerror(errno));
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw GridFileError("cannot read " + path + ": " + std::strerror(errno));
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const auto fail = [&](const std::string& why) -> GridFileError {
        return GridFileError(path + ": a damaged NTv2 grid: " + why);
    };
    const std::int32_t orec = int_of(bytes + 8, o.big_endian);
    if (orec != static_cast<std::int32_t>(OVERVIEW_RECORDS))
        throw fail("NUM_OREC is " + std::to_string(orec) + ", not 11");
    // From here `at` is the offset of the current sub-grid's header. It moves by 176 bytes past
    // the header and then by 16 bytes a node, so the first sub-grid's nodes start at byte 352.
    std::size_t at = RECORD * OVERVIEW_RECORDS;
    static constexpr const char* SUB_RECORDS[] = {"SUB_NAME", "PARENT  ", "CREATED ", "UPDATED ",
                                                   "S_LAT   ", "N_LAT   ", "E_LONG  ", "W_LONG  ",
                                                   "LAT_INC ", "LONG_INC", "GS_COUNT"};
    std::vector<std::string> names, parents;
    std::set<std::string> seen;
    for (int g = 0; g < o.subgrids; ++g) {
        const std::string which = "sub-grid " + std::to_string(g + 1);
        // The length is tested before any record of this header is touched, because all the reads
        // below index straight into the buffer.
        if (file.size() < at + RECORD * std::size(SUB_RECORDS))
            throw fail("truncated: the header of " + which + " of " + std::to_string(o.subgrids) +
                       " is missing");
        for (std::size_t r = 0; r < std::size(SUB_RECORDS); ++r) {
            // Names are compared without their trailing blanks or NULs.
            const std::string want = text_of(SUB_RECORDS[r], 8);
            const std::string got = text_of(file.data() + at + RECORD * r, 8);
            if (got != want)
                throw fail(which + ": record " + std::to_string(r + 1) + " is \"" + got +
                           "\", not " + want);
        }
        const std::string name = text_of(file.data() + at + 8, 8);
        const std::string parent = text_of(file.data() + at + RECORD + 8, 8);
        const std::string label = which + " \"" + name + "\"";
        // Sub-grids refer to their parents by name, so a repeated name would make the parent links
        // ambiguous.
        if (!seen.insert(name).second)
            throw fail("two sub-grids are named \"" + name + "\"");
        names.push_back(name);
        parents.push_back(parent);
        // Reads the value half of record r, which follows the 8-byte name. The indices follow
        // SUB_RECORDS, so 4 is S_LAT and 9 is LONG_INC.
        const auto value = [&](std::size_t r) {
            return double_of(bytes + at + RECORD * r + 8, o.big_endian);
        };
        const double s = value(4), n = value(5), e = value(6), w = value(7), dlat = value(8),
                     dlon = value(9);
        for (double v : {s, n, e, w, dlat, dlon})
            if (!std::isfinite(v)) throw fail(label + ": its extent or spacing is not finite");
        // NTv2 counts longitude positive to the west, which is why W_LONG has to be the larger
        // bound. The negated comparisons also reject a NaN, though the loop above has already done
        // so.
        if (!(dlat > 0) || !(dlon > 0) || !(n > s) || !(w > e))
            throw fail(label + ": its extent or spacing is empty or negative");
        // Nodes lie on both bounds, hence the + 1: with S_LAT 0, N_LAT 3600 and LAT_INC 300 there
        // are 13 rows. The units cancel.
        const double rows = (n - s) / dlat + 1, cols = (w - e) / dlon + 1;
        // The tolerance absorbs the rounding of the division. The limit of 1e9 nodes keeps the
        // product within a 32-bit GS_COUNT and bounds the size computed from it below.
        if (std::fabs(rows - std::round(rows)) > 1e-6 || std::fabs(cols - std::round(cols)) > 1e-6 ||
            rows * cols > 1e9)
            throw fail(label + ": its extent is no whole number of its spacing");
        const std::int32_t count = int_of(bytes + at + RECORD * 10 + 8, o.big_endian);
        const double nodes = std::round(rows) * std::round(cols);
        // Once this holds, count is positive, so the casts to size_t that follow cannot turn a
        // negative number into a huge one.
        if (static_cast<double>(count) != nodes)
            throw fail(label + ": GS_COUNT is " + std::to_string(count) + ", its extent has " +
                       std::to_string(static_cast<long long>(nodes)) + " nodes");
        at += RECORD * std::size(SUB_RECORDS);
        // A node is four 4-byte floats: two shifts and two accuracies.
        const std::size_t need = static_cast<std::size_t>(count) * 16;
        if (file.size() < at + need)
            throw fail("truncated: " + label + " holds " + std::to_string(count) +
                       " nodes, the file ends " + std::to_string(at + need - file.size()) +
                       " bytes short of them");
        // k counts floats, not nodes, which is why it steps by 4 and why the message divides it by
        // 4. For the second node k is 4, and its longitude shift is float 5, at byte 20 of the
        // node data.
        for (std::size_t k = 0; k < static_cast<std::size_t>(count) * 4; k += 4) {
            for (std::size_t c = 0; c < 2; ++c) {  // the shifts; accuracies may be -1 or anything
                const unsigned char* p = bytes + at + 4 * (k + c);
                std::uint32_t u = 0;
                for (int i = 0; i < 4; ++i)
                    u |= static_cast<std::uint32_t>(p[o.big_endian ? 3 - i : i]) << (8 * i);
                float f;
                std::memcpy(&f, &u, sizeof f);
                if (!std::isfinite(f))
                    throw fail(label + ": the " + std::string(c == 0 ? "latitude" : "longitude") +
                               " shift of node " + std::to_string(k / 4 + 1) + " is not finite");
            }
        }
        at += need;
    }
    // Parents are checked in a second pass, because a child may stand before its parent in the
    // file and `seen` is complete only now.
    for (std::size_t g = 0; g < names.size(); ++g) {
        if (folded(parents[g]) == "none") continue;
        if (parents[g] == names[g] || !seen.count(parents[g]))
            throw fail("sub-grid \"" + names[g] + "\" names a parent \"" + parents[g] +
                       "\" that is no other sub-grid of the file");
    }
}

// The file's absolute path, as PROJ is given it.
std::string absolute_path(const std::string& path) {
    // PROJ looks for relative grid names in its own resource directories too, so a relative path
    // could lead it to another file. The path is tidied as text only; symbolic links are not
    // resolved.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) throw GridFileError(path + ": " + ec.message());
    return p.lexically_normal().string();
}

constexpr double DEG = 3.14159265358979323846 / 180.0;

}  // namespace

// Reads just the fixed overview, and recognises the format by four record names in their places.
// The names are compared before the byte order is known, which works because they are plain text.
Ntv2Overview read_ntv2_overview(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw GridFileError("cannot open " + path + ": " + std::strerror(errno));
    std::array<char, RECORD * OVERVIEW_RECORDS> head{};
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto rec = [&](std::size_t i) { return head.data() + RECORD * i; };
    const auto named = [&](std::size_t i, const char* name) {
        return std::memcmp(rec(i), name, 8) == 0;
    };
    // A short read leaves zeros in head, but it is refused here by the byte count before any
    // number is decoded.
    if (in.gcount() != static_cast<std::streamsize>(head.size()) || !named(NUM_OREC, "NUM_OREC") ||
        !named(NUM_FILE, "NUM_FILE") || !named(SYSTEM_F, "SYSTEM_F") || !named(SYSTEM_T, "SYSTEM_T"))
        throw GridFileError(path + " is not an NTv2 grid (no NTv2 overview records)");
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    const std::int32_t little = int_of(bytes + 8, false);
    Ntv2Overview o;
    // The byte order is inferred from NUM_OREC. A little-endian 11 reads as 11; a big-endian 11
    // read the wrong way round gives 184549376, which is outside 1 to 255, so the file is taken as
    // big-endian. Every later number depends on this choice.
    o.big_endian = !(little > 0 && little < 256);
    o.subgrids = int_of(bytes + RECORD * NUM_FILE + 8, o.big_endian);
    o.system_from = text_of(rec(SYSTEM_F) + 8, 8);
    o.system_to = text_of(rec(SYSTEM_T) + 8, 8);
    const auto value = [&](std::size_t i) { return double_of(bytes + RECORD * i + 8, o.big_endian); };
    o.major_from = value(MAJOR_F);
    o.minor_from = value(MINOR_F);
    o.major_to = value(MAJOR_T);
    o.minor_to = value(MINOR_T);
    // check_ntv2_body loops over this count, so zero or a negative number would let a file without
    // any grid through.
    if (o.subgrids < 1)
        throw GridFileError(path + " is not an NTv2 grid (NUM_FILE " +
                            std::to_string(o.subgrids) + ")");
    return o;
}

// Returns a view of a literal in HEADER_NAMES, which stays valid after the argument is gone.
// Nullopt means that the name is not in that table, not that the catalogue lacks it.
std::optional<std::string_view> grid_datum_named(std::string_view name) {
    const std::string n = folded(name);
    for (const HeaderName& h : HEADER_NAMES)
        if (n == h.name) return h.datum;
    return std::nullopt;
}

// Held through a pointer because it has a mutex, which cannot be moved: moving a DatumGrid hands
// over the pointer and leaves the PROJ objects and the lock where they are.
struct DatumGrid::State {
    std::string path;      // as named, in messages
    gridshift::ProjFile file;  // the file PROJ opens
    Ntv2Overview overview;
    std::string_view from, to;
    SystemId from_system{0}, to_system{0};
    // Mutable, so that the const shift can lock it. A PROJ context and the objects made in it must
    // not be used by two threads at once.
    mutable std::mutex lock;
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;

    // The transformation goes before the context it was created in. `file` is a member and is
    // therefore destroyed after this body, when PROJ has let go of it. This also cleans up when
    // open throws halfway.
    ~State() {
        if (pj) proj_destroy(pj);
        if (ctx) proj_context_destroy(ctx);
    }

    // The body check comes first so that a damaged file is reported with its own reason. The
    // context must exist before proj_create, and it has to be the one made for this file.
    void open() {
        check_ntv2_body(path, overview);
        file = gridshift::proj_file(absolute_path(path));
        ctx = gridshift::context_for(file);
        if (!ctx) throw GridFileError(path + ": PROJ has no context to give");
        const std::string def = "+proj=hgridshift +grids=" + file.name;
        pj = proj_create(ctx, def.c_str());
        if (!pj)
            throw GridFileError(path + ": PROJ cannot read it as a grid (" +
                                proj_context_errno_string(ctx, proj_context_errno(ctx)) + ")");
    }

    // lat, lon in degrees; nullopt outside.
    std::optional<Coordinates> shift(const Coordinates& p, PJ_DIRECTION dir) const {
        // A NaN or infinity is reported as bad input, so that nullopt keeps the single meaning of
        // no result from the grid.
        if (!std::isfinite(p.c1) || !std::isfinite(p.c2))
            throw BadField("coordinates must be finite numbers");
        std::lock_guard<std::mutex> hold(lock);
        // PROJ keeps the last error on the object, so it is cleared first; otherwise an earlier
        // point outside the grid could make this one look failed.
        proj_errno_reset(pj);
        // c1 is latitude and c2 longitude, while PROJ wants longitude first and both in radians.
        // The height is not given to PROJ; it is passed through unchanged in the result.
        PJ_COORD c = proj_coord(p.c2 * DEG, p.c1 * DEG, 0, 0);
        const PJ_COORD r = proj_trans(pj, dir, c);
        if (proj_errno(pj) != 0 || !std::isfinite(r.lp.lam) || !std::isfinite(r.lp.phi) ||
            r.lp.lam == HUGE_VAL) {
            proj_errno_reset(pj);
            return std::nullopt;
        }
        return Coordinates{r.lp.phi / DEG, r.lp.lam / DEG, p.h};
    }
};

// Takes the datums from the header. Both names must be known and must differ, and all of this is
// settled before the costlier check and opening of the file. If a step throws, state_ releases
// whatever was already made.
DatumGrid::DatumGrid(const std::string& path) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.overview = read_ntv2_overview(path);
    const auto f = grid_datum_named(s.overview.system_from);
    const auto t = grid_datum_named(s.overview.system_to);
    if (!f || !t)
        throw GridDatumError("griv: --grid " + path + ": its header names SYSTEM_F \"" +
                             s.overview.system_from + "\" and SYSTEM_T \"" +
                             s.overview.system_to +
                             "\"; griv knows " + std::string(!f ? "not the first" : "not the second") +
                             ": give the datums with --grid-datums FROM,TO");
    if (*f == *t)
        throw GridDatumError("griv: --grid " + path + ": its header names one datum twice (" +
                             std::string(*f) + "): give the datums with --grid-datums FROM,TO");
    s.from = *f;
    s.to = *t;
    s.from_system = system_of_datum(s.from);
    s.to_system = system_of_datum(s.to);
    s.open();
}

// The caller's names replace the header's, which are not consulted here, so a wrong or swapped
// pair is accepted. ellipsoid_mismatch is the means to notice some of those cases.
DatumGrid::DatumGrid(const std::string& path, std::string_view from, std::string_view to)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    s.overview = read_ntv2_overview(path);
    s.from = datum_given(from, path);
    s.to = datum_given(to, path);
    // Compared after resolution, so two different names for one datum, such as "f89" and "igm95",
    // are refused as well.
    if (s.from == s.to)
        throw GridDatumError("griv: --grid " + path + ": " + std::string(from) + " and " +
                             std::string(to) + " are both on datum " + std::string(s.from));
    s.from_system = system_of_datum(s.from);
    s.to_system = system_of_datum(s.to);
    s.open();
}

// Returns a message for the first end whose stated axis differs by more than a metre, or an empty
// string. It compares major axes alone, so a swapped pair goes unnoticed where both ellipsoids
// share theirs, as GRS80 and WGS84 do at 6378137 m; the International ellipsoid's 6378388 m stands
// out by 251 m.
std::string DatumGrid::ellipsoid_mismatch() const {
    const State& s = *state_;
    const struct {
        const char* record;
        double header;
        std::string_view datum;
        SystemId system;
    } ends[] = {{"MAJOR_F", s.overview.major_from, s.from, s.from_system},
                {"MAJOR_T", s.overview.major_to, s.to, s.to_system}};
    for (const auto& e : ends) {
        const double a = semi_major_axis(e.system);
        if (!(e.header > 0.0) || std::fabs(e.header - a) <= 1.0) continue;  // 0: not stated
        const auto metres = [](double v) {  // '.' whatever the C locale
            // Large enough for any double in fixed notation: up to 309 digits before the point,
            // three after it and a sign. A corrupt header value therefore still prints.
            char b[400];
            const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 3);
            return std::string(b, r.ptr);
        };
        return "--grid " + s.path + ": its " + e.record + ", " + metres(e.header) +
               " m, is not the semi-major axis of " + std::string(e.datum) + "'s ellipsoid, " +
               metres(a) + " m (the datum pair the wrong way round, or another grid's?)";
    }
    return {};
}

// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it.
// After a move the source holds no State, and may only be destroyed or assigned to.
DatumGrid::~DatumGrid() = default;
DatumGrid::DatumGrid(DatumGrid&&) noexcept = default;
DatumGrid& DatumGrid::operator=(DatumGrid&&) noexcept = default;

const std::string& DatumGrid::path() const { return state_->path; }
const Ntv2Overview& DatumGrid::overview() const { return state_->overview; }
std::string_view DatumGrid::from_datum() const { return state_->from; }
std::string_view DatumGrid::to_datum() const { return state_->to; }
SystemId DatumGrid::from_system() const { return state_->from_system; }
SystemId DatumGrid::to_system() const { return state_->to_system; }

// Degrees in and out, on the geographic systems of from_datum and to_datum; inverse goes the other
// way.
std::optional<Coordinates> DatumGrid::forward(const Coordinates& p) const {
    return state_->shift(p, PJ_FWD);
}
std::optional<Coordinates> DatumGrid::inverse(const Coordinates& p) const {
    return state_->shift(p, PJ_INV);
}

// True in either direction across the pair. Two systems on the same datum give false, since the
// constructors ensure that the two ends differ.
bool DatumGrid::shifts(SystemId from, SystemId to) const {
    const std::string_view a = info(from).datum, b = info(to).datum;
    return (a == state_->from && b == state_->to) || (a == state_->to && b == state_->from);
}

Coordinates DatumGrid::convert(SystemId from, const Coordinates& in, SystemId to) const {
    if (!shifts(from, to)) return griv::convert(from, in, to);
    if (info(to).kind == Kind::Mgrs) return griv::convert(from, in, to);  // throws as the library
    // convert_some wants one slot for each system of the catalogue and fills them by index, so the
    // vector has full size even for a single target.
    std::vector<Result> out(systems().size());
    const SystemId wanted[] = {to};
    convert_some(from, in, wanted, out);
    return out[to.index].coord;
}

// Returns true when the point lay outside the grid and the library's own shift was used instead,
// so that the caller can say so. Otherwise it returns false, also when no target needed the grid.
bool DatumGrid::convert_some(SystemId from, const Coordinates& in,
                             std::span<const SystemId> wanted, std::span<Result> out,
                             int mgrs_digits, bool fallback) const {
    if (out.size() != systems().size())
        throw Error("griv: convert_some needs one result per system");
    std::vector<SystemId> plain, gridded;
    // The targets are split because one request may mix systems on both sides of the grid, and
    // those the grid does not concern must get the library's plain result.
    for (SystemId id : wanted) (shifts(from, id) ? gridded : plain).push_back(id);
    if (gridded.empty()) {
        griv::convert_some(from, in, wanted, out, mgrs_digits);
        return false;
    }
    // At least one target is gridded, so from's datum is known to be one of the two ends; testing
    // one end is enough to know the direction.
    const bool forward = info(from).datum == state_->from;
    const SystemId here = forward ? state_->from_system : state_->to_system;
    const SystemId there = forward ? state_->to_system : state_->from_system;
    // The point on its datum's geographic system, and the height the
    // seven-parameter shift gives it on the other datum.
    const Coordinates g = griv::convert(from, in, here);
    const std::optional<Coordinates> moved = forward ? state_->shift(g, PJ_FWD)
                                                     : state_->shift(g, PJ_INV);
    // With fallback, all the wanted systems are converted again by the library, so that one answer
    // does not mix results with and without the grid.
    if (!moved) {
        if (!fallback) throw OutsideGrid("outside the grid " + state_->path);
        griv::convert_some(from, in, wanted, out, mgrs_digits);
        return true;
    }
    Coordinates p = *moved;
    // The grid moves latitude and longitude alone, so the height comes from the seven-parameter
    // conversion. An unknown height stays NaN.
    p.h = std::isnan(in.h) ? in.h : griv::convert(from, in, there).h;
    // Plain targets start from the original input, not from the shifted point. The gridded ones
    // start from p on `there`, which shares their datum, so no second datum shift is applied.
    if (!plain.empty()) griv::convert_some(from, in, plain, out, mgrs_digits);
    griv::convert_some(there, p, gridded, out, mgrs_digits);
    return false;
}

}  // namespace griv
