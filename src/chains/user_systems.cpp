// Systems files: rows added to the catalogue at run time (README,
// "User-defined systems"). One JSON object, {"systems": [ROW, ...]}; a row
// is checked whole, the file all or nothing.
#include <charconv>
#include <cmath>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chains/catalogue.hpp"
#include "geodesy/angles.hpp"
#include "griv/griv.hpp"
#include "text/ascii.hpp"
#include "text/json.hpp"

namespace griv {
namespace {

using json::Value;

// Radians per degree, both for decimal angles and for the limits below, which are written in
// degrees and divided by it again for the error text.
const double DEGREE = PI / 180.0;

// What one load gathers while its rows are checked. Only datum() changes it, by appending to
// datums and *text; the other methods look values up, convert them or throw through fail().
struct Reader {
    std::string file;
    // The datums of the file, after the built-in ones.
    std::vector<AddedDatum> datums;
    // Not owned: the deque belongs to load_systems_text. Appending to a deque leaves references to
    // its earlier strings valid, so a key taken from text->back() survives the strings added after
    // it.
    std::deque<std::string>* text = nullptr;

    // A datum key: a built-in one or one the file defined before; -1: none.
    int datum_named(const std::string& key) const {
        // The index is the datum's number: built-in ones count from 0, the file's own from
        // DATUM_COUNT, so the file's second datum is DATUM_COUNT + 1. The comparison is exact,
        // hence callers lower-case the key first.
        for (int i = 0; i < DATUM_COUNT; ++i)
            if (DATUMS[i].key == key) return i;
        for (std::size_t i = 0; i < datums.size(); ++i)
            if (datums[i].key == key) return DATUM_COUNT + static_cast<int>(i);
        return -1;
    }
    // Where a datum's Monte Mario lies (sexagesimal, its own longitudes), and
    // whether it counts from Greenwich: a file's datums count from Monte Mario.
    double mm_offset(DatumKey d) const { return d < DATUM_COUNT ? DATUMS[d].MM_OFFSET : 0.0; }
    // The range test must come first: a datum of the file has no row in DATUMS.
    bool from_greenwich(DatumKey d) const { return d < DATUM_COUNT && DATUMS[d].fromGreenwich; }

