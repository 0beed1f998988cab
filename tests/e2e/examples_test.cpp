// Every example run, in batch and at the keyboard, with LF and with CRLF line
// ends: the four files, the console, standard error and the exit status must
// match the expected ones byte for byte.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

// The shipped example runs, and the conversion runs that cover every input
// letter, awkward codes and dropped points (batch only).
const fs::path CHAIN_RUNS = fs::path(GRIV_FIXTURES) / "chains";

std::vector<std::string> run_names(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

enum class Mode { Batch, Keyboard, BatchCrlf, KeyboardCrlf };

class ExampleRun : public testing::TestWithParam<std::tuple<std::string, Mode>> {};

void expect_run_matches(const fs::path& example, Mode mode) {
    std::string answers = slurp(example / "GRIV.INP");
    if (mode == Mode::BatchCrlf || mode == Mode::KeyboardCrlf) answers = to_crlf(answers);
    const bool batch = mode == Mode::Batch || mode == Mode::BatchCrlf;
    const fs::path expected = example / "expected" / (batch ? "batch" : "interactive");

    TempDir dir;
    const Outcome r = batch ? run_batch(dir, answers) : run_keyboard(dir, answers);
    EXPECT_EQ(r.out, slurp(expected / "stdout.txt")) << "console";
    EXPECT_EQ(r.err, slurp(expected / "stderr.txt")) << "standard error";
    EXPECT_EQ(std::to_string(r.status) + "\n", slurp(expected / "status")) << "exit status";
    for (const char* f : OUTPUT_FILES) EXPECT_EQ(dir.file(f), slurp(expected / f)) << f;
}

TEST_P(ExampleRun, MatchesExpectedFiles) {
    const auto& [name, mode] = GetParam();
    expect_run_matches(EXAMPLES / name, mode);
}

class ChainRun : public ExampleRun {};

TEST_P(ChainRun, MatchesExpectedFiles) {
    const auto& [name, mode] = GetParam();
    expect_run_matches(CHAIN_RUNS / name, mode);
}

std::string case_name(const testing::TestParamInfo<std::tuple<std::string, Mode>>& info) {
    static const char* MODES[] = {"batch", "keyboard", "batch_crlf", "keyboard_crlf"};
    std::string name = std::get<0>(info.param);
    std::replace(name.begin(), name.end(), '-', '_');
    return name + "_" + MODES[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun,
                         testing::Combine(testing::ValuesIn(run_names(EXAMPLES)),
                                          testing::Values(Mode::Batch, Mode::Keyboard,
                                                          Mode::BatchCrlf, Mode::KeyboardCrlf)),
                         case_name);

INSTANTIATE_TEST_SUITE_P(Conversions, ChainRun,
                         testing::Combine(testing::ValuesIn(run_names(CHAIN_RUNS)),
                                          testing::Values(Mode::Batch, Mode::BatchCrlf)),
                         case_name);

}  // namespace
}  // namespace griv_e2e
