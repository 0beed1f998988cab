// The fit as JSON (griv fit -o), and its correction read back (griv convert --fit).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "griv/fit.hpp"
#include "text/json.hpp"

namespace griv {
namespace {

// ---------------------------------------------------------------- writing

// Every digit a double holds, '.' whatever the C locale (as "%.17g" in "C").
std::string number(double v) {
    // JSON has no literal for NaN or infinity, so both become null. num() accepts a Number and
    // nothing else, so a null inside "correction" makes correction_from_json refuse the file.
    if (!std::isfinite(v)) return "null";
    char b[40];
    // 17 significant digits bring the same double back on reading; 0.1 is written as
    // 0.10000000000000001. The comparison turns -0.0 into plain 0. The longest result has 24
    // characters, such as -1.2345678901234567e-300, so the buffer has room.
    const auto r = std::to_chars(b, b + sizeof b, v == 0.0 ? 0.0 : v, std::chars_format::general, 17);
    return std::string(b, r.ptr);
}

std::string boolean(bool b) { return b ? "true" : "false"; }

std::string quoted(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
        switch (c) {
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        default:
            // JSON forbids raw control characters in strings. Without the cast, UTF-8 bytes from
            // 0x80 up would be negative where char is signed and would land here; with it they are
            // copied unchanged below.
            if (static_cast<unsigned char>(c) < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                r += b;
            } else {
                r += c;
            }
        }
    }
    return r + "\"";
}

// These words are file format: correction_from_json compares against the same three, so a new
// frame needs a name here and a branch there.
std::string_view frame_name(Correction::Frame f) {
    switch (f) {
    case Correction::Frame::Plane: return "plane";
    case Correction::Frame::Tangent: return "tangent";
    case Correction::Frame::Geocentric: return "geocentric";
    }
    // Reached when f holds none of the enumerators. The reader refuses an empty frame name as
    // unknown.
    return "";
}

// ---------------------------------------------------------------- reading

using json::Value;

// The shared reader's document, its syntax errors in the fit file's words.
struct Parser {
    explicit Parser(std::string_view s) : text(s) {}
    Value document() const {
        try {
            return json::Parser(text).document();
        } catch (const json::SyntaxError& e) {
            // The name part is left out when the reader reports none, so the message then goes
            // straight from the byte offset to the reason.
            throw Error("griv: the fit file is not usable JSON at byte " + std::to_string(e.byte) +
                        (e.where.empty() ? "" : ", in \"" + e.where + "\"") + ": " + e.why);
        }
    }
    // Not owned: the caller's text must stay alive until document() has returned.
    std::string_view text;
};

// A missing member and one of the wrong type give the same error. The result refers into o, so the
// parsed document must outlive it.
const Value& member(const Value& o, const char* name, Value::Type type) {
    const auto it = o.members.find(name);
    if (it == o.members.end() || it->second.type != type)
        throw Error(std::string("griv: the fit file has no usable \"") + name + "\"");
    return it->second;
}

double num(const Value& o, const char* name) { return member(o, name, Value::Number).num; }

}  // namespace

