// Random points over Italy in every input system, converted by the real
// executable and by the independent reference implementation of the formulas
// (tests/fixtures/chains/griv_reference.py): report, table and drawing agree
// byte for byte.
#include <cstdlib>
#include <string>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

TEST(ReferenceImplementation, RandomPointsInEveryInputSystemAgreeByteForByte) {
    if (std::system("python3 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
    const fs::path script = fs::path(GRIV_FIXTURES) / "chains" / "cross_check.py";
    for (const char* seed : {"1", "2"}) {
        const std::string command =
            "python3 '" + script.string() + "' '" GRIV_EXE "' 1500 " + seed + " >&2";
        EXPECT_EQ(std::system(command.c_str()), 0) << "seed " << seed;
    }
}

}  // namespace
}  // namespace griv_e2e
