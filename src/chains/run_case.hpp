// The point loop of one input case.
#pragma once

#include <string>
#include <string_view>

#include "chains/point_result.hpp"

namespace griv {

// How the MGRS reference of a point was read (GCUTMUNICA, input/): Unusable
// and End leave the point's outputs untouched.
enum class RefRead { Ok, Unusable, End };

// How the coordinates of a point were read: Unreadable and End leave all
// three at 0.
enum class CoordRead { Ok, Unreadable, End };

// A point as the dialogue read it: what CONVERT_POINT takes.
struct PointInput {
    char letter = ' ';
    std::string CODICE;
    double COORD1 = 0.0, COORD2 = 0.0, QUOTA = 0.0;
    std::string ref;  // the grid reference as typed (MGRS case), else empty
};

// The point converted (CONVERT_POINT).
PointResult CONVERT_INPUT(const PointInput& in);

// What the point loop asks of the dialogue: the code, the coordinates or the
// grid reference of each point, and where the point goes.
struct PointDialogue {
    virtual ~PointDialogue() = default;

    // The 64-character point code; false at end of input.
    virtual bool code(std::string& CODICE) = 0;
    // Latitude/North/X, longitude/East/Y and height of a point of `letter`.
    virtual CoordRead coordinates(char letter, double& COORD1, double& COORD2, double& QUOTA) = 0;
    // The grid reference of a point of the MGRS case (ED50 radians, h = 0).
    virtual RefRead reference(double& lon, double& lat, double& h, std::string& ref) = 0;
    // The point read, to be converted and handed to every output, here or
    // on another thread.
    virtual void point(const PointInput& in) = 0;
};

// True when CODICE (a code line as the dialogue keeps it) is "EXIT" or
// "exit" followed only by blanks: the end of the point list.
bool IS_EXIT(std::string_view CODICE);

// Converts points until the code is EXIT/exit (or the input ends).
void RUN_CASE(PointDialogue& dialogue, char letter);

}  // namespace griv
