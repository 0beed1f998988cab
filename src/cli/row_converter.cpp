/*
 * Turns one text record into results in `out`: field count, height and coordinates are checked in
 * that order, and the first failure ends the row with a column and a reason. A usable row also
 * leaves its values and its area flag in members that in_area() and classic_answers() read, so
 * those follow a successful convert(). The kept texts are views into the record's strings, which
 * must stay alive and unchanged until classic_answers() has run. The delimiter is to be set before
 * records are read, since it decides whether a comma may stand inside a number.
 */
#include "cli/row_converter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "cli/classic_files.hpp"
#include "grid/mgrs_decoder.hpp"
#include "text/ascii.hpp"

namespace griv::cli {
namespace {

using ascii::trim;

// Stands for a missing height, which keeps a row without one apart from a row at height 0.
constexpr double NO_HEIGHT = std::numeric_limits<double>::quiet_NaN();

// A header's column name: it begins with a letter (any non-ASCII byte counts
// as one) or '_' and has no more digits than letters: "lat", "Est (m)",
// "wgs84_lat", not "43.5x", "N43.5", "-" or an empty field.
bool looks_like_name(std::string_view s) {
    s = trim(s);
    if (s.empty()) return false;
    auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    if (!letter(s.front()) && s.front() != '_') return false;
    int letters = 0, digits = 0;
    for (char c : s) {
        if (letter(c)) ++letters;
        if (c >= '0' && c <= '9') ++digits;
    }
    // "wgs84_lat" passes with 2 digits to 6 letters, "N43.5" fails with 3 to 1. An underscore is
    // no letter here, so "_1" fails too.
    return digits <= letters;
}

}  // namespace

// The plan and the corrections are held by reference and must outlive the converter.
Converter::Converter(const ConvertPlan& plan, const TargetCorrections& corrections)
    : plan_(plan), from_(plan.from), kind_(plan.kind), form_(plan.angles),
      wanted_(plan.wanted()), profile_(plan.profile), corrections_(corrections) {
    // A result of the source system itself, in the exact profile and without
    // a fit, carries the very test in_area makes (the same front end and
    // bounds, to the bit): the inverse projection is not made twice.
    area_in_results_ = profile_ == Profile::Exact && plan.fit.empty() &&
                       std::find(wanted_.begin(), wanted_.end(), from_) != wanted_.end();
}

std::optional<Rejection> Converter::convert(const std::vector<std::string>& f, const Layout& l,
                                            bool& has_h, std::span<Result> out) {
    const int n = static_cast<int>(f.size());
    if (!l.explicit_columns) {
        // Without chosen columns a record is a code, the coordinates and perhaps a height: 2 or 3
        // fields for MGRS, 3 or 4 otherwise.
        const int coords = kind_ == Kind::Mgrs ? 1 : 2;
        // The column blamed is the first one missing or the first one too many: with two
        // coordinates, a row of 2 fields reports column 3 and a row of 6 reports column 5.
        if (n != coords + 1 && n != coords + 2)
            return Rejection{n < coords + 1 ? n + 1 : coords + 3,
                             "wrong number of fields: " + std::to_string(n) + ", expected " +
                                 std::to_string(coords + 1) + " or " +
                                 std::to_string(coords + 2)};
    } else {
        // Slot indices count from 0, so a highest index of 4 needs 5 fields. An unused slot with
        // index -1 adds nothing to the need.
        int need = 0;
        for (const Slot* s : {&l.code, &l.c1, &l.c2, &l.h}) need = std::max(need, s->index + 1);
        if (n < need)
            return Rejection{n + 1, "wrong number of fields: " + std::to_string(n) +
                                        ", expected at least " + std::to_string(need)};
    }
    double h = 0;
    // A height that is absent or blank is no error, the row just has none; one that is there but
    // unreadable rejects the whole row.
    has_h = l.h.index >= 0 && l.h.index < n &&
            !trim(f[static_cast<std::size_t>(l.h.index)]).empty();
    if (has_h) {
        const NumberStatus st =
            parse_number(f[static_cast<std::size_t>(l.h.index)], comma_ok(), h);
        if (st != NumberStatus::Ok)
            return Rejection{l.h.index + 1, st == NumberStatus::NotFinite
                                                ? "height: not a finite number"
                                                : "height: not a number"};
    }
    const int i1 = l.c1.index;
    try {
        if (kind_ == Kind::Mgrs) {
            const std::string& ref = f[static_cast<std::size_t>(i1)];
            ref_text_ = ref;
            // The decoded value is dropped: this call has its own catch so that a bad reference
            // gets a specific reason, while errors of the conversion below go to the outer catch.
            try {
                from_mgrs(ref, from_, profile_);
            } catch (const Error&) {
                const std::string why = mgrs_problem(ref);
                return Rejection{i1 + 1, "unusable MGRS reference" +
                                             (why.empty() ? std::string() : ": " + why)};
            }
            // A result that is not finite is rejected by the catch below.
            convert_all(ref, from_, out, plan_.mgrs_digits, profile_, has_h ? h : NO_HEIGHT);
            in_area_ = out[mgrs_datum_system(from_).index].in_area;
            return std::nullopt;
        }
        Coordinates c;
        c.h = has_h ? h : NO_HEIGHT;
        if (kind_ == Kind::Geographic) {
            int lat = i1, lon = l.c2.index;
            // Field indices are swapped, not values, so c1 is the latitude in either order and a
            // rejection still names the column where the bad angle stands.
            if (plan_.lonlat) std::swap(lat, lon);
            std::string why =
                parse_angle(f[static_cast<std::size_t>(lat)], form_, comma_ok(), "NS", c.c1);
            if (!why.empty()) return Rejection{lat + 1, "latitude: " + why};
            why = parse_angle(f[static_cast<std::size_t>(lon)], form_, comma_ok(), "EW", c.c2);
            if (!why.empty()) return Rejection{lon + 1, "longitude: " + why};
            // Exactly 90 and exactly 180 degrees are accepted.
            if (std::fabs(c.c1) > 90) return Rejection{lat + 1, "latitude beyond 90 degrees"};
            if (std::fabs(c.c2) > 180)
                return Rejection{lon + 1, "longitude beyond 180 degrees"};
            lat_text_ = f[static_cast<std::size_t>(lat)];
            lon_text_ = f[static_cast<std::size_t>(lon)];
        } else {
            const CoordinateRoles roles = coordinate_roles(kind_);
            for (int k = 0; k < 2; ++k) {
                const int idx = k == 0 ? i1 : l.c2.index;
                double& v = k == 0 ? c.c1 : c.c2;
                const NumberStatus st =
                    parse_number(f[static_cast<std::size_t>(idx)], comma_ok(), v);
                if (st != NumberStatus::Ok) {
                    return Rejection{idx + 1, std::string(k == 0 ? roles.first : roles.second) +
                                                  (st == NumberStatus::NotFinite
                                                                       ? ": not a finite number"
                                                                       : ": not a number")};
                }
            }
        }
        taken_ = c;
        corrections_.convert(from_, c, wanted_, out, plan_.mgrs_digits, profile_);
        // The source's own result holds the flag only when the constructor found that system among
        // the wanted ones under the right conditions; otherwise the test is made here on the
        // uncorrected input point.
        in_area_ = area_in_results_ ? out[from_.index].in_area : griv::in_area(from_, c);
    } catch (const Error& e) {
        // An error raised here concerns the point as a whole, so it is reported on the first
        // coordinate's column.
        return Rejection{i1 + 1, std::string(e.reason())};
    }
    return std::nullopt;
}

bool Converter::looks_like_header(const std::vector<std::string>& f, const Layout& l) const {
    // Gives null for a column the record does not have; a record too short for its coordinates is
    // thus never a header.
    auto field = [&](int i) -> const std::string* {
        return i >= 0 && i < static_cast<int>(f.size()) ? &f[static_cast<std::size_t>(i)]
                                                        : nullptr;
    };
    if (kind_ == Kind::Mgrs) {
        const std::string* r = field(l.c1.index);
        if (!r || !looks_like_name(*r)) return false;
        try {
            // A text that looks like a name but decodes as a reference is data, so the record must
            // not be skipped as a header.
            from_mgrs(*r, from_);
            return false;
        } catch (const Error&) {
            return true;
        }
    }
    // Both coordinate fields have to pass: one that reads as a value, or does not look like a
    // name, makes the record no header.
    for (int idx : {l.c1.index, l.c2.index}) {
        const std::string* s = field(idx);
        if (!s || !looks_like_name(*s)) return false;
        double v = 0;
        // All four hemisphere letters are allowed in either field, since the test only asks
        // whether the text is an angle at all, not whether it is a latitude or a longitude.
        if (kind_ == Kind::Geographic ? parse_angle(*s, form_, comma_ok(), "NSEW", v).empty()
                                      : parse_number(*s, comma_ok(), v) == NumberStatus::Ok)
            return false;
    }
    return true;
}
void Converter::classic_answers(bool has_h, std::vector<std::string>& answers) const {
    answers.clear();
    switch (kind_) {
    case Kind::Geographic:
        // Packed angles are answered from the text as typed in the row; the other forms are
        // rebuilt from the parsed degrees.
        if (form_ == AngleForm::Packed) {
            answers.push_back(classic_typed_packed(lat_text_));
            answers.push_back(classic_typed_packed(lon_text_));
        } else {
            answers.push_back(classic_packed(taken_.c1));
            answers.push_back(classic_packed(taken_.c2));
        }
        break;
    case Kind::Grid:  // East, North
        answers.push_back(classic_metres(taken_.c1));
        answers.push_back(classic_metres(taken_.c2));
        break;
    case Kind::Cadastral:  // Y, X
        // The second coordinate goes first: c1 holds X and c2 holds Y, while the answers are
        // wanted as Y, X.
        answers.push_back(classic_metres(taken_.c2));
        answers.push_back(classic_metres(taken_.c1));
        break;
    // Returns before the height is added, so a reference is the single answer even when the row
    // had a height.
    case Kind::Mgrs: answers.push_back(classic_reference(ref_text_)); return;
    }
    // The height's place is kept even when empty, so these kinds give three answers for every row.
    answers.push_back(has_h ? classic_metres(taken_.h) : std::string());
}

}  // namespace griv::cli