std::string to_json(const FitResult& f) {
    const Correction& c = f.correction;
    std::string j = "{\n";
    j += "  \"from\": " + quoted(info(c.from).key) + ",\n";
    j += "  \"to\": " + quoted(info(c.to).key) + ",\n";
    j += "  \"model\": " + quoted(model_name(c.model)) + ",\n";
    j += "  \"vertical\": " + quoted(model_name(c.vertical)) + ",\n";
    // The centroid's keys depend on the frame. The reader ignores this object and takes the same
    // values from "correction", where they are written whatever the frame.
    switch (c.frame) {
    case Correction::Frame::Plane:
        j += "  \"centroid\": {\"e\": " + number(c.x0) + ", \"n\": " + number(c.y0) + "},\n";
        break;
    case Correction::Frame::Tangent:
        j += "  \"centroid\": {\"lat\": " + number(c.lat0) + ", \"lon\": " + number(c.lon0) + "},\n";
        break;
    case Correction::Frame::Geocentric:
        j += "  \"centroid\": {\"lat\": " + number(c.lat0) + ", \"lon\": " + number(c.lon0) +
             ", \"x\": " + number(c.px) + ", \"y\": " + number(c.py) + ", \"z\": " + number(c.pz) +
             "},\n";
        break;
    }
    j += "  \"parameters\": {";
    for (std::size_t i = 0; i < f.parameters.size(); ++i) {
        const FitParameter& p = f.parameters[i];
        // The separator goes before each entry but the first, so no trailing comma can appear and
        // an empty list still gives a valid object.
        j += (i ? ",\n    " : "\n    ") + quoted(p.name) + ": {\"value\": " + number(p.value) +
             ", \"sd\": " + number(p.sd) + ", \"unit\": " + quoted(p.unit) + "}";
    }
    j += "\n  },\n";
    j += "  \"sigma0\": " + number(f.sigma0) + ",\n";
    j += "  \"redundancy\": " + std::to_string(f.redundancy) + ",\n";
    j += "  \"vertical_sigma0\": " + number(f.vertical_sigma0) + ",\n";
    j += "  \"vertical_redundancy\": " + std::to_string(f.vertical_redundancy) + ",\n";
    j += "  \"tolerance\": " + number(f.tolerance) + ",\n";
    // Shared by the horizontal and vertical tests so that both objects have the same keys. The
    // confidence is literal text, not a value taken from t.
    const auto test = [&](const GlobalTest& t) {
        return "{\"apriori\": " + number(t.apriori) + ", \"apriori_given\": " +
               boolean(t.apriori_given) + ", \"statistic\": " + number(t.statistic) +
               ", \"critical\": " + number(t.critical) + ", \"confidence\": 0.95, \"made\": " +
               boolean(t.made) + ", \"passed\": " + boolean(t.passed) + "}";
    };
    j += "  \"global_test\": " + test(f.global) + ",\n";
    // Without a vertical model this key is absent altogether, whereas "vertical_sigma0" and
    // "vertical_redundancy" are written in either case.
    if (c.vertical != VerticalModel::None)
        j += "  \"vertical_global_test\": " + test(f.vertical_global) + ",\n";
    // The labels follow the order of the three values in each point's "w" array below.
    j += "  \"w_test\": {\"alpha\": " + number(f.alpha) + ", \"critical\": " +
         number(f.w_critical) + ", \"components\": " +
         (c.model == FitModel::Helmert7 ? "[\"X\", \"Y\", \"Z\"]" : "[\"E\", \"N\", \"H\"]") +
         "},\n";
    // The signs of rotations mean nothing without their convention: the position vector form of a
    // seven-parameter transformation has the opposite ones. Models other than Helmert7 and Affine
    // get the plane rotation wording.
    j += "  \"rotation_convention\": " +
         quoted(c.model == FitModel::Helmert7
                    ? "coordinate frame: R = [1 rZ -rY; -rZ 1 rX; rY -rX 1] (PROJ "
                      "+convention=coordinate_frame)"
                    : c.model == FitModel::Affine
                          ? "none (affine: a11 a12 a21 a22)"
                          : "anticlockwise, from east towards north (positive turns east into "
                            "north)") +
         ",\n";
    j += "  \"correlations\": {\"parameters\": [";
    for (std::size_t i = 0; i < f.parameters.size(); ++i)
        j += (i ? ", " : "") + quoted(f.parameters[i].name);
    j += "], \"matrix\": [";
    const std::size_t np = f.parameters.size();
    for (std::size_t i = 0; i < np; ++i) {
        j += i ? ", [" : "[";
        // The correlations are stored row by row: with 4 parameters, row 2, column 1 is element 2
        // * 4 + 1 = 9. If the vector does not hold np * np values, each cell becomes null, which
        // keeps the matrix square and avoids reading past its end.
        for (std::size_t k = 0; k < np; ++k)
            j += (k ? ", " : "") + number(f.correlations.size() == np * np ? f.correlations[i * np + k] : NAN);
        j += "]";
    }
    j += "]},\n";
    j += "  \"iterations\": " + std::to_string(f.iterations) + ",\n";
    j += "  \"rms\": " + number(f.rms) + ", \"max\": " + number(f.max) +
         ", \"loo_rms\": " + number(f.loo_rms) + ", \"loo_max\": " + number(f.loo_max) +
         ", \"rms_dh\": " + number(f.rms_h) + ", \"max_dh\": " + number(f.max_h) + ",\n";
    j += "  \"points\": [";
    for (std::size_t i = 0; i < f.points.size(); ++i) {
        const PointResidual& p = f.points[i];
        j += (i ? ",\n    " : "\n    ");
        // Residuals that are not finite appear as null, so a program reading the points must allow
        // for that.
        j += "{\"code\": " + quoted(p.code) + ", \"e\": " + number(p.e) + ", \"n\": " + number(p.n) +
             ", \"de\": " + number(p.de) + ", \"dn\": " + number(p.dn) + ", \"dh\": " + number(p.dh) +
             ", \"loo_de\": " + number(p.loo_de) + ", \"loo_dn\": " + number(p.loo_dn) +
             ", \"loo_dh\": " + number(p.loo_dh) + ", \"flagged\": " + boolean(p.flagged) +
             ", \"check\": " + boolean(p.check) + ", \"w\": [" + number(p.w1) + ", " +
             number(p.w2) + ", " + number(p.w3) + "], \"outlier\": " + boolean(p.outlier) + "}";
    }
    j += "\n  ],\n";
    j += "  \"proj_pipeline\": " + quoted(c.proj_pipeline()) + ",\n";
    // What griv convert --fit applies, losslessly.
    j += "  \"correction\": {\"frame\": " + quoted(frame_name(c.frame));
    // All 25 values are written whatever the frame or model, because the reader demands each of
    // them. The names must agree with the list in correction_from_json.
    const std::pair<const char*, double> fields[] = {
        {"x0", c.x0}, {"y0", c.y0}, {"lat0", c.lat0}, {"lon0", c.lon0}, {"a", c.a},
        {"rf", c.rf}, {"te", c.te}, {"tn", c.tn},     {"a11", c.a11},   {"a12", c.a12},
        {"a21", c.a21}, {"a22", c.a22}, {"dh", c.dh}, {"se", c.se},     {"sn", c.sn},
        {"px", c.px}, {"py", c.py}, {"pz", c.pz},     {"tx", c.tx},     {"ty", c.ty},
        {"tz", c.tz}, {"rx", c.rx}, {"ry", c.ry},     {"rz", c.rz},     {"s", c.s}};
    // Each entry can start with a comma because "frame" has already been written.
    for (const auto& [name, v] : fields) j += std::string(", \"") + name + "\": " + number(v);
    j += "}\n}\n";
    return j;
}

