// The conversion of one point: from the typed values of an input case to the
// complete PointResult. Pure: no console, no files.
#pragma once

#include <string>
#include <string_view>

#include "report/point_result.hpp"

namespace griv {

// letter: menu letter, either case. For geographic, plane and cadastral cases
// COORD1/COORD2/QUOTA are as GCOOR returns them (sexagesimal for geographic).
// For J, COORD1 is the decoded ED50 latitude and COORD2 the longitude from
// Greenwich in radians, QUOTA the height, and ref the reference as typed.
PointResult CONVERT_POINT(char letter, std::string_view CODICE, double COORD1, double COORD2,
                          double QUOTA, std::string_view ref = {});

}  // namespace griv
