#include "cli/classic_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace griv::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t NUMBER_WIDTH = 16;  // the dialogue's number field
constexpr std::size_t CODE_WIDTH = 64;    // the dialogue's code field
constexpr const char* ERRORS_FILE = ".stderr";
// Every name the private folder can hold, for the signal handler.
constexpr const char* WORK_FILES[] = {"GRIV.INP", "GRIV.TXT", "GRIV.CSV",
                                      "GRIV.DXF", "GRIV.LOG", ERRORS_FILE};

// For the signal handler: the private folder and the running batch.
char g_work[4096] = {0};
char g_created[4096] = {0};  // DIR, when this run created it
volatile pid_t g_child = 0;

// printf's text whatever its length ("%.5f" of 1e308 takes 315 characters).
std::string format(const char* fmt, auto... args) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    if (n <= 0) return {};
    const auto size = static_cast<std::size_t>(n);
    if (size < sizeof buf) return std::string(buf, size);
    std::string s(size + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, args...);
    s.resize(size);
    return s;
}

// "-0.00000" reads back as a negative zero: written without its sign.
void drop_negative_zero(std::string& s) {
    if (s.empty() || s[0] != '-') return;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] != '0' && s[i] != '.') return;
    s.erase(0, 1);
}

}  // namespace

std::string classic_metres(double v) {
    std::string s = format("%.5f", v);
    drop_negative_zero(s);
    for (int digits = 10; s.size() > NUMBER_WIDTH && digits >= 0; --digits)
        s = format("%.*E", digits, v);
    return s;
}

std::string classic_packed(double degrees) {
    // Hundred-thousandths of a second.
    const long long t = std::llround(std::fabs(degrees) * 3600.0 * 1e5);
    const long long d = t / 360000000LL, m = t / 6000000LL % 60, s = t % 6000000LL;
    const long long whole = d * 10000 + m * 100 + s / 100000;
    return format("%s%lld.%05lld", degrees < 0 && t != 0 ? "-" : "", whole, s % 100000);
}

std::string classic_typed_packed(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
    std::string s(field);
    if (const std::size_t comma = s.find(',');
        comma != std::string::npos && s.find('.') == std::string::npos)
        s[comma] = '.';
    if (s.find('.') == std::string::npos) s += '.';
    if (s.size() > NUMBER_WIDTH) s.resize(NUMBER_WIDTH);
    return s;
}

std::string classic_reference(std::string_view ref) {
    std::string r;
    for (char c : ref) {
        if (c == ' ' || c == '\t') continue;
        r += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (r.size() < 5) return r;
    const std::string digits = r.substr(5);
    const std::size_t n = digits.size() / 2;
    auto four = [](std::string d) {
        d.resize(4, '0');
        return d;
    };
    return r.substr(0, 5) + four(digits.substr(0, n)) + four(digits.substr(n));
}

std::string classic_code(std::string_view code) {
    std::string s(code.substr(0, CODE_WIDTH));
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

bool classic_code_is_exit(std::string_view code_line) {
    const std::size_t last = code_line.find_last_not_of(' ');
    if (last == std::string_view::npos) return false;
    const std::string_view word = code_line.substr(0, last + 1);
    return word == "EXIT" || word == "exit";
}

std::string ClassicFiles::open(const std::string& dir, char letter) {
    dir_ = dir;
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        if (::mkdir(dir.c_str(), 0777) != 0)
            return "cannot create " + dir + ": " + std::strerror(errno);
        created_dir_ = true;
        if (dir.size() < sizeof g_created) std::memcpy(g_created, dir.c_str(), dir.size() + 1);
    } else if (!fs::is_directory(dir, ec)) {
        return "--classic " + dir + ": not a directory";
    }
    std::string tmpl = (fs::path(dir) / ".griv-classic-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        return "cannot create a folder in " + dir + ": " + std::strerror(errno);
    work_ = tmpl;
    if (work_.size() < sizeof g_work) std::memcpy(g_work, work_.c_str(), work_.size() + 1);
    answers_ = std::fopen((fs::path(work_) / "GRIV.INP").c_str(), "wb");
    if (answers_ == nullptr) return "cannot write in " + dir + ": " + std::strerror(errno);
    line(std::string_view(&letter, 1));
    return {};
}

void ClassicFiles::line(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), answers_) != text.size() ||
        std::fputc('\n', answers_) == EOF)
        write_failed_ = true;
}

std::string ClassicFiles::run() {
    line("EXIT");
    line("");
    const bool closed = std::fclose(answers_) == 0;
    answers_ = nullptr;
    if (write_failed_ || !closed)
        return "cannot write the answers in " + work_ + ": " + std::strerror(errno);

    const pid_t pid = ::fork();
    if (pid < 0) return std::string("cannot start the batch run: ") + std::strerror(errno);
    if (pid == 0) {
        // The program itself, with no argument, in the private folder.
        if (::chdir(work_.c_str()) != 0) ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(ERRORS_FILE, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl("/proc/self/exe", "griv", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    g_child = pid;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;

    std::ifstream errors(fs::path(work_) / ERRORS_FILE, std::ios::binary);
    for (std::string l; std::getline(errors, l);)
        std::fprintf(stderr, "griv: --classic: %s\n", l.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status) && WEXITSTATUS(status) >= 126)
        return "cannot run the batch for --classic";
    if (WIFEXITED(status))
        return "the batch run for --classic ended with status " +
               std::to_string(WEXITSTATUS(status));
    return "the batch run for --classic ended by signal " + std::to_string(WTERMSIG(status));
}

std::string ClassicFiles::install() {
    for (const char* name : CLASSIC_OUTPUT_FILES) {
        const fs::path from = fs::path(work_) / name, to = fs::path(dir_) / name;
        if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
            const std::string why = std::strerror(errno);
            discard();
            return "cannot write " + to.string() + ": " + why;
        }
    }
    created_dir_ = false;
    discard();
    return {};
}

void ClassicFiles::discard() {
    if (answers_ != nullptr) std::fclose(answers_);
    answers_ = nullptr;
    std::error_code ec;
    if (!work_.empty()) fs::remove_all(work_, ec);
    work_.clear();
    g_work[0] = '\0';
    if (created_dir_) fs::remove(dir_, ec);  // only when still empty
    created_dir_ = false;
    g_created[0] = '\0';
}

void classic_files_signal_cleanup() {
    if (g_child > 0) {
        ::kill(g_child, SIGKILL);
        ::waitpid(g_child, nullptr, 0);
    }
    if (g_work[0] == '\0') {
        if (g_created[0] != '\0') ::rmdir(g_created);
        return;
    }
    char path[sizeof g_work + 16];
    const std::size_t n = std::strlen(g_work);
    std::memcpy(path, g_work, n);
    path[n] = '/';
    for (const char* name : WORK_FILES) {
        const std::size_t k = std::strlen(name);
        std::memcpy(path + n + 1, name, k + 1);
        ::unlink(path);
    }
    ::rmdir(g_work);
    if (g_created[0] != '\0') ::rmdir(g_created);  // only when empty
}

}  // namespace griv::cli
