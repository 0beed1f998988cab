/*
 * Turns records from a text table or a sheet into coordinate rows, working out which column holds
 * what. table_options_of checks the option texts and builds a TableOptions holding a Layout, and a
 * PointTable is constructed from it. read_header has to run before next: it reads the first
 * record, settles the layout from the header or by position, and holds that record back if it is
 * data. next then passes each record to read_point under that layout. Unusable options or headers
 * throw ColumnsError, while an unusable row comes back as a Rejection with a 1-based column, so
 * reading can go on.
 */
#include "intake/table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "intake/column_names.hpp"
#include "text/ascii.hpp"

namespace griv::intake {
namespace {

using ascii::lower;
using ascii::trim;
using column_names::Names;

// Stands in for a missing height. NaN compares unequal even to itself, so test has_h and not the
// value.
constexpr double NO_HEIGHT = std::numeric_limits<double>::quiet_NaN();

// Turns a slot given by name into a 0-based index, ignoring case and outer blanks. A slot that
// already has an index, or is absent, passes through unchanged, so resolving a layout twice does
// no harm. If two header fields carry the name, the leftmost is taken.
void resolve_slot(Slot& s, const std::vector<std::string>& header) {
    if (s.index != Slot::BY_NAME) return;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (lower(trim(header[i])) == lower(trim(s.name))) {
            s.index = static_cast<int>(i);
            return;
        }
    throw ColumnsError{"no column named \"" + s.name + "\" in the header"};
}

// The first column whose name is among `names` (preferring the earlier
// names); ABSENT when none, `ambiguous` set when two columns take one name.
int column_named(const std::vector<std::string>& header, Names names, bool& ambiguous) {
    // The names form the outer loop, so their order outranks the order of the columns: with names
    // a, b and the header "b,a" the result is 1. Header fields are lowered before comparing, so
    // the names themselves must be in lower case.
    for (std::string_view name : names) {
        int found = Slot::ABSENT;
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (lower(trim(header[i])) != name) continue;
            if (found != Slot::ABSENT) {
                // The flag is set here and nowhere cleared, so one variable can gather the outcome
                // of several calls. The caller has to start it at false. The leftmost of the two
                // columns is still returned.
                ambiguous = true;
                break;
            }
            found = static_cast<int>(i);
        }
        if (found != Slot::ABSENT) return found;
    }
    return Slot::ABSENT;
}

// The column griv's own output names "<key>_<suffix>" (the key alone for an
// empty suffix); ABSENT when none.
int own_column(const std::vector<std::string>& header, std::string_view key,
               std::string_view suffix) {
    std::string name(key);
    if (!suffix.empty()) {
        name += '_';
        name.append(suffix);
    }
    for (std::size_t i = 0; i < header.size(); ++i)
        if (lower(trim(header[i])) == name) return static_cast<int>(i);
    return Slot::ABSENT;
}

// A header's column name: it begins with a letter (any non-ASCII byte counts
// as one) or '_' and has no more digits than letters: "lat", "Est (m)",
// "wgs84_lat", not "43.5x", "N43.5", "-" or an empty field.
bool looks_like_name(std::string_view s) {
    s = trim(s);
    if (s.empty()) return false;
    auto letter = [](char c) {
        // In UTF-8 each byte of a non-ASCII character is 0x80 or above, so an accented letter
        // counts as two or more letters below.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    if (!letter(s.front()) && s.front() != '_') return false;
    int letters = 0, digits = 0;
    for (char c : s) {
        if (letter(c)) ++letters;
        if (c >= '0' && c <= '9') ++digits;
    }
    // "wgs84_lat" has six letters and two digits and passes; "N43.5" has one letter and three
    // digits and fails, so a hemisphere letter before a number does not make a name.
    return digits <= letters;
}

// Whether field i of a record may hold a decimal comma: the delimiter is no
// comma, or the field was quoted.
bool comma_ok(const FieldRules& r, const std::vector<bool>& quoted, int i) {
    // In a comma-delimited file an unquoted 1667342,65 has already been split into two fields, so
    // a comma can be a decimal mark only inside quotes. With another delimiter, or Unknown as for
    // a sheet, it is accepted in any field.
    return r.delimiter != Delimiter::Comma ||
           (i >= 0 && static_cast<std::size_t>(i) < quoted.size() &&
            quoted[static_cast<std::size_t>(i)]);
}

}  // namespace

// Reads one item of a column list: empty or "-" gives an absent slot, a whole number a position,
// anything else a name. "3" becomes index 2, while "3rd" stays a name because from_chars stops
// before the end of the item. "0" and "-1" parse as numbers and throw.
Slot slot_of(std::string_view item) {
    item = trim(item);
    Slot s;
    if (item.empty() || item == "-") return s;
    int n = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), n);
    if (ec == std::errc() && end == item.data() + item.size()) {
        if (n < 1) throw ColumnsError{"column numbers start at 1"};
        s.index = n - 1;
    } else {
        s.index = Slot::BY_NAME;
        s.name = std::string(item);
    }
    return s;
}

