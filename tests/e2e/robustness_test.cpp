// The program stopped from outside: SIGINT and SIGTERM at the keyboard and in
// batch, a full disk under each output file, a GRIV.INP that cannot be
// opened. Whatever stops it, the files it leaves are closed and complete up
// to where it stopped.
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

const std::string DXF_TRAILER = "0\nENDSEC\n0\nEOF\n";
const std::string POINT_ANSWERS = "P1\n423015.5\n123045.25\n250.\n";

std::string points(int n) {
    std::string s = "A\n";
    for (int i = 0; i < n; ++i) s += POINT_ANSWERS;
    return s + "EXIT\n\n";
}

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

bool starts_with(const std::string& s, const std::string& head) {
    return s.compare(0, head.size(), head) == 0;
}



// True once the program has taken everything from the pipe `fd` and sleeps:
// its output goes to files, so the only place it can sleep is the read.
bool waiting_for_input(pid_t pid, int fd) {
    int pending = 1;
    if (::ioctl(fd, FIONREAD, &pending) != 0 || pending != 0) return false;
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.compare(name_end + 2, 1, "S") == 0;
}

// A normal run of `answers` ending with the end of input leaves what a signal
// after those answers must leave: the same drawing, table, report and log,
// a point cut short dropped in both.
void expect_files_as_after(const TempDir& dir, const std::string& answers,
                           const std::string& what) {
    TempDir ref;
    run_keyboard(ref, answers);
    for (const char* f : OUTPUT_FILES) EXPECT_EQ(dir.file(f), ref.file(f)) << what << ": " << f;
    EXPECT_TRUE(ends_with(dir.file("GRIV.DXF"), DXF_TRAILER)) << what;
}

struct SignalCase {
    const char* what;
    std::string typed;  // answers before the signal
};

const SignalCase AT_THE_KEYBOARD[] = {
    {"at the first menu", ""},
    {"at the menu after a point", "A\n" + POINT_ANSWERS + "EXIT\n"},
    {"at the code prompt after a point", "A\n" + POINT_ANSWERS},
    {"amid a point", "A\n" + POINT_ANSWERS + "P2\n423015.5\n"},
    {"amid the options", "Z\nS\nN\n"},
    {"amid the help pages", "Z\nH\n\n"},
    {"at the reference prompt", "J\nV1\n"},
};

TEST(Signals, AtTheKeyboardTheFilesAreFinishedAndTheSignalEndsTheProgram) {
    for (const int sig : {SIGINT, SIGTERM}) {
        for (const SignalCase& c : AT_THE_KEYBOARD) {
            const std::string what = std::string(c.what) + (sig == SIGINT ? " SIGINT" : " SIGTERM");
            TempDir dir;
            Running run(dir, {});
            run.type(c.typed);
            ASSERT_TRUE(wait_until([&] { return waiting_for_input(run.pid, run.input); })) << what;
            const std::string shown = run.console();
            ::kill(run.pid, sig);
            const int wstatus = run.finish();
            ASSERT_TRUE(WIFSIGNALED(wstatus)) << what << " status " << wstatus;
            EXPECT_EQ(WTERMSIG(wstatus), sig) << what;
            EXPECT_EQ(run.errors(), "") << what;
            EXPECT_EQ(run.console(), shown) << what << ": nothing more on the console";
            expect_files_as_after(dir, c.typed, what);
        }
    }
}

// In batch the answers come from a pipe named GRIV.INP: the program waits in
// the same read as at the keyboard.
TEST(Signals, InBatchWaitingForGrivInp) {
    for (const int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        ASSERT_EQ(::mkfifo((dir.work / "GRIV.INP").c_str(), 0666), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.work.c_str()) != 0) ::_exit(120);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::execl(GRIV_EXE, GRIV_EXE, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Opening the writing end waits until the program has opened the
        // reading one, after it has set its handlers.
        const int fifo = ::open((dir.work / "GRIV.INP").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        const std::string answers = "A\n" + POINT_ANSWERS;
        ASSERT_EQ(::write(fifo, answers.data(), answers.size()),
                  static_cast<ssize_t>(answers.size()));
        ASSERT_TRUE(wait_until([&] { return waiting_for_input(pid, fifo); }));
        ::kill(pid, sig);
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        ::close(fifo);
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << wstatus;
        EXPECT_EQ(WTERMSIG(wstatus), sig);
        expect_files_as_after(dir, answers, sig == SIGINT ? "SIGINT" : "SIGTERM");
    }
}

// A GRIV.INP that is a pipe nobody writes holds the program in its open.
TEST(Signals, WhileOpeningGrivInp) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.work / "GRIV.INP").c_str(), 0666), 0);
    Running run(dir, {});
    // The log is created after the handlers are set and before GRIV.INP is opened.
    ASSERT_TRUE(wait_until([&] {
        const std::string stat = slurp("/proc/" + std::to_string(run.pid) + "/stat");
        const std::size_t name_end = stat.rfind(')');
        return fs::exists(dir.work / "GRIV.LOG") && name_end != std::string::npos &&
               stat.compare(name_end + 2, 1, "S") == 0;
    }));
    ::kill(run.pid, SIGINT);
    const int wstatus = run.finish();
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << wstatus;
    EXPECT_EQ(WTERMSIG(wstatus), SIGINT);
    EXPECT_EQ(run.errors(), "");
    EXPECT_EQ(run.console(), CREDITS);
    EXPECT_EQ(dir.file("GRIV.DXF"), DXF_EMPTY);
    EXPECT_EQ(dir.file("GRIV.LOG"), "");
    EXPECT_EQ(dir.file("GRIV.TXT"), "");
}

