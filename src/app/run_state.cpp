// Output files, console and answer source on plain file descriptors, so that
// every failure carries the system's reason and nothing is buffered twice.
#include "app/run_state.hpp"

#include "app/pipeline.hpp"
#include "report/stampa.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "input/numeric_field.hpp"

namespace griv {
namespace {

// Large enough that a report point costs one write per file.
constexpr std::size_t OUT_CHUNK = 1 << 16;

[[noreturn]] void fail(const std::string& name, int err) {
    throw FileError(name + ": " + std::strerror(err));
}

constexpr int CAUGHT_SIGNALS[] = {SIGINT, SIGTERM};
volatile std::sig_atomic_t pending_signal = 0;
struct sigaction previous_actions[std::size(CAUGHT_SIGNALS)];

extern "C" void note_signal(int sig) { pending_signal = sig; }

void stop_if_signalled() {
    if (pending_signal != 0) throw Interrupted{pending_signal};
}

// The one place where the program waits for input: the signal handlers leave
// the read with EINTR and the run unwinds from here.
long read_some(AnswerSource& src) {
    for (;;) {
        const ssize_t n = ::read(src.fd, src.buf, sizeof src.buf);
        if (n >= 0) return n;
        if (errno == EINTR) {
            stop_if_signalled();
            continue;
        }
        // A keyboard that goes away (hang-up, closed descriptor) is the end
        // of the answers; an input file that cannot be read is an error.
        if (src.keyboard) return 0;
        fail(src.name, errno);
    }
}

}  // namespace

void CATCH_SIGNALS() {
    pending_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a waiting read must return
    for (std::size_t i = 0; i < std::size(CAUGHT_SIGNALS); ++i) {
        ::sigaction(CAUGHT_SIGNALS[i], nullptr, &previous_actions[i]);
        // A signal ignored by whoever started us (a background job) stays so.
        if (previous_actions[i].sa_handler == SIG_IGN) continue;
        ::sigaction(CAUGHT_SIGNALS[i], &sa, nullptr);
    }
}

void RELEASE_SIGNALS() {
    for (std::size_t i = 0; i < std::size(CAUGHT_SIGNALS); ++i) {
        ::sigaction(CAUGHT_SIGNALS[i], &previous_actions[i], nullptr);
    }
}

int PENDING_SIGNAL() { return pending_signal; }

void OUT_CREATE(OutFile& f) {
    f.buf.clear();
    f.fd = ::open(f.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (f.fd < 0) fail(f.name, errno);
}

void OUT_PUT(OutFile& f, std::string_view s) {
    f.buf.append(s);
    if (f.buf.size() >= OUT_CHUNK) OUT_FLUSH(f);
}

void OUT_FLUSH(OutFile& f) {
    if (f.fd < 0) {
        f.buf.clear();
        return;
    }
    std::size_t done = 0;
    while (done < f.buf.size()) {
        const ssize_t n = ::write(f.fd, f.buf.data() + done, f.buf.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                // A console pipe nobody reads must not hold the run: what
                // it has not taken is dropped.
                if (pending_signal != 0) {
                    f.buf.clear();
                    stop_if_signalled();
                }
                continue;
            }
            const int err = errno;
            f.buf.erase(0, done);
            fail(f.name, err);
        }
        done += static_cast<std::size_t>(n);
    }
    f.buf.clear();
}

void OUT_CLOSE(OutFile& f) {
    if (f.fd < 0) return;
    try {
        OUT_FLUSH(f);
    } catch (...) {
        ::close(f.fd);
        f.fd = -1;
        throw;
    }
    const int fd = f.fd;
    f.fd = -1;
    // Linux releases the descriptor even when close reports an error.
    if (::close(fd) != 0 && errno != EINTR) fail(f.name, errno);
}

bool READ_LINE(AnswerSource& src, std::size_t width, std::string& line) {
    line.clear();
    // Checked at every answer, so that a long batch run stops promptly too.
    stop_if_signalled();
    if (src.eof) return false;
    // Keep one character beyond the field: a carriage return there may still
    // be the line's last character, which is dropped.
    const std::size_t keep = width + 1;
    std::size_t length = 0;  // of the whole line, without its line feed
    for (;;) {
        if (src.pos == src.len) {
            // Also between two reads of one line: a line may never end.
            stop_if_signalled();
            src.pos = 0;
            src.len = static_cast<std::size_t>(read_some(src));
            if (src.len == 0) {
                src.eof = true;
                if (length == 0) return false;
                break;  // a last line without line feed
            }
        }
        const char* start = src.buf + src.pos;
        const char* end = src.buf + src.len;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', end - start));
        const char* stop = nl ? nl : end;
        const std::size_t n = static_cast<std::size_t>(stop - start);
        if (line.size() < keep) line.append(start, std::min(n, keep - line.size()));
        length += n;
        src.pos += n;
        if (nl) {
            ++src.pos;
            break;
        }
    }
    if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > width) line.resize(width);
    ++src.line_no;
    return true;
}