    // "datum": a key, or {"key", "ellipsoid", "to_roma40": {tx, ty, tz (m),
    // rx, ry, rz (arc seconds), ds (ppm)}} defining a datum of its own.
    int datum(const Value& v) {
        // A bare key only refers to a datum. Rows are read in file order, so it finds a datum
        // defined in an earlier row, not one defined further down.
        if (v.type == Value::String) {
            const std::string key = ascii::lower(v.str);
            const int d = datum_named(key);
            if (d < 0) fail(v.line, "unknown datum \"" + key + "\"");
            return d;
        }
        if (v.type != Value::Object)
            fail(v.line, "\"datum\" is a datum's key or {\"key\", \"ellipsoid\", \"to_roma40\"}");
        // Checked before any field is read: a misspelt "ellipsoid" would otherwise pass as missing
        // and quietly give Bessel.
        for (const auto& [k, m] : v.members)
            if (k != "key" && k != "ellipsoid" && k != "to_roma40")
                fail(m.line, "unknown field \"datum." + k + "\"");
        const Value& key_value = need(v, "key");
        const std::string key = ascii::lower(text_of(key_value, "key"));
        if (key.size() < 2 ||
            key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") != std::string::npos)
            fail(key_value.line, "datum key \"" + key + "\": letters, digits, '-' and '_' only");
        // Keys must stay unique across built-in and file datums, because later rows refer to them
        // by key alone.
        if (datum_named(key) >= 0) fail(key_value.line, "duplicate datum key \"" + key + "\"");
        const Value* e = find(v, "ellipsoid");
        // A missing ellipsoid becomes "bessel", which matches the first branch below; the failing
        // branch is therefore reached only when e is not null.
        const std::string ell = e ? ascii::lower(text_of(*e, "ellipsoid")) : "bessel";
        AddedDatum d{};
        if (ell == "bessel")
            d.ell = BESSEL;
        else if (ell == "hayford" || ell == "international")
            d.ell = HAYFORD;
        else
            fail(e->line, "unknown ellipsoid \"" + ell + "\" (bessel or hayford)");
        const Value& p = need(v, "to_roma40");
        if (p.type != Value::Object) fail(p.line, "\"to_roma40\" is {tx, ty, tz, rx, ry, rz, ds}");
        for (const auto& [k, m] : p.members)
            if (k != "tx" && k != "ty" && k != "tz" && k != "rx" && k != "ry" && k != "rz" &&
                k != "ds")
                fail(m.line, "unknown field \"to_roma40." + k + "\"");
        // Limits apply in the file's units (m, arc seconds, ppm), before conversion. The negated
        // comparison also refuses a NaN.
        const auto param = [&](const char* n, double limit) {
            const double x = number(need(p, n), n);
            if (!(std::fabs(x) <= limit)) fail(need(p, n).line, std::string(n) + " out of range");
            return x;
        };
        // Half a circle is 180 * 3600 = 648000 arc seconds; the 60 second limit on a rotation is
        // thus about 0.00029 radians.
        const double arcsec = PI / 648000.0;
        // The scale is stored as a factor, between the translations and the rotations: a ds of -5
        // ppm becomes 0.999995. Braces evaluate left to right, so the first bad parameter in this
        // order is the one reported.
        d.toHub = {param("tx", 5000),        param("ty", 5000),
                   param("tz", 5000),        1.0 + param("ds", 1000) * 1e-6,
                   param("rx", 60) * arcsec, param("ry", 60) * arcsec,
                   param("rz", 60) * arcsec};
        // The sum is the number the new datum would get, and it must stay below DATUM_MAX; tested
        // before anything is appended.
        if (DATUM_COUNT + static_cast<int>(datums.size()) >= DATUM_MAX)
            fail(v.line, "more than " + std::to_string(DATUM_MAX - DATUM_COUNT) + " datums");
        // The key is stored first and d.key taken from the stored string, since the local key ends
        // with this call.
        text->push_back(key);
        d.key = text->back();
        datums.push_back(d);
        return DATUM_COUNT + static_cast<int>(datums.size()) - 1;
    }

    // Every check ends here with the line of the offending value. It never returns, so callers may
    // use a value right after testing it.
    [[noreturn]] void fail(int line, const std::string& why) const {
        throw SystemsFileError(file, line, why);
    }

    // The pointer leads into the parsed document and is good only as long as that lives; null
    // means the field is absent.
    const Value* find(const Value& row, const char* name) const {
        const auto it = row.members.find(name);
        return it == row.members.end() ? nullptr : &it->second;
    }
    // A missing field has no line of its own, so the error carries the line of the object that
    // should hold it.
    const Value& need(const Value& row, const char* name) const {
        const Value* v = find(row, name);
        if (v == nullptr) fail(row.line, std::string("a system needs \"") + name + "\"");
        return *v;
    }
    std::string text_of(const Value& v, const char* name) const {
        if (v.type != Value::String) fail(v.line, std::string("\"") + name + "\" must be a string");
        return v.str;
    }
    double number(const Value& v, const char* name) const {
        if (v.type != Value::Number)
            fail(v.line, std::string("bad number: \"") + name + "\" must be a JSON number");
        return v.num;
    }
    // The fallback stands in for an absent field only; one that is present with the wrong type
    // still fails.
    double number_or(const Value& row, const char* name, double fallback) const {
        const Value* v = find(row, name);
        return v == nullptr ? fallback : number(*v, name);
    }

    // An angle: a JSON number of decimal degrees, or the text "D M S.s"
    // (degrees, minutes, seconds; a sign in front), radians. The text form
    // reads as the catalogue's sexagesimal sGGPPSS.SSS numbers do, to the
    // same bits.
    double angle(const Value& v, const char* name) const {
        // No range check in either form: the callers bound the result.
        if (v.type == Value::Number) return v.num * DEGREE;
        if (v.type != Value::String)
            fail(v.line, std::string("bad number: \"") + name +
                             "\" must be decimal degrees or the text \"D M S\"");
        std::istringstream in(v.str);
        std::string d, m, s, extra;
        in >> d >> m >> s;
        const auto bad = [&] {
            fail(v.line, std::string("bad number: \"") + name + "\" \"" + v.str +
                             "\" is not degrees, minutes and seconds \"D M S\"");
        };
        // An empty s means fewer than three parts, a successful fourth read means too many: "12
        // 27" and "12 27 8.4 E" are both refused.
        if (s.empty() || (in >> extra)) bad();
        bool negative = false;
        // The sign is kept apart from the digits so that "-0 27 8.4" stays negative although its
        // degrees are zero. A plus is dropped because from_chars does not accept one.
        if (!d.empty() && (d[0] == '-' || d[0] == '+')) negative = d[0] == '-', d.erase(0, 1);
        const auto digits = [](const std::string& t) {
            return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
        };
        // The length is tested before stoi, which would throw its own exception on a number too
        // long for an int.
        if (!digits(d) || !digits(m) || m.size() > 2 || std::stoi(m) > 59) bad();
        const std::size_t dot = s.find('.');
        const std::string whole = s.substr(0, dot);
        if (!digits(whole) || whole.size() > 2 || std::stoi(whole) > 59) bad();
        // A decimal point needs at least one digit after it: "8.4" passes, "8." does not.
        if (dot != std::string::npos && !digits(s.substr(dot + 1))) bad();
        // Minutes and seconds are padded to two digits so each keeps its place: "12 7 8.4" becomes
        // 120708.4. Unpadded it would be 1278.4, another angle altogether.
        const std::string sexagesimal = (negative ? "-" : "") + d + (m.size() < 2 ? "0" : "") + m +
                                        (whole.size() < 2 ? "0" : "") + s;
        double x = 0;
        // from_chars ignores the locale, so the point is the decimal sign everywhere. The degrees
        // have no length limit above; a value beyond double's range is refused here through r.ec.
        const auto r =
            std::from_chars(sexagesimal.data(), sexagesimal.data() + sexagesimal.size(), x);
        if (r.ec != std::errc() || r.ptr != sexagesimal.data() + sexagesimal.size()) bad();
        return RADIAN(x);
    }

    // Where a named meridian lies east of Monte Mario as `datum` knows it
    // (radians): "greenwich" (a datum's own Greenwich, or Roma 1940's for
    // the datums counted from Monte Mario), "monte-mario", "genova",
    // "castanea".
    double meridian_east_of_monte_mario(const Value& v, DatumKey datum) const {
        const std::string m = ascii::lower(text_of(v, "meridian"));
        // The offsets give Monte Mario's longitude from the other meridian; seen from Monte Mario
        // that meridian lies the opposite way, hence the minus signs here and below.
        if (m == "greenwich")
            return from_greenwich(datum) ? -RADIAN(mm_offset(datum)) : -RADIAN(ROME_MERIDIAN);
        if (m == "monte-mario" || m == "roma") return 0.0;
        // Genova and Castanea are placed by the built-in Bessel datums' offsets, whatever datum
        // the row itself uses.
        if (m == "genova") return -RADIAN(DATUMS[Bessel_GENOVA].MM_OFFSET);
        if (m == "castanea") return -RADIAN(DATUMS[Bessel_CASTANEA].MM_OFFSET);
        fail(v.line, "unknown meridian \"" + m + "\" (greenwich, monte-mario, genova or castanea)");
    }

    // A longitude counted from the row's "meridian" (default: its datum's
    // own origin meridian) as a datum longitude, radians.
    double datum_longitude(const Value& row, DatumKey datum) const {
        const double lon = angle(need(row, "longitude"), "longitude");
        const Value* m = find(row, "meridian");
        if (m == nullptr) return lon;
        // Both positions are counted east from Monte Mario, so their difference moves the
        // longitude from one origin to the other. With the row's meridian 12 degrees west of the
        // datum's own, a longitude of 15 becomes 15 + (-12 - 0) = 3.
        const double own = -RADIAN(mm_offset(datum));
        const double east = meridian_east_of_monte_mario(*m, datum);
        // Naming the datum's own meridian gives the same value on both sides, so exact equality is
        // enough and the longitude passes unchanged.
        return east == own ? lon : lon + (east - own);
    }
};

// Whether a key or an alias of a built-in row is `key`.
bool built_in(const std::string& key) {
    for (const SystemRow& row : SYSTEMS) {
        if (row.key == key) return true;
        std::string_view a = row.aliases;
        while (!a.empty()) {
            // With no comma left, substr(0, npos) is the whole last alias. The break below is then
            // needed: npos + 1 wraps to 0, nothing would be removed and the loop would not end.
            const std::size_t comma = a.find(',');
            if (a.substr(0, comma) == key) return true;
            if (comma == std::string_view::npos) break;
            a.remove_prefix(comma + 1);
        }
    }
    return false;
}

// The fields a row may have. One newly read in load_systems_text must be listed here too, or rows
// using it are refused as unknown.
const std::set<std::string>& fields() {
    static const std::set<std::string> f = {
        "key",      "name",          "projection",     "datum", "latitude", "longitude",
        "meridian", "false_easting", "false_northing", "scale", "area"};
    return f;
}

}  // namespace

// The base class is built first, so the message copies file_ before the member initialiser moves
// it away.
SystemsFileError::SystemsFileError(std::string file_, int line_, const std::string& reason)
    : Error("griv: " + file_ + ":" + std::to_string(line_) + ": " + reason),
      file(std::move(file_)),
      line(line_) {}

// Rows, strings and datums collect in locals and reach the catalogue in the last statement only; a
// failure in any row leaves it as it was. The name serves only for error messages.
void load_systems_text(std::string_view content, const std::string& name) {
    std::deque<std::string> text;
    Reader r{name, {}, &text};
    Value doc;
    try {
        // A syntax error is thrown again as a SystemsFileError, giving it the same file and line
        // form as a bad field.
        doc = json::Parser(content).document();
    } catch (const json::SyntaxError& e) {
        r.fail(e.line, "not JSON: " + e.why);
    }
    if (doc.type != Value::Object) r.fail(doc.line, "a systems file is one JSON object");
    for (const auto& [k, v] : doc.members)
        if (k != "systems")
            r.fail(v.line, "unknown field \"" + k + "\" (the file holds \"systems\")");
    const auto list = doc.members.find("systems");
    if (list == doc.members.end() || list->second.type != Value::Array)
        r.fail(doc.line, "a systems file needs \"systems\": [...]");

    std::vector<SystemRow> rows;
    std::set<std::string> keys;
    for (const Value& row : list->second.items) {
        if (row.type != Value::Object) r.fail(row.line, "a system is a JSON object");
        for (const auto& [k, v] : row.members)
            if (!fields().count(k)) r.fail(v.line, "unknown field \"" + k + "\"");
        // Fields the row's projection does not use, and the area when omitted, keep the defaults
        // set here.
        SystemRow out{};
        const Value& key_value = r.need(row, "key");
        const std::string key = ascii::lower(r.text_of(key_value, "key"));
        if (key.empty() || key.size() > 40 ||
            key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") != std::string::npos)
            r.fail(key_value.line,
                   "key \"" + key + "\": letters, digits, '-' and '_' only, up to 40");
        // Purely numeric and one-character keys are kept out because they would read as EPSG codes
        // and menu letters.
        if (key.find_first_not_of("0123456789") == std::string::npos)
            r.fail(key_value.line, "key \"" + key + "\" is a number (an EPSG code's form)");
        if (key.size() < 2) r.fail(key_value.line, "key \"" + key + "\" is a menu letter's form");
        // insert() both records the key and tells whether an earlier row of this file had it.
        if (built_in(key) || !keys.insert(key).second)
            r.fail(key_value.line, "duplicate key \"" + key + "\"");

        const Value& datum_value = r.need(row, "datum");
        // This may append to r.datums, so d can lie past the built-in datums; the next line
        // subtracts DATUM_COUNT to index the file's own.
        const int d = r.datum(datum_value);
        const std::string datum(d < DATUM_COUNT ? DATUMS[d].key : r.datums[d - DATUM_COUNT].key);
        out.datum = static_cast<DatumKey>(d);
        // angle() has already converted phi0 and lon0, so the row is marked as holding radians.
        out.radians = true;

        const Value& projection_value = r.need(row, "projection");
        const std::string projection = ascii::lower(r.text_of(projection_value, "projection"));
        // Called only for fields already read, so need() merely finds the line. Adding 0.5 before
        // the cast rounds the limit, lest a quotient just under 80 print as 79.
        const auto bound = [&](const char* name, double v, double limit) {
            if (!(std::fabs(v) <= limit))
                r.fail(r.need(row, name).line,
                       std::string(name) + " out of range (beyond " +
                           std::to_string(static_cast<int>(limit / DEGREE + 0.5)) + " degrees)");
        };
        if (projection == "cassini-soldner") {
            // The last condition lets through any datum of the file, numbered from DATUM_COUNT up.
            if (d != Bessel_GENOVA && d != Bessel_ROMA && d != Bessel_CASTANEA && d < DATUM_COUNT)
                r.fail(datum_value.line,
                       "a Cassini-Soldner origin is oriented on bessel-genova, "
                       "bessel-roma, bessel-castanea or a datum of the file, not \"" +
                           datum + "\"");
            if (r.find(row, "scale"))
                r.fail(r.find(row, "scale")->line, "a Cassini-Soldner origin has no scale");
            out.kind = Kind::Cadastral;
            out.phi0 = r.angle(r.need(row, "latitude"), "latitude");
            bound("latitude", out.phi0, 80.0 * DEGREE);
        } else if (projection == "transverse-mercator") {
            out.kind = Kind::Grid;
            // The latitude may be left out or given as zero in either form; another value is
            // refused rather than ignored.
            if (const Value* lat = r.find(row, "latitude"))
                if (r.angle(*lat, "latitude") != 0.0)
                    r.fail(lat->line,
                           "a transverse Mercator grid here counts northings from the "
                           "equator: its latitude of origin is 0");
            out.k0 = r.number(r.need(row, "scale"), "scale");
            if (!(out.k0 > 0.9 && out.k0 < 1.1))
                r.fail(r.need(row, "scale").line, "scale out of range");
            // Only presence is tested here; the sides are checked further down, where a
            // Cassini-Soldner row's optional area is read as well.
            if (!r.find(row, "area"))
                r.fail(row.line, "a transverse Mercator grid needs its \"area\"");
        } else {
            r.fail(projection_value.line, "unknown projection \"" + projection +
                                              "\" (cassini-soldner or transverse-mercator)");
        }
        out.lon0 = r.datum_longitude(row, out.datum);
        // The limit applies after the change of meridian: 175 degrees from a meridian 12 degrees
        // east of the datum's origin gives 187 and is refused.
        bound("longitude", out.lon0, PI);
        out.falseEasting = r.number_or(row, "false_easting", 0.0);
        out.falseNorthing = r.number_or(row, "false_northing", 0.0);
        // The default of 0 cannot fail this test, so the field exists whenever need() looks up its
        // line.
        if (std::fabs(out.falseEasting) > 1e8)
            r.fail(r.need(row, "false_easting").line, "false_easting out of range");
        if (std::fabs(out.falseNorthing) > 1e8)
            r.fail(r.need(row, "false_northing").line, "false_northing out of range");
        if (const Value* a = r.find(row, "area")) {
            if (a->type != Value::Object)
                r.fail(a->line, "\"area\" is {\"south\", \"west\", \"north\", \"east\"}");
            for (const auto& [k, v] : a->members)
                if (k != "south" && k != "west" && k != "north" && k != "east")
                    r.fail(v.line, "unknown field \"area." + k + "\"");
            const auto side = [&](const char* n, double limit) {
                const auto it = a->members.find(n);
                if (it == a->members.end())
                    r.fail(a->line, std::string("\"area\" needs \"") + n + "\"");
                const double v = r.number(it->second, n);
                if (!(std::fabs(v) <= limit))
                    r.fail(it->second.line, std::string("area ") + n + " out of range");
                return v;
            };
            // The sides stay in degrees as typed, unlike the row's other angles.
            out.area = {side("south", 90.0), side("west", 180.0), side("north", 90.0),
                        side("east", 180.0)};
            // Strict comparisons refuse an empty area, and also one crossing the 180 degree
            // meridian: west 170 with east -170 fails.
            if (!(out.area.north > out.area.south) || !(out.area.east > out.area.west))
                r.fail(a->line,
                       "the area's north must lie above its south and its east beyond its west");
        }
        const std::string description = row.members.count("name")
                                            ? r.text_of(row.members.at("name"), "name")
                                            : "User-defined " + key;
        text.push_back(key);
        out.key = text.back();
        text.push_back(description);
        out.description = text.back();
        rows.push_back(out);
    }
    // The three go together because the keys and descriptions were taken from strings held in
    // text.
    load_catalogue(std::move(rows), std::move(text), std::move(r.datums));
}

void load_systems(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileFailure("cannot read the systems file " + path);
    std::ostringstream all;
    // An empty file sets only the failbit of all, which is not tested, so it reaches
    // load_systems_text as empty text.
    all << in.rdbuf();
    if (in.bad()) throw FileFailure("cannot read the systems file " + path);
    load_systems_text(all.str(), path);
}

}  // namespace griv
