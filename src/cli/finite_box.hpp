// The points of a source system whose results are finite in every system for
// sure, so that their conversion may be left to another thread without being
// checked there: within 30 degrees of latitude and 40 of longitude (2000 km
// each way on a grid or a cadastral system) of where the source system puts
// 42 N 12 E, and within 1000 km of height. They lie between 72 S and 72 N
// and between 28 W and 52 E, far from where any projection of the catalogue
// stops being finite (90 degrees from its central meridian, the poles).
// Points outside the box are converted at once and their results checked.
#pragma once

#include <cmath>

#include "griv/griv.hpp"

namespace griv::cli {

class FiniteBox {
public:
    static constexpr double HEIGHT = 1e6, LATITUDE = 30, LONGITUDE = 40, METRES = 2e6;

    // `from` is a geographic, grid or cadastral system.
    explicit FiniteBox(SystemId from)
        : geographic_(info(from).kind == Kind::Geographic),
          centre_(convert(*find_system("wgs84"), {42.0, 12.0, 0.0}, from)) {}

    // For a point of finite numbers whose latitude is within 90 degrees.
    bool holds(const Coordinates& c) const {
        if (std::fabs(c.h) > HEIGHT) return false;
        if (geographic_)
            return std::fabs(c.c1 - centre_.c1) <= LATITUDE &&
                   std::fabs(c.c2 - centre_.c2) <= LONGITUDE;
        return std::fabs(c.c1 - centre_.c1) <= METRES && std::fabs(c.c2 - centre_.c2) <= METRES;
    }
    const Coordinates& centre() const { return centre_; }

private:
    bool geographic_;
    Coordinates centre_;
};

}  // namespace griv::cli