bool READ_RAW(RunState& rs, std::size_t width, std::string& line) {
    OUT_FLUSH(rs.CONSOLE);
    return READ_LINE(rs.ANSWERS, width, line);
}

void SAY(RunState& rs, std::string_view s) {
    if (rs.CONSOLE_ON) OUT_PUT(rs.CONSOLE, s);
}

void ECHO(RunState& rs, std::string_view record) {
    if (rs.PIPE) {
        rs.PIPE->answer(record);
        return;
    }
    for (PointWriter* w : rs.WRITERS) w->answer(record);
}

RunState::RunState() = default;
RunState::~RunState() = default;

void PUBLISH_SELECTION(RunState& rs) {
    if (rs.PIPE)
        rs.PIPE->selection(rs.PRINT);
    else
        rs.PRINT_OUT = rs.PRINT;
}

void EMIT_POINT(RunState& rs, const PointInput& in) {
    if (rs.PIPE)
        rs.PIPE->point(in);
    else
        STAMPA(rs.WRITERS, CONVERT_INPUT(in));
}

void SwitchedFile::put(std::string_view text) {
    if (on_) OUT_PUT(file_, text);
}

void STDERR_LINE(std::string_view line) {
    std::string text(line);
    text += '\n';
    // Nothing is left to report a failure to.
    [[maybe_unused]] const ssize_t n = ::write(2, text.data(), text.size());
}

void RunState::say(std::string_view text) { SAY(*this, text); }
bool RunState::read_raw(std::size_t width, std::string& line) {
    return READ_RAW(*this, width, line);
}
bool RunState::read_text(std::size_t width, std::string& text) {
    return READ_TEXT(*this, width, text);
}
Answer RunState::read_number(double& value) { return READ_NUMBER(*this, value); }
void RunState::echo(std::string_view record) { ECHO(*this, record); }

void RunState::error_line(std::string_view line) {
    OUT_FLUSH(CONSOLE);
    if (PIPE)
        PIPE->error_line(line);
    else
        STDERR_LINE(line);
}

bool READ_CHAR(RunState& rs) {
    std::string line;
    if (!READ_RAW(rs, 1, line)) return false;
    rs.MENU_CHOICE = line.empty() ? ' ' : line[0];
    ECHO(rs, std::string_view(&rs.MENU_CHOICE, 1));
    return true;
}

bool READ_TEXT(RunState& rs, std::size_t width, std::string& text) {
    if (!READ_RAW(rs, width, text)) return false;
    text.resize(width, ' ');
    ECHO(rs, text);
    return true;
}

namespace {

// The answer as it may be shown on a terminal: anything but printable ASCII,
// the backslash and the double quote as \xNN.
std::string printable(std::string_view s) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\' && c != '"') {
            out += c;
        } else {
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 15];
        }
    }
    return out;
}

}  // namespace

Answer READ_NUMBER(RunState& rs, double& v) {
    v = 0;
    std::string& field = rs.FIELD;
    if (!READ_RAW(rs, NUMBER_FIELD, field)) return Answer::End;
    if (PARSE_NUMBER(field, v)) {
        char echo[NUMBER_FIELD];
        PUT_ECHO_NUMBER(echo, v);
        ECHO(rs, std::string_view(echo, NUMBER_FIELD));
        return Answer::Ok;
    }
    v = 0;
    const std::size_t last = field.find_last_not_of(' ');
    field.resize(last == std::string::npos ? 0 : last + 1);
    ECHO(rs, field);
    if (!rs.ANSWERS.keyboard) {
        rs.error_line(rs.ANSWERS.name + ":" + std::to_string(rs.ANSWERS.line_no) + ": \"" +
                      printable(field) +
                      "\" is not a number: the point's coordinates are taken as 0");
    }
    return Answer::Unreadable;
}

}  // namespace griv