// Rebuilds the correction from "from", "to", "model", "vertical" and "correction"; the statistics,
// points and pipeline are not looked at. Anything missing, mistyped or unknown among those throws
// Error, so no partly filled correction is returned.
Correction correction_from_json(std::string_view text) {
    // Must live to the end of the function: key, k and frame below are references into it.
    const Value doc = Parser(text).document();
    if (doc.type != Value::Object) throw Error("griv: the fit file is not a JSON object");
    Correction c;
    const auto system = [&](const char* name) {
        const std::string& key = member(doc, name, Value::String).str;
        const auto id = find_system(key);
        if (!id) throw Error("griv: the fit file's \"" + std::string(name) + "\" system \"" + key +
                             "\" is unknown");
        return *id;
    };
    c.from = system("from");
    c.to = system("to");
    const auto model = fit_model_named(member(doc, "model", Value::String).str);
    const auto vertical = vertical_model_named(member(doc, "vertical", Value::String).str);
    if (!model || !vertical) throw Error("griv: the fit file names an unknown model");
    c.model = *model;
    c.vertical = *vertical;
    const Value& k = member(doc, "correction", Value::Object);
    const std::string& frame = member(k, "frame", Value::String).str;
    if (frame == "plane")
        c.frame = Correction::Frame::Plane;
    else if (frame == "tangent")
        c.frame = Correction::Frame::Tangent;
    else if (frame == "geocentric")
        c.frame = Correction::Frame::Geocentric;
    else
        throw Error("griv: the fit file's frame \"" + frame + "\" is unknown");
    // Grid and cadastral targets go with the plane frame, and other kinds with tangent or
    // geocentric.
    const bool planar = info(c.to).kind == Kind::Grid || info(c.to).kind == Kind::Cadastral;
    // A grid target with "tangent" fails the first comparison. An MGRS target with "tangent" would
    // pass it, since both sides are false, so that kind is refused by name.
    if (planar != (c.frame == Correction::Frame::Plane) || info(c.to).kind == Kind::Mgrs)
        throw Error("griv: the fit file's frame does not suit its target " +
                    std::string(info(c.to).key));
    // Runs parallel to names: entry i of one belongs to entry i of the other. A field added or
    // moved in one list alone would put values into the wrong members.
    double* const slots[] = {&c.x0, &c.y0, &c.lat0, &c.lon0, &c.a,   &c.rf,  &c.te,
                             &c.tn, &c.a11, &c.a12, &c.a21, &c.a22, &c.dh,  &c.se,
                             &c.sn, &c.px,  &c.py,  &c.pz,  &c.tx,  &c.ty,  &c.tz,
                             &c.rx, &c.ry,  &c.rz,  &c.s};
    const char* const names[] = {"x0",  "y0",  "lat0", "lon0", "a",  "rf", "te", "tn", "a11",
                                 "a12", "a21", "a22",  "dh",   "se", "sn", "px", "py", "pz",
                                 "tx",  "ty",  "tz",   "rx",   "ry", "rz", "s"};
    for (std::size_t i = 0; i < std::size(names); ++i) *slots[i] = num(k, names[i]);
    // Written as a negated "greater than zero" so that NaN would fail too. The plane frame is
    // exempt, so its a and rf may be zero, though they must still be present as numbers.
    if (c.frame != Correction::Frame::Plane && !(c.a > 0 && c.rf > 0))
        throw Error("griv: the fit file's ellipsoid is unusable");
    return c;
}

}  // namespace griv
