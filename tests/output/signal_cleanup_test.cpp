// What a signal leaves behind, in a child process that the signal ends: a
// signal that comes while a file is made but not yet held is deferred until
// it is held, and then removes it; a held tree goes with everything in it.
#include "output/signal_cleanup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using griv::output::RemovedOnSignal;
using griv::output::SignalsDeferred;

// Runs `body` in a child process with the four signals at their default
// (whoever started the tests may ignore some); its wait status.
template <class Body>
int in_child(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, SIG_DFL);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

void touch(const fs::path& p) { ::close(::open(p.c_str(), O_WRONLY | O_CREAT, 0644)); }

TEST(SignalCleanup, ASignalBetweenMakingAndHoldingWaitsForTheHold) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        griv_test::TempDir dir;
        const fs::path made = dir.path / "made", after = dir.path / "after";
        const int status = in_child([&] {
            RemovedOnSignal held;
            {
                const SignalsDeferred deferred;
                touch(made);
                ::raise(sig);  // pending: it would end the child here, the file left
                touch(after);  // the child goes on until the hold
                held.hold(made.string(), RemovedOnSignal::Kind::File);
            }
            ::_exit(3);  // not reached: the signal is served once deferred ends
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(fs::exists(after));
        EXPECT_FALSE(fs::exists(made));
    }
}

TEST(SignalCleanup, AHeldTreeGoesWithItsFilesAndFoldersTwoLevelsDown) {
    griv_test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    const int status = in_child([&] {
        RemovedOnSignal held;
        fs::create_directories(tree / "a.gdb" / "index");
        for (const char* f : {"out.gpkg", "out.gpkg-journal", "a.gdb/a00000001.gdbtable",
                              "a.gdb/index/x"})
            touch(tree / f);
        for (int i = 0; i < 300; ++i) {  // more names than one read of the folder takes
            char name[16];
            std::snprintf(name, sizeof name, "f%d", i);
            touch(tree / name);
        }
        held.hold(tree.string(), RemovedOnSignal::Kind::Tree);
        ::raise(SIGTERM);
        ::_exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(dir.path));
}

}  // namespace
