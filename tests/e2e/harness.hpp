// Runs the real program in a fresh temporary directory, with its answers in
// a GRIV.INP or piped on standard input, and collects what it leaves.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.hpp"

namespace griv_e2e {

namespace fs = std::filesystem;

inline const fs::path EXAMPLES = fs::path(GRIV_FIXTURES) / "examples";
inline constexpr const char* OUTPUT_FILES[] = {"GRIV.TXT", "GRIV.CSV", "GRIV.DXF", "GRIV.LOG"};

using griv_test::slurp;
using griv_test::spit;

// A scratch folder: `work` is the program's working directory, the console
// captures sit next to it so that they never count as its files.
struct TempDir {
    griv_test::TempDir scratch;
    fs::path root = scratch.path, work = root / "run";
    TempDir() { fs::create_directory(work); }
    std::string file(const char* name) const { return slurp(work / name); }
};

struct Outcome {
    std::string out, err;
    int status = -1;  // exit status, or 128 + signal number
};

// Runs the program in dir.work. With `piped`, those bytes are written to its
// standard input through a pipe; without, standard input is /dev/null.
// `stdout_path` replaces the captured console (for /dev/full); `args` are
// the command-line arguments (none: the dialogue).
inline Outcome run_griv(const TempDir& dir, const std::optional<std::string>& piped,
                        const char* stdout_path = nullptr,
                        const std::vector<std::string>& args = {}) {
    ::signal(SIGPIPE, SIG_IGN);  // the program may stop reading early
    const fs::path out = dir.root / "stdout.txt", err = dir.root / "stderr.txt";
    int in[2] = {-1, -1};
    if (piped && ::pipe(in) != 0) ADD_FAILURE() << "pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.work.c_str()) != 0) ::_exit(120);
        const int fd0 = piped ? in[0] : ::open("/dev/null", O_RDONLY);
        const int fd1 =
            ::open(stdout_path ? stdout_path : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int fd2 = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd0, 0);
        ::dup2(fd1, 1);
        ::dup2(fd2, 2);
        if (piped) ::close(in[1]);
        std::vector<char*> argv{const_cast<char*>(GRIV_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(GRIV_EXE, argv.data());
        ::_exit(127);
    }
    if (piped) {
        ::close(in[0]);
        std::size_t done = 0;
        while (done < piped->size()) {
            const ssize_t n = ::write(in[1], piped->data() + done, piped->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the program has stopped reading
            done += static_cast<std::size_t>(n);
        }
        ::close(in[1]);
    }
    // A safety net against a hung program, not a timing.
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "the program did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Outcome r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = stdout_path ? std::string() : slurp(out);
    r.err = slurp(err);
    return r;
}

// griv run in the test's folder with these arguments; `piped`, when given,
// is its standard input.
inline Outcome griv(const TempDir& dir, const std::vector<std::string>& args,
                    const std::optional<std::string>& piped = std::nullopt) {
    return run_griv(dir, piped, nullptr, args);
}

// A shell command run in the test's folder: its standard output (its
// standard error dropped).
inline std::string sh(const TempDir& dir, const std::string& cmd, int* status = nullptr) {
    return griv_test::command_output("cd '" + dir.work.string() + "' && (" + cmd + ") 2>/dev/null",
                                     status);
}

inline bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// Whether every one of these programs is on PATH.
inline bool have_tools(std::initializer_list<const char*> tools) {
    for (const char* t : tools)
        if (std::system((std::string("command -v ") + t + " >/dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

// Skips a test of GIS files where griv has no GDAL or GDAL's tools named
// are not on PATH.
#ifdef GRIV_HAVE_GDAL
#define NEED_GDAL(...) \
    if (!griv_e2e::have_tools({__VA_ARGS__})) GTEST_SKIP() << "GDAL's tools are not on PATH"
#else
#define NEED_GDAL(...) GTEST_SKIP() << "griv built without GDAL"
#endif

// Batch: the answers are the directory's GRIV.INP.
inline Outcome run_batch(const TempDir& dir, const std::string& inp) {
    spit(dir.work / "GRIV.INP", inp);
    return run_griv(dir, std::nullopt);
}

// Interactive: the same answers typed on standard input.
inline Outcome run_keyboard(const TempDir& dir, const std::string& answers) {
    return run_griv(dir, answers);
}

// RFC 4180 records (quoted fields may hold commas and line ends).
inline std::vector<std::vector<std::string>> csv_records(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

inline std::string to_crlf(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

// Console texts every run shows.
inline const std::string CREDITS =
    "\n\n\n\n"
    " Programma di conversione coordinate di GRIV - ver.19/03/2004: \n"
    " La conversione tra i diversi sistemi avviene in forma approssimata. Si prega\n"
    " di segnalare eventuali errori al seguente indirizzo: vedi README, sezione Segnalazioni\n";
inline const std::string NOTICE =
    "\n\n Ho trovato il file GRIV.INP, che utilizzero'\n"
    " in alternativa all'input da tastiera per leggere i punti da convertire\n";
inline const std::string FAREWELL = "OKAY - FINE ESECUZIONE\n";
inline const std::string MENU_PROMPT = " o batti <RETURN> per uscire dal programma----------->  ";
inline const std::string DXF_EMPTY = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";

inline std::string code_echo(const std::string& code) {
    return code + std::string(64 - code.size(), ' ') + "\n";
}

inline bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Polls until `done` holds; a safety net, not a timing.
template <class F>
inline bool wait_until(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The program started in dir.work with `args`, standard input on a pipe kept
// open until close_input() (or on `input_path`), SIGHUP ignored when asked
// (as nohup leaves it).
struct Running {
    const TempDir& dir;
    pid_t pid = -1;
    int input = -1;

    explicit Running(const TempDir& d, const std::vector<std::string>& args, bool ignore_hup = false,
            const char* input_path = nullptr)
        : dir(d) {
        ::signal(SIGPIPE, SIG_IGN);
        int in[2] = {-1, -1};
        if (!input_path && ::pipe(in) != 0) ADD_FAILURE() << "pipe";
        pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.work.c_str()) != 0) ::_exit(120);
            if (ignore_hup) ::signal(SIGHUP, SIG_IGN);
            const int fd0 = input_path ? ::open(input_path, O_RDONLY) : in[0];
            const int out =
                ::open((dir.root / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int err =
                ::open((dir.root / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(fd0, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (!input_path) ::close(in[1]);
            std::vector<char*> argv{const_cast<char*>(GRIV_EXE)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(GRIV_EXE, argv.data());
            ::_exit(127);
        }
        if (!input_path) {
            ::close(in[0]);
            input = in[1];
        }
    }
    ~Running() {
        close_input();
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    void type(const std::string& s) const {
        for (std::size_t done = 0; done < s.size();) {
            const ssize_t n = ::write(input, s.data() + done, s.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    void close_input() {
        if (input >= 0) ::close(input);
        input = -1;
    }
    std::string console() const { return slurp(dir.root / "stdout.txt"); }
    std::string errors() const { return slurp(dir.root / "stderr.txt"); }
    // The wait status once it has ended (SIGKILL after the safety net).
    int finish() {
        int wstatus = 0;
        if (!wait_until([&] { return ::waitpid(pid, &wstatus, WNOHANG) == pid; })) {
            ADD_FAILURE() << "the program did not end";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
        }
        pid = -1;
        return wstatus;
    }
};

}  // namespace griv_e2e
