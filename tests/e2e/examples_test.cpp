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

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(EXAMPLES))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

enum class Mode { Batch, Keyboard, BatchCrlf, KeyboardCrlf };

class ExampleRun : public testing::TestWithParam<std::tuple<std::string, Mode>> {};

TEST_P(ExampleRun, MatchesExpectedFiles) {
    const auto& [name, mode] = GetParam();
    const fs::path example = EXAMPLES / name;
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

std::string case_name(const testing::TestParamInfo<ExampleRun::ParamType>& info) {
    static const char* MODES[] = {"batch", "keyboard", "batch_crlf", "keyboard_crlf"};
    std::string name = std::get<0>(info.param);
    std::replace(name.begin(), name.end(), '-', '_');
    return name + "_" + MODES[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun,
                         testing::Combine(testing::ValuesIn(example_names()),
                                          testing::Values(Mode::Batch, Mode::Keyboard,
                                                          Mode::BatchCrlf, Mode::KeyboardCrlf)),
                         case_name);

}  // namespace
}  // namespace griv_e2e
