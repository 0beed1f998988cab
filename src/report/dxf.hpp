// The drawing: opening section, POINT and TEXT entities of a point, trailer.
#pragma once

#include <string>

#include "chains/point_result.hpp"

namespace griv {

extern const char DXF_OPENING[];  // "0\nSECTION\n2\nENTITIES\n"
extern const char DXF_TRAILER[];  // "0\nENDSEC\n0\nEOF\n"

// Appends the POINT and the TEXT entity of the point (Gauss-Boaga west zone).
// Label: CODICE without trailing blanks (only ' ' is a blank), "MISSING CODE"
// for an all-blank code. Layers "P_"/"T_" + the label with blanks and the
// characters a layer name may not hold (< > / \ " : ; ? * | , = `) as "_".
void DXF_ENTITIES(std::string& out, const PointResult& p);

}  // namespace griv
