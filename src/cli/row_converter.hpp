// The conversion of griv convert's rows: the fields of a record read as a
// point of the source system, checked, and converted to the wanted systems;
// whether a first record is a header; the answers the dialogue would take for
// a point (--classic).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/convert_plan.hpp"
#include "cli/target_corrections.hpp"
#include "griv/griv.hpp"

namespace griv::cli {

using intake::Rejection;

class Converter {
public:
    // Converts the plan's wanted() systems only.
    Converter(const ConvertPlan& plan, const TargetCorrections& corrections);

    // Reads the point of a record and converts it into `out`, one result a
    // system (as convert_all fills them; only the wanted systems are set); a
    // rejection when unusable.
    // Whether the point lies in the source system's area is left in in_area().
    // `row` is a record the intake read as a point; `c1_column` the 1-based
    // field a conversion failure is laid on.
    std::optional<Rejection> convert(const intake::PointTable::Row& row, int c1_column,
                                     std::span<Result> out);

    // Whether the last usable record's point lies in its system's area.
    bool in_area() const { return in_area_; }
    // The point the last usable record gave, in the source's order.
    const Coordinates& taken() const { return taken_; }


    // The answers the dialogue takes for the point just converted, after its
    // code: the numbers in the order it asks them (an empty height answer when
    // the row had none), or the MGRS reference alone.
    void classic_answers(bool has_h, std::vector<std::string>& answers) const;

private:
    const ConvertPlan& plan_;
    SystemId from_;
    Kind kind_;
    AngleForm form_ = AngleForm::Decimal;
    std::vector<SystemId> wanted_;
    Profile profile_;
    const TargetCorrections& corrections_;
    bool in_area_ = true;
    bool area_in_results_ = false;  // in_area_ read from the source's own result
    // What convert() took from the last usable row.
    Coordinates taken_;
    std::string_view lat_text_, lon_text_, ref_text_;
};

}  // namespace griv::cli
