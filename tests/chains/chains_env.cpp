// Start-up state the conversion relies on: the MGRS row table is filled once
// before any point is converted, as the program does at start-up.
#include <gtest/gtest.h>

#include "grid/mgrs_tables.hpp"

namespace {

struct ChainsEnvironment : ::testing::Environment {
    void SetUp() override { griv::INIT_ASSEG_FR(); }
};

const auto* const env = ::testing::AddGlobalTestEnvironment(new ChainsEnvironment);

}  // namespace
