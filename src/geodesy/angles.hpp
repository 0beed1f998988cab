// Angle units and the sexagesimal notation sGGPPSS.SSS.
//
// Inside the program every angle is a double in radians. At the edges angles are
// typed and tabulated as sexagesimal numbers (|v| = GG*10000 + PP*100 + SS.SSS),
// tabulated as decimal degrees, and shown as a 14-character text such as
// " 12^27'10.933\"". All functions are stateless.
#pragma once

#include <cstdint>
#include <string>

namespace griv {

// pi as 4*atan(1) in double precision (bit-identical to the closest double to pi).
extern const double PI;

// Whole degrees, whole minutes and seconds of |x| (radians), the seconds
// carried at 59.999 so that a three-decimal field never shows 60.000. The
// sexagesimal number and text below are made of it: a caller that needs both
// for one angle splits it once.
struct Sexagesimal {
    double D, M, S;
};
Sexagesimal split_angle(double x);

double RADIAN(double v);   // sexagesimal number -> radians
double SESSANG(double x);  // radians -> sexagesimal number (59.999-second carry)
double DSANG(double x);    // radians -> signed decimal degrees, unrounded
// radians -> the 14-character text s DD^MM'SS.SSS" written at dst; returns
// dst + 14.
inline constexpr int R2G_WIDTH = 14;
char* PUT_R2G(char* dst, double x);
// The same from split_angle(x).
double SESSANG(double x, const Sexagesimal& g);
char* PUT_R2G(char* dst, double x, const Sexagesimal& g);
double SEG(double x);       // -1.0 below zero, else +1.0
char SG(double x);          // '-' below zero, else ' '
std::int16_t IG(double x);  // whole degrees of |x|, with a 1e-8 degree guard

}  // namespace griv
