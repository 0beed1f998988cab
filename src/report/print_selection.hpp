// Which systems the results report shows: one switch per report line, all on
// at start-up, changed only by the options dialogue.
#pragma once

#include <array>
#include <string_view>

#include "chains/catalogue.hpp"

namespace griv {

struct PrintSelection {
    std::array<bool, SYSTEM_COUNT> PRINT;  // by catalogue row; rows without a report line unused

    PrintSelection() { PRINT.fill(true); }
    bool& operator[](std::string_view key) { return PRINT[SYSTEM_INDEX(key)]; }
    bool operator[](std::string_view key) const { return PRINT[SYSTEM_INDEX(key)]; }
};

}  // namespace griv