// At the keyboard with a console nobody reads: the program waits in its
// write, and the signal must end that wait too.
TEST(Signals, WhileTheConsoleIsFull) {
    TempDir dir;
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.work.c_str()) != 0) ::_exit(120);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
        ::execl(GRIV_EXE, GRIV_EXE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Far more report text than a pipe holds.
    const std::string answers = points(200);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    [[maybe_unused]] const ssize_t queued = ::write(in[1], answers.data(), answers.size());
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};
    int console_held = 0;
    ASSERT_TRUE(wait_until([&] {
        const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t name_end = stat.rfind(')');
        ::ioctl(out[0], FIONREAD, &console_held);
        return console_held > 60000 && name_end != std::string::npos &&
               stat.compare(name_end + 2, 1, "S") == 0;
    }));
    ::kill(pid, SIGTERM);
    int wstatus = 0;
    ASSERT_TRUE(wait_until([&] { return ::waitpid(pid, &wstatus, WNOHANG) == pid; }))
        << "still waiting";
    ::close(in[1]);
    ::close(out[0]);
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << wstatus;
    EXPECT_EQ(WTERMSIG(wstatus), SIGTERM);
    const std::string csv = dir.file("GRIV.CSV"), dxf = dir.file("GRIV.DXF");
    const std::size_t rows = count(csv, "\n") - 1;
    EXPECT_LT(rows, 200u);
    EXPECT_EQ(count(dxf, "0\nTEXT\n"), rows);
    EXPECT_TRUE(ends_with(dxf, DXF_TRAILER));
}

// A long batch run never waits for input: it stops at the next answer, with
// every point it finished whole in every file.
TEST(Signals, ALongBatchRunStopsPromptly) {
    const int n = 400000;
    TempDir dir;
    spit(dir.work / "GRIV.INP", points(n));
    Running run(dir, {});
    // The log is flushed in large blocks: once it shows, points are flowing.
    ASSERT_TRUE(wait_until([&] {
        std::error_code ec;
        const auto size = fs::file_size(dir.work / "GRIV.LOG", ec);
        return !ec && size > 0;
    }));
    ::kill(run.pid, SIGTERM);
    const int wstatus = run.finish();
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << wstatus;
    EXPECT_EQ(WTERMSIG(wstatus), SIGTERM);

    const std::string csv = dir.file("GRIV.CSV"), dxf = dir.file("GRIV.DXF"),
                      txt = dir.file("GRIV.TXT");
    const std::size_t rows = count(csv, "\n") - 1;
    EXPECT_GT(rows, 0u);
    EXPECT_LT(rows, static_cast<std::size_t>(n)) << "the run went on to its end";
    EXPECT_TRUE(ends_with(csv, "\n"));
    EXPECT_EQ(count(dxf, "0\nPOINT\n"), rows);
    EXPECT_EQ(count(dxf, "0\nTEXT\n"), rows);
    EXPECT_TRUE(ends_with(dxf, DXF_TRAILER));
    EXPECT_EQ(count(txt, " codice P1"), rows);
}

// An output file on a full disk (a link to /dev/full). With many points the
// failure comes while the run goes on; with one point, only when the files
// are closed. Either way: one line naming the file, status 2, no farewell,
// and every other file holds the start of what a whole run writes.
TEST(FileErrors, FullDisk) {
    for (const int n : {2000, 1}) {
        const std::string answers = points(n);
        TempDir whole;
        ASSERT_EQ(run_batch(whole, answers).status, 0);
        for (const char* full : OUTPUT_FILES) {
            const std::string what = std::string(full) + " with " + std::to_string(n) + " points";
            TempDir dir;
            fs::create_symlink("/dev/full", dir.work / full);
            const Outcome r = run_batch(dir, answers);
            EXPECT_EQ(r.status, 2) << what;
            EXPECT_EQ(r.err, std::string(full) + ": No space left on device\n") << what;
            EXPECT_EQ(r.out, CREDITS + NOTICE) << what;
            for (const char* other : OUTPUT_FILES) {
                if (other == full) continue;
                const std::string held = dir.file(other), expected = whole.file(other);
                EXPECT_TRUE(starts_with(expected, held)) << what << ": " << other;
                if (n == 1 && std::string(other) != "GRIV.DXF") {
                    EXPECT_EQ(held, expected)
                        << what << ": " << other << " is written whole at the close";
                }
            }
        }
    }
}

// A GRIV.INP that exists but cannot be opened (a link that loops) is reported
// like one that cannot be read.
TEST(FileErrors, GrivInpThatCannotBeOpened) {
    TempDir dir;
    fs::create_symlink("GRIV.INP", dir.work / "GRIV.INP");
    const Outcome r = run_griv(dir, std::string("A\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "GRIV.INP: Too many levels of symbolic links\n");
    EXPECT_EQ(r.out, CREDITS + NOTICE);
    EXPECT_EQ(dir.file("GRIV.TXT"), "");
    EXPECT_EQ(dir.file("GRIV.LOG"), "");
}

}  // namespace
}  // namespace griv_e2e