// Builds the layout from the column list. An empty list means the default order, code,
// coordinates, optional height, and leaves explicit_columns false, which makes read_point insist
// on an exact field count. A given list sets the flag, and rows may then have further fields.
Layout layout_of(const std::string& columns, bool mgrs) {
    Layout l;
    const int coords = mgrs ? 1 : 2;
    if (columns.empty()) {
        l.code.index = 0;
        l.c1.index = 1;
        if (!mgrs) l.c2.index = 2;
        l.h.index = coords + 1;  // optional
        return l;
    }
    l.explicit_columns = true;
    std::vector<Slot> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = columns.find(',', start);
        // After the last comma, comma is npos and the count is huge; substr cuts it to what is
        // left. A trailing comma therefore yields one more, empty item.
        items.push_back(slot_of(std::string_view(columns).substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const int n = static_cast<int>(items.size());
    if (n < coords || n > coords + 2)
        throw ColumnsError{"--columns takes " + std::string(mgrs ? "[code,]reference[,height]"
                                                                 : "[code,]first,second[,height]")};
    std::size_t k = 0;
    // The number of items decides their meaning: "3,1" is the two coordinates without a code, but
    // with three items the first is the code. A height without a code therefore needs a
    // placeholder, as in "-,2,3,4".
    if (n > coords) l.code = items[k++];
    l.c1 = items[k++];
    if (!mgrs) l.c2 = items[k++];
    if (k < items.size()) l.h = items[k++];
    if (l.c1.index == Slot::ABSENT || (!mgrs && l.c2.index == Slot::ABSENT))
        throw ColumnsError{"--columns must name the coordinates"};
    // Names cannot be turned into positions until a header has been read; by_name lets
    // table_options_of require one and read_header refuse to go on without it.
    for (const Slot* s : {&l.code, &l.c1, &l.c2, &l.h})
        if (s->index == Slot::BY_NAME) l.by_name = true;
    return l;
}

// Translates the option texts into a TableOptions and rejects combinations that contradict each
// other or do not fit the kind of system. It needs no input data, so these errors come before any
// row is read.
TableOptions table_options_of(const TableText& t, Kind kind) {
    TableOptions o;
    const std::string delimiter = lower(t.delimiter), encoding = lower(t.encoding),
                      axes = lower(t.axes), keep = lower(trim(t.keep));
    if (delimiter.empty()) o.delimiter = Delimiter::Unknown;
    else if (delimiter == "," || delimiter == "comma") o.delimiter = Delimiter::Comma;
    else if (delimiter == ";" || delimiter == "semicolon") o.delimiter = Delimiter::Semicolon;
    else if (delimiter == "\t" || delimiter == "\\t" || delimiter == "tab") o.delimiter = Delimiter::Tab;
    else if (delimiter == " " || delimiter == "blank" || delimiter == "blanks" || delimiter == "space")
        o.delimiter = Delimiter::Blanks;
    else
        throw ColumnsError{"unknown delimiter \"" + t.delimiter +
                           "\" (comma, semicolon, tab or blanks)"};
    if (encoding.empty()) o.encoding = Encoding::Detect;
    else if (encoding == "utf-8" || encoding == "utf8") o.encoding = Encoding::Utf8;
    else if (encoding == "windows-1252" || encoding == "cp1252") o.encoding = Encoding::Windows1252;
    else if (encoding == "latin-1" || encoding == "latin1" || encoding == "iso-8859-1")
        o.encoding = Encoding::Latin1;
    else
        throw ColumnsError{"unknown encoding \"" + t.encoding +
                           "\" (utf-8, windows-1252 or latin-1)"};
    if (t.header && t.no_header) throw ColumnsError{"--header and --no-header exclude each other"};
    if (t.lonlat && kind != Kind::Geographic)
        throw ColumnsError{"--lonlat applies to geographic systems only"};
    if (!t.angles.empty() && t.angles != "decimal" && kind != Kind::Geographic)
        throw ColumnsError{"--angles applies to geographic systems only"};
    if (!axes.empty() && kind != Kind::Cadastral)
        throw ColumnsError{"--axes applies to cadastral systems only"};
    o.lonlat = t.lonlat;
    // Remembered apart from the form itself: an explicit "decimal" and no choice both give
    // AngleForm::Decimal, but read_point looks for degree marks only when nothing was chosen.
    o.angles_given = !t.angles.empty();
    o.angles = t.angles == "dms"      ? AngleForm::Dms
               : t.angles == "packed" ? AngleForm::Packed
                                      : AngleForm::Decimal;
    o.axes = axes == "gis" ? Axes::Gis : axes == "cadastral" ? Axes::Cadastral : Axes::Unset;
    o.layout = layout_of(t.columns, kind == Kind::Mgrs);
    // "all" and "none" are reserved words here, so a column with such a name can be listed only by
    // its number.
    o.keep = keep == "all" ? KeepRule::All : keep == "none" ? KeepRule::None : KeepRule::Listed;
    if (o.keep == KeepRule::Listed) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = t.keep.find(',', start);
            const Slot s = slot_of(std::string_view(t.keep).substr(start, comma - start));
            if (s.index == Slot::ABSENT) throw ColumnsError{"--keep: an empty column name"};
            o.kept.push_back(s);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    // Must come before the header rule is set below, where by_name wins over no_header and would
    // hide the conflict.
    if (o.layout.by_name && t.no_header)
        throw ColumnsError{"--columns by name needs a header row"};
    o.header = t.header || o.layout.by_name ? HeaderRule::Present
               : t.no_header                ? HeaderRule::Absent
                                            : HeaderRule::Detect;
    return o;
}

// Chooses the input columns to carry over and their output names. names starts with the code
// column's name, so names[i + 1] belongs to columns[i]. The layout should already be resolved,
// since its indices tell which columns to leave out. taken is a private copy of the names already
// in use.
KeptColumns kept_columns(const TableOptions& options, const Layout& layout,
                         const std::vector<std::string>* header, std::vector<std::string> taken) {
    KeptColumns k;
    const int code = layout.code.index;
    // The input's own name for the code column is used if there is a header with a non-blank field
    // there; otherwise the column is called "code".
    const bool named_code = options.keep != KeepRule::None && header && code >= 0 &&
                            code < static_cast<int>(header->size()) &&
                            !trim((*header)[static_cast<std::size_t>(code)]).empty();
    k.names.push_back(named_code ? (*header)[static_cast<std::size_t>(code)] : "code");
    taken.push_back(k.names.front());
    auto keep = [&](int i, std::string name) {
        // Output names stay unique: a column whose name is taken is listed in dropped instead of
        // being kept. The comparison is exact, so "Note" and "note" can both stay.
        if (std::find(taken.begin(), taken.end(), name) != taken.end()) {
            k.dropped.push_back(std::move(name));
            return;
        }
        taken.push_back(name);
        k.columns.push_back(i);
        k.names.push_back(std::move(name));
    };
    switch (options.keep) {
    case KeepRule::None: break;
    case KeepRule::All:
        if (!header) break;
        for (int i = 0; i < static_cast<int>(header->size()); ++i) {
            if (i == code || i == layout.c1.index || i == layout.c2.index || i == layout.h.index)
                continue;
            keep(i, (*header)[static_cast<std::size_t>(i)]);
        }
        break;
    case KeepRule::Listed:
        // The slot is copied, so resolving a name here leaves the options as they were.
        for (Slot s : options.kept) {
            if (s.index == Slot::BY_NAME && !header)
                throw ColumnsError{"--keep by name needs a header row"};
            if (s.index == Slot::BY_NAME) resolve_slot(s, *header);
            if (header && s.index >= static_cast<int>(header->size()))
                throw ColumnsError{"--keep: no column " + std::to_string(s.index + 1) +
                                   " in the header"};
            // Without a header the name is made from the 1-based position: index 3 becomes
            // "field4".
            keep(s.index, header ? (*header)[static_cast<std::size_t>(s.index)]
                                 : "field" + std::to_string(s.index + 1));
        }
        break;
    }
    return k;
}

void Layout::resolve(const std::vector<std::string>& header) {
    for (Slot* s : {&code, &c1, &c2, &h}) resolve_slot(*s, header);
}

CoordinateRoles coordinate_roles(Kind kind) {
    switch (kind) {
    case Kind::Geographic: return {"latitude", "longitude"};
    case Kind::Grid: return {"east", "north"};
    case Kind::Cadastral: return {"X", "Y"};
    case Kind::Mgrs: break;
    }
    return {"reference", ""};
}

// Finds the layout from a header's names, first by the names of griv's own output for this system,
// then by the usual ones. Returns false, leaving layout and said untouched, when a coordinate is
// missing, ambiguous, or both land on one column. On success said describes the choice for a note,
// as in "latitude lat (2), longitude lon (3)".
bool layout_from_names(const std::vector<std::string>& header, SystemId from, bool lonlat,
                       Axes axes, Layout& layout, std::string& said) {
    const Kind kind = info(from).kind;
    const std::string_view key = info(from).key;
    bool ambiguous = false;
    Layout l;
    l.explicit_columns = true;
    const bool mgrs = kind == Kind::Mgrs;
    std::string axes_said;
    // griv's own output: "<key>_lat", "<key>_e", "<key>_x", the key for MGRS.
    const std::span<const std::string_view> suffixes = column_suffixes(kind);
    // Both coordinates have to be there for the pair to count; one alone falls back to the usual
    // names.
    const bool own = mgrs ? own_column(header, key, "") >= 0
                          : own_column(header, key, suffixes[0]) >= 0 &&
                                own_column(header, key, suffixes[1]) >= 0;
    if (own) {
        l.c1.index = own_column(header, key, mgrs ? "" : suffixes[0]);
        l.c2.index = mgrs ? Slot::ABSENT : own_column(header, key, suffixes[1]);
        l.h.index = mgrs ? Slot::ABSENT : own_column(header, key, "h");
        // c1 means the coordinate that is given first, so under lonlat it has to hold the
        // longitude. read_point swaps the two back; both swaps must stay in step.
        if (lonlat) std::swap(l.c1.index, l.c2.index);
    } else {
        Names first = column_names::MGRS, second;
        switch (kind) {
        case Kind::Geographic:
            first = column_names::LATITUDE, second = column_names::LONGITUDE;
            break;
        case Kind::Grid: first = column_names::EAST, second = column_names::NORTH; break;
        case Kind::Cadastral:
            first = column_names::CADASTRAL_X, second = column_names::CADASTRAL_Y;
            break;
        case Kind::Mgrs: break;
        }
        l.c1.index = column_named(header, first, ambiguous);
        l.c2.index = mgrs ? Slot::ABSENT : column_named(header, second, ambiguous);
        if (lonlat) std::swap(l.c1.index, l.c2.index);
        if (ambiguous || l.c1.index == Slot::ABSENT || (!mgrs && l.c2.index == Slot::ABSENT) ||
            l.c1.index == l.c2.index)
            return false;
        // A cadastral pair named x and y: the cadastral or the GIS reading.
        if (kind == Kind::Cadastral &&
            lower(trim(header[static_cast<std::size_t>(l.c1.index)])) == "x" &&
            lower(trim(header[static_cast<std::size_t>(l.c2.index)])) == "y") {
            // c1 is the northward X. For the header "code,x,y" the cadastral reading gives c1 = 1
            // and c2 = 2; the GIS reading takes x as east, so it becomes c1 = 2 and c2 = 1.
            if (axes == Axes::Gis) std::swap(l.c1.index, l.c2.index);
            if (axes == Axes::Unset)
                axes_said = "; x and y read as the cadastral X (north) and Y (east): --axes gis "
                            "reads x as east";
        }
        l.h.index = column_named(header, column_names::HEIGHT, ambiguous);
    }
    const CoordinateRoles roles = coordinate_roles(kind);
    const char *role1 = roles.first, *role2 = roles.second;
    if (lonlat) std::swap(role1, role2);
    l.code.index = column_named(header, column_names::CODE, ambiguous);
    // One column must not serve two roles. Coordinates win over height and code, and height wins
    // over code.
    for (Slot* s : {&l.h, &l.code})
        if (s->index == l.c1.index || s->index == l.c2.index) s->index = Slot::ABSENT;
    if (l.code.index == l.h.index) l.code.index = Slot::ABSENT;
    // No code by name: the first column, as without a header, when it is free.
    if (l.code.index == Slot::ABSENT && l.c1.index != 0 && l.c2.index != 0 && l.h.index != 0)
        l.code.index = 0;
    auto tell = [&](const char* role, const Slot& s) {
        if (s.index < 0) return;
        if (!said.empty()) said += ", ";
        said += std::string(role) + " " + header[static_cast<std::size_t>(s.index)] + " (" +
                std::to_string(s.index + 1) + ")";
    };
    said.clear();
    tell(role1, l.c1);
    if (!mgrs) tell(role2, l.c2);
    tell("height", l.h);
    tell("code", l.code);
    if (l.code.index < 0) said += "; no code column: the rows are numbered";
    said += axes_said;
    layout = l;
    return true;
}

// Reads one record into c, or says which column is unusable and why. For MGRS the coordinates stay
// unset and the reference is handed on in texts[0]. The texts are views into f and are valid only
// while f is unchanged.
std::optional<Rejection> read_point(const std::vector<std::string>& f,
                                    const std::vector<bool>& quoted, const Layout& l,
                                    const FieldRules& rules, Coordinates& c, bool& has_h,
                                    std::string_view texts[2], bool& dms_found) {
    const Kind kind = rules.kind;
    const int n = static_cast<int>(f.size());
    if (!l.explicit_columns) {
        const int coords = kind == Kind::Mgrs ? 1 : 2;
        // A count that is too low points at the first missing column, one that is too high at the
        // first surplus one. With two coordinates, 2 fields report column 3 and 5 fields report
        // column 5.
        if (n != coords + 1 && n != coords + 2)
            return Rejection{n < coords + 1 ? n + 1 : coords + 3,
                             "wrong number of fields: " + std::to_string(n) + ", expected " +
                                 std::to_string(coords + 1) + " or " +
                                 std::to_string(coords + 2)};
    } else {
        int need = 0;
        // An absent slot has a negative index and adds nothing to need. A row must reach its
        // rightmost assigned column, height included: with columns 1,2,3,4 a three-field row is
        // rejected, while an empty fourth field just means no height.
        for (const Slot* s : {&l.code, &l.c1, &l.c2, &l.h}) need = std::max(need, s->index + 1);
        if (n < need)
            return Rejection{n + 1, "wrong number of fields: " + std::to_string(n) +
                                        ", expected at least " + std::to_string(need)};
    }
    double h = 0;
    has_h = l.h.index >= 0 && l.h.index < n &&
            !trim(f[static_cast<std::size_t>(l.h.index)]).empty();
    if (has_h) {
        const std::string& text = f[static_cast<std::size_t>(l.h.index)];
        const NumberStatus st = parse_number(text, comma_ok(rules, quoted, l.h.index), h);
        if (st != NumberStatus::Ok)
            return Rejection{l.h.index + 1, "height: " + number_problem(text, st)};
    }
    c = Coordinates{};
    c.h = has_h ? h : NO_HEIGHT;
    const int i1 = l.c1.index;
    if (kind == Kind::Mgrs) {
        texts[0] = f[static_cast<std::size_t>(i1)];
        return std::nullopt;
    }
    if (kind == Kind::Geographic) {
        int lat = i1, lon = l.c2.index;
        // Undoes the lonlat order of the layout, so that c.c1 is the latitude and c.c2 the
        // longitude whichever came first in the file.
        if (rules.lonlat) std::swap(lat, lon);
        const std::string& lat_text = f[static_cast<std::size_t>(lat)];
        const std::string& lon_text = f[static_cast<std::size_t>(lon)];
        AngleForm form = rules.angles;
        // Marks in either field switch both to degrees, minutes and seconds for this row.
        // dms_found is set but never reset here, so the caller can collect it over many rows.
        if (!rules.angles_given && (has_dms_marks(lat_text) || has_dms_marks(lon_text))) {
            form = AngleForm::Dms;
            dms_found = true;
        }
        std::string why = parse_angle(lat_text, form, comma_ok(rules, quoted, lat), "NS", c.c1);
        if (!why.empty()) return Rejection{lat + 1, "latitude: " + why};
        why = parse_angle(lon_text, form, comma_ok(rules, quoted, lon), "EW", c.c2);
        if (!why.empty()) return Rejection{lon + 1, "longitude: " + why};
        // The limits themselves are allowed: 90 and 180 pass, while a longitude counted up to 360,
        // such as 190, is rejected.
        if (std::fabs(c.c1) > 90) return Rejection{lat + 1, "latitude beyond 90 degrees"};
        if (std::fabs(c.c2) > 180) return Rejection{lon + 1, "longitude beyond 180 degrees"};
        texts[0] = lat_text;
        texts[1] = lon_text;
        return std::nullopt;
    }
    const CoordinateRoles roles = coordinate_roles(kind);
    for (int k = 0; k < 2; ++k) {
        const int idx = k == 0 ? i1 : l.c2.index;
        double& v = k == 0 ? c.c1 : c.c2;
        const std::string& text = f[static_cast<std::size_t>(idx)];
        const NumberStatus st = parse_number(text, comma_ok(rules, quoted, idx), v);
        if (st != NumberStatus::Ok)
            return Rejection{idx + 1, std::string(k == 0 ? roles.first : roles.second) + ": " +
                                          number_problem(text, st)};
        texts[k] = text;
    }
    return std::nullopt;
}

// Decides whether the first record is a header. Each coordinate field must look like a name and
// must not read as a value, so one numeric coordinate is enough to make the record data. A record
// too short to reach the coordinate columns is data too, and read_point then reports it.
bool looks_like_header(const std::vector<std::string>& f, const Layout& l,
                       const FieldRules& rules, SystemId from) {
    auto field = [&](int i) -> const std::string* {
        return i >= 0 && i < static_cast<int>(f.size()) ? &f[static_cast<std::size_t>(i)]
                                                        : nullptr;
    };
    const bool commas = rules.delimiter != Delimiter::Comma;
    if (rules.kind == Kind::Mgrs) {
        const std::string* r = field(l.c1.index);
        if (!r || !looks_like_name(*r)) return false;
        // Polar MGRS references have no zone number and begin with a letter, so the name test
        // alone could take one for a header. Text that converts as a reference is data.
        try {
            from_mgrs(*r, from);
            return false;
        } catch (const Error&) {
            return true;
        }
    }
    for (int idx : {l.c1.index, l.c2.index}) {
        const std::string* s = field(idx);
        if (!s || !looks_like_name(*s)) return false;
        double v = 0;
        // All four hemisphere letters are allowed, since the aim is only to see whether the field
        // reads as an angle, whichever coordinate it is.
        if (rules.kind == Kind::Geographic
                ? parse_angle(*s, rules.angles, commas, "NSEW", v).empty()
                : parse_number(*s, commas, v) == NumberStatus::Ok)
            return false;
    }
    return true;
}

// Tries common slips on a point and returns a hint for the first one that puts it inside the
// system's area, or an empty string. The order matters for grids: missing leading digit, then
// another zone of the same datum, then swapped axes. The point itself is not changed.
std::string likely_mistake(SystemId from, const Coordinates& c) {
    const SystemInfo& me = info(from);
    // An area test that throws counts as outside, so a far-off trial point does not stop the
    // search.
    auto inside = [](SystemId id, const Coordinates& p) {
        try {
            return in_area(id, p);
        } catch (const Error&) {
            return false;
        }
    };
    const Coordinates swapped{c.c2, c.c1, c.h};
    if (me.kind == Kind::Geographic && inside(from, swapped))
        return "read with latitude and longitude swapped it lies inside: swapped columns?";
    if (me.kind == Kind::Grid) {
        // A Gauss-Boaga easting without its leading digit (681932 for 1681932).
        const double lead = me.key == "gb-west" ? 1e6 : me.key == "gb-east" ? 2e6 : 0;
        if (lead > 0 && c.c1 >= 0 && c.c1 < 1e6 && inside(from, {c.c1 + lead, c.c2, c.h}))
            return "with a leading " + std::to_string(static_cast<int>(lead / 1e6)) +
                   " the easting lies inside: an easting typed without its false easting's first "
                   "digit?";
        // The other zone of the same datum.
        for (std::size_t i = 0; i < systems().size(); ++i) {
            const SystemId other{static_cast<std::uint16_t>(i)};
            const SystemInfo& o = systems()[i];
            if (other == from || o.kind != Kind::Grid || o.datum != me.datum) continue;
            if (inside(other, c))
                return "read as " + std::string(o.key) + " it lies inside: a point of " +
                       std::string(o.key) + "?";
        }
        if (inside(from, swapped))
            return "read with east and north swapped it lies inside: swapped columns?";
    }
    if (me.kind == Kind::Cadastral && inside(from, swapped))
        return "read with X and Y swapped it lies inside: X is northward, Y eastward (--axes)";
    return {};
}

}  // namespace griv::intake

namespace griv::intake {

// The reader keeps a reference to the stream, so the stream has to outlive the table.
PointTable::PointTable(std::istream& in, SystemId from, TableOptions options)
    : PointTable(std::make_unique<RowReader>(in, options.delimiter, options.encoding), from,
                 options) {}

// The source is dereferenced at once and must not be null. The layout is copied from options_, not
// from the parameter, which has been moved from by then. This copy is the one read_header changes;
// options_.layout stays as it was given.
PointTable::PointTable(std::unique_ptr<RecordSource> source, SystemId from, TableOptions options)
    : owned_(std::move(source)), reader_(*owned_), from_(from), options_(std::move(options)),
      layout_(options_.layout) {}

// Both read_header and next fetch records through here, so the encoding note is raised once,
// whichever of them meets the first transcoded line.
bool PointTable::next_record() {
    const bool have = reader_.next(rec_, error_);
    if (!said_encoding_ && reader_.first_transcoded_line() != 0) {
        said_encoding_ = true;
        notes_.push_back({reader_.first_transcoded_line(),
                          "not UTF-8: read as Windows-1252 (--encoding to say which)"});
    }
    return have;
}

// Reads the first record, decides whether it is a header and settles the layout. Returns whether a
// header was read; a data record is kept for the first call of next.
bool PointTable::read_header() {
    have_ = next_record();
    const Kind kind = info(from_).kind;
    // Built after the first record is read, because a text source may detect its delimiter from
    // that record.
    const FieldRules rules{kind, options_.lonlat, options_.angles, options_.angles_given,
                           reader_.delimiter()};
    bool header = options_.header == HeaderRule::Present;
    // A first record with a reading error is not taken for a header; it stays pending, and next
    // reports it as a bad row.
    if (have_ && options_.header == HeaderRule::Detect)
        header = error_.empty() && looks_like_header(rec_.fields, layout_, rules, from_);
    const bool header_read = header && have_;
    if (header_read && !layout_.explicit_columns) {
        const bool mgrs = kind == Kind::Mgrs;
        const int coords = mgrs ? 1 : 2;
        const int n = static_cast<int>(rec_.fields.size());
        Layout found;
        std::string said;
        if (layout_from_names(rec_.fields, from_, options_.lonlat, options_.axes, found, said)) {
            // True when the names merely confirm the default order. A fourth name that is no
            // height, after code and two coordinates, makes this false, so that column is not read
            // as a height by position.
            const bool first_ones = found.code.index == 0 && found.c1.index == 1 &&
                                    (mgrs || found.c2.index == 2) &&
                                    (found.h.index == coords + 1 ||
                                     (n == coords + 1 && found.h.index < 0));
            const bool axes_said = said.find("--axes") != std::string::npos;
            // In the default order with no extra columns the positional layout stays, and with it
            // the exact field count in read_point. "code,lat,lon,h" plus a fifth column takes the
            // layout by name, which tolerates the extra field.
            if (!(first_ones && n <= coords + 2)) layout_ = found;
            if (!first_ones || axes_said) notes_.push_back({0, "columns taken from the header: " + said});
        } else if (n > coords + 2) {
            // With no usual names and more columns than the default order has, positions would be
            // a guess, so the user has to choose. A shorter header falls through and is read by
            // position.
            throw ColumnsError{"the header has " + std::to_string(n) +
                               " fields and names no " +
                               (mgrs ? "MGRS reference" : "coordinates") +
                               " by a usual name: say which with --columns " +
                                   (mgrs ? "[code,]reference[,height]"
                                         : "[code,]first,second[,height]"),
                               rec_.line};
        }
    }
    if (header_read) {
        layout_.resolve(rec_.fields);
        // A copy is needed, as rec_ is overwritten by the next record.
        header_ = rec_.fields;
    } else if (layout_.by_name) {
        throw ColumnsError{"--columns by name needs a header row"};
    }
    first_pending_ = have_ && !header_read;
    return header_read;
}

// Delivers one row, good or bad; false means the end of the input. The texts in row view the
// fields of rec_, so they are valid only until the next call.
bool PointTable::next(Row& row) {
    if (first_pending_) {
        first_pending_ = false;
    } else if (!next_record()) {
        return false;
    }
    row = Row{};
    row.line = rec_.line;
    if (!error_.empty()) {
        // The error is placed at the last field that could be read, or at column 1 when the record
        // has none.
        row.bad = Rejection{std::max(1, static_cast<int>(rec_.fields.size())), error_};
        return true;
    }
    const FieldRules rules{info(from_).kind, options_.lonlat, options_.angles,
                           options_.angles_given, reader_.delimiter()};
    row.bad = read_point(rec_.fields, rec_.quoted, layout_, rules, row.point, row.has_h, row.texts,
                         dms_found_);
    if (dms_found_ && !said_dms_) {
        said_dms_ = true;
        notes_.push_back(
            {0, "angles with degree, minute or second marks read as degrees, minutes and seconds "
                "(--angles to say which)"});
    }
    // Filled for rejected rows too, so that a message can name the point. The code stays empty
    // when the layout has no code column or the row is too short.
    if (layout_.code.index >= 0 && layout_.code.index < static_cast<int>(rec_.fields.size()))
        row.code = rec_.fields[static_cast<std::size_t>(layout_.code.index)];
    return true;
}

// Hands over the notes gathered so far and leaves the list empty, so calling it repeatedly gives
// each note once.
std::vector<PointTable::Note> PointTable::take_notes() { return std::exchange(notes_, {}); }

}  // namespace griv::intake
