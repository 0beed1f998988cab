// One number of a PointResult named by its system's key and its place in the
// system's values (geographic Long, Lat, Q; grid Est, Nord, Conv_merid, Tau;
// cadastral X, Y).
#pragma once

#include <string_view>

#include "chains/point_result.hpp"

namespace griv_test {

struct Field {
    std::string_view key;
    int slot = 0;

    bool valid() const { return !key.empty(); }
    double& operator()(griv::PointResult& p) const { return p.at[griv::SYSTEM_INDEX(key)].v[slot]; }
    double operator()(const griv::PointResult& p) const {
        return p.at[griv::SYSTEM_INDEX(key)].v[slot];
    }
};

}  // namespace griv_test
