#include "report/dxf.hpp"
namespace griv {
const char DXF_OPENING[] = "0\nSECTION\n2\nENTITIES\n";
const char DXF_TRAILER[] = "0\nENDSEC\n0\nEOF\n";
void DXF_ENTITIES(std::string&, const PointResult&) {}
}  // namespace griv
