// A batch run writes on a second thread when the machine has one; the same
// run on one thread (GRIV_THREADS=1) must leave the same bytes everywhere:
// the four files, the console, standard error and the exit status, also when
// a file fills up half-way or the answers hold unusable references and a
// change of the print options between points.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.hpp"

namespace griv_e2e {
namespace {

// Several thousand points over several batches of the writing thread: WGS84
// geographic, Siena cadastral, MGRS with an unusable reference now and then,
// and the print options changed half-way.
std::string mixed_answers() {
    std::string inp;
    char line[160];
    auto add = [&](const char* fmt, auto... v) {
        std::snprintf(line, sizeof line, fmt, v...);
        inp += line;
    };
    inp += "G\n";
    for (int i = 0; i < 1500; ++i)
        add("G%d\n%d.125\n%d.5\n%d.\n", i, 400000 + i * 3, 100000 + i * 7, i % 900);
    inp += "EXIT\nZ\nS\n";
    for (int q = 0; q < 17; ++q) inp += q % 3 == 0 ? "N\n" : "S\n";
    inp += "M\n";
    for (int i = 0; i < 1200; ++i)
        add("M%d\n%d.25\n%d.75\n12.\n", i, -20000 + i * 31, 15000 - i * 17);
    inp += "EXIT\nJ\n";
    for (int i = 0; i < 600; ++i) {
        if (i % 97 == 5)
            add("J%d\n33TZZ12345678\n", i);
        else
            add("J%d\n33TUJ%04d3606\n", i, 4000 + i);
    }
    inp += "EXIT\n\n";
    return inp;
}

struct Ran {
    Outcome outcome;
    std::string files[4];
};

Ran run(const std::string& inp, bool one_thread, const char* full = nullptr) {
    TempDir dir;
    if (full != nullptr) fs::create_symlink("/dev/full", dir.work / full);
    if (one_thread) ::setenv("GRIV_THREADS", "1", 1);
    Ran r{run_batch(dir, inp), {}};
    ::unsetenv("GRIV_THREADS");
    for (int i = 0; i < 4; ++i)
        if (full == nullptr || std::string(full) != OUTPUT_FILES[i])
            r.files[i] = dir.file(OUTPUT_FILES[i]);
    return r;
}

void expect_same(const Ran& one, const Ran& two, const std::string& what) {
    EXPECT_EQ(one.outcome.status, two.outcome.status) << what;
    EXPECT_EQ(one.outcome.out, two.outcome.out) << what;
    EXPECT_EQ(one.outcome.err, two.outcome.err) << what;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(one.files[i] == two.files[i]) << what << ": " << OUTPUT_FILES[i];
}

TEST(Pipeline, SameBytesAsOneThread) {
    const std::string inp = mixed_answers();
    const Ran one = run(inp, true), two = run(inp, false);
    EXPECT_EQ(one.outcome.status, 0);
    EXPECT_NE(one.outcome.err.find("Errore ricerca CFR"), std::string::npos);
    expect_same(one, two, "whole run");
}

TEST(Pipeline, FullDiskEndsAtTheSameRecord) {
    const std::string inp = mixed_answers();
    for (const char* full : OUTPUT_FILES)
        expect_same(run(inp, true, full), run(inp, false, full), full);
}

}  // namespace
}  // namespace griv_e2e
