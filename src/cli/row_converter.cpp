/*
 * Turns one row at a time into results for the wanted systems, or into a rejection when the
 * library throws. MGRS references go through the library's convert_all, coordinates through the
 * target corrections. Each conversion leaves behind the point or the texts it took and the area
 * flag, from which classic_answers then builds the dialogue's answers, so it must follow a
 * successful convert.
 */
#include "cli/row_converter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "cli/classic_files.hpp"
#include "grid/mgrs_decoder.hpp"

namespace griv::cli {
namespace {

constexpr double NO_HEIGHT = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Plan and corrections are held by reference and must outlive the converter.
Converter::Converter(const ConvertPlan& plan, const TargetCorrections& corrections)
    : plan_(plan), from_(plan.from), kind_(plan.kind), form_(plan.table.angles),
      wanted_(plan.wanted()), profile_(plan.profile), corrections_(corrections) {
    // A result of the source system itself, in the exact profile and without
    // a fit, carries the very test in_area makes (the same front end and
    // bounds, to the bit): the inverse projection is not made twice.
    area_in_results_ = profile_ == Profile::Exact && plan.fit.empty() &&
                       std::find(wanted_.begin(), wanted_.end(), from_) != wanted_.end();
}

std::optional<Rejection> Converter::convert(const intake::PointTable::Row& row, int c1_column,
                                            std::span<Result> out) {
    const Coordinates& c = row.point;
    try {
        if (kind_ == Kind::Mgrs) {
            const std::string_view ref = row.texts[0];
            ref_text_ = ref;
            try {
                // Decoded only to see whether it throws, so that a bad reference gets the
                // explanation of mgrs_problem; the point itself is dropped.
                from_mgrs(ref, from_, profile_);
            } catch (const Error&) {
                const std::string why = mgrs_problem(ref);
                return Rejection{c1_column, "unusable MGRS reference" +
                                                (why.empty() ? std::string() : ": " + why)};
            }
            // A result that is not finite is rejected by the catch below.
            convert_all(ref, from_, out, plan_.mgrs_digits, profile_, row.has_h ? c.h : NO_HEIGHT);
            // The flag comes from the result of the system mgrs_datum_system gives, not from from_
            // itself.
            in_area_ = out[mgrs_datum_system(from_).index].in_area;
            return std::nullopt;
        }
        if (kind_ == Kind::Geographic) {
            // Views, not copies: the row's text must still be there when classic_answers reads
            // them.
            lat_text_ = row.texts[0];
            lon_text_ = row.texts[1];
        }
        taken_ = c;
        corrections_.convert(from_, c, wanted_, out, plan_.mgrs_digits, profile_);
        // Read after the conversion has filled out. The qualified name is needed because the
        // member in_area() hides the library's function.
        in_area_ = area_in_results_ ? out[from_.index].in_area : griv::in_area(from_, c);
    } catch (const Error& e) {
        return Rejection{c1_column, std::string(e.reason())};
    }
    return std::nullopt;
}

void Converter::classic_answers(bool has_h, std::vector<std::string>& answers) const {
    answers.clear();
    switch (kind_) {
    case Kind::Geographic:
        // Packed angles are answered from the text as typed, other forms from the parsed numbers.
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
        answers.push_back(classic_metres(taken_.c2));
        answers.push_back(classic_metres(taken_.c1));
        break;
    // Returns here because a reference takes no height answer.
    case Kind::Mgrs: answers.push_back(classic_reference(ref_text_)); return;
    }
    // A missing height still takes its place, as an empty answer.
    answers.push_back(has_h ? classic_metres(taken_.h) : std::string());
}

}  // namespace griv::cli
