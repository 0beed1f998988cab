// The drawing: opening section, POINT and TEXT entities of a point, trailer.
#pragma once

#include <string>

#include "report/point_result.hpp"

namespace griv {

extern const char DXF_OPENING[];  // "0\nSECTION\n2\nENTITIES\n"
extern const char DXF_TRAILER[];  // "0\nENDSEC\n0\nEOF\n"

// Appends the POINT and the TEXT entity of the point (Gauss-Boaga west zone).
void DXF_ENTITIES(std::string& out, const PointResult& p);

}  // namespace griv
