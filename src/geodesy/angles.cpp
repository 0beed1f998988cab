#include "geodesy/angles.hpp"
namespace griv {
const double PI = 4.0 * 0.785398163397448309616;
double RADIAN(double) { return 0; }
double SESSANG(double) { return 0; }
double DSANG(double) { return 0; }
std::string R2G(double) { return std::string(14, ' '); }
double SEG(double x) { return x < 0 ? -1.0 : 1.0; }
char SG(double x) { return x < 0 ? '-' : ' '; }
std::int16_t IG(double) { return 0; }
}  // namespace griv
