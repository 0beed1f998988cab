// The run state: output switches, the four output files, the console, the
// answer source and the print selections. One instance per run.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "report/print_selection.hpp"

namespace griv {

// A file or console failure that ends the run: "<name>: <reason>".
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An impossible state that stops the run at once with a one-line message on
// standard error (exit status 1).
struct RunAbort : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// SIGINT or SIGTERM arrived: the answers stop where they are, the files are
// closed as at any end, and the program then ends by that signal.
struct Interrupted {
    int signal;
};
// The handlers only note the signal; they are installed without SA_RESTART so
// that a read waiting for the keyboard returns at once. RELEASE_SIGNALS puts
// back whatever was there before. PENDING_SIGNAL is 0 or the signal noted.
void CATCH_SIGNALS();
void RELEASE_SIGNALS();
int PENDING_SIGNAL();

// Buffered output on a file descriptor; every failing write throws FileError.
struct OutFile {
    std::string name;   // "GRIV.TXT", ... or "standard output"
    int fd = -1;
    std::string buf;
};
void OUT_CREATE(OutFile& f);                 // create/truncate name in the working directory
void OUT_PUT(OutFile& f, std::string_view s);
void OUT_FLUSH(OutFile& f);
void OUT_CLOSE(OutFile& f);                  // flush and close; no-op when not open

// Line-by-line answers from a file descriptor (keyboard or GRIV.INP). Only the
// characters a field needs are kept: a huge line costs no memory.
struct AnswerSource {
    std::string name = "standard input";
    int fd = 0;
    bool keyboard = true;  // a read error at the keyboard ends the input
    char buf[1 << 16];
    std::size_t pos = 0, len = 0;
    bool eof = false;
};
// Next line, one trailing carriage return removed, cut to `width` characters
// (not padded). False at end of input. A read error on a file throws
// FileError; on the keyboard it counts as the end of input. A noted signal
// throws Interrupted, before the line or while waiting for it.
bool READ_LINE(AnswerSource& src, std::size_t width, std::string& line);

struct RunState {
    bool CONSOLE_ON = true, TXT_ON = true, CSV_ON = true, DXF_ON = true, LOG_ON = true;
    bool INP_ALLOWED = true, BATCH_ACTIVE = false;
    OutFile CONSOLE{"standard output", 1, {}};
    OutFile TXT_FILE{"GRIV.TXT", -1, {}};
    OutFile CSV_FILE{"GRIV.CSV", -1, {}};
    OutFile DXF_FILE{"GRIV.DXF", -1, {}};
    OutFile LOG_FILE{"GRIV.LOG", -1, {}};
    AnswerSource ANSWERS;
    char MENU_CHOICE = ' ';
    PrintSelection PRINT;
};

// Console text, shown only while CONSOLE_ON.
void SAY(RunState& rs, std::string_view s);
// One record into the log (a line feed is added), only while LOG_ON.
void ECHO(RunState& rs, std::string_view record);

// Next answer line cut to `width` (not padded, nothing echoed); the console is
// flushed first so that the prompt is on screen. False at end of input.
bool READ_RAW(RunState& rs, std::size_t width, std::string& line);

// READ_ANSWER, one per field form. Each returns false at end of input (nothing
// echoed); on success the value is echoed into the log in its field form.
bool READ_CHAR(RunState& rs);                                   // into MENU_CHOICE
bool READ_TEXT(RunState& rs, std::size_t width, std::string& text);  // blank padded
enum class Answer { Ok, Unreadable, End };
// 16-character numeric field, echoed in its F16.5 form. Unreadable: the field
// as typed (trailing blanks removed) is echoed instead, so a replayed log meets
// the same read error.
Answer READ_NUMBER(RunState& rs, double& v);

}  // namespace griv
