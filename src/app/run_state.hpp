// The run state: output switches, the four output files, the console, the
// answer source and the print selections. One instance per run.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "chains/run_case.hpp"
#include "console/console.hpp"
#include "report/csv_writer.hpp"
#include "report/dxf_writer.hpp"
#include "report/log_writer.hpp"
#include "report/print_selection.hpp"
#include "report/report_writer.hpp"

namespace griv {

class Pipeline;

// A file or console failure that ends the run: "<name>: <reason>".
struct FileError : std::runtime_error {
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
    std::string name;  // "GRIV.TXT", ... or "standard output"
    int fd = -1;
    std::string buf;
};
void OUT_CREATE(OutFile& f);  // create/truncate name in the working directory
void OUT_PUT(OutFile& f, std::string_view s);
void OUT_FLUSH(OutFile& f);
void OUT_CLOSE(OutFile& f);  // flush and close; no-op when not open

// Line-by-line answers from a file descriptor (keyboard or GRIV.INP). Only the
// characters a field needs are kept: a huge line costs no memory.
struct AnswerSource {
    std::string name = "standard input";
    int fd = 0;
    bool keyboard = true;  // a read error at the keyboard ends the input
    char buf[1 << 16];
    std::size_t pos = 0, len = 0;
    bool eof = false;
    std::size_t line_no = 0;  // of the last line read, from 1
};
// Next line, one trailing carriage return removed, cut to `width` characters
// (not padded). False at end of input. A read error on a file throws
// FileError; on the keyboard it counts as the end of input. A noted signal
// throws Interrupted, before the line or while waiting for it.
bool READ_LINE(AnswerSource& src, std::size_t width, std::string& line);

// An output file (or the console) behind its switch, as the writers see it.
class SwitchedFile final : public Sink {
public:
    SwitchedFile(OutFile& file, const bool& on) : file_(file), on_(on) {}
    bool on() const override { return on_; }
    void put(std::string_view text) override;

private:
    OutFile& file_;
    const bool& on_;
};

// One line on standard error, a line feed added, written at once.
void STDERR_LINE(std::string_view line);

struct RunState final : Console {
    bool CONSOLE_ON = true, TXT_ON = true, CSV_ON = true, DXF_ON = true, LOG_ON = true;
    bool INP_ALLOWED = true, BATCH_ACTIVE = false;
    OutFile CONSOLE{"standard output", 1, {}};
    OutFile TXT_FILE{"GRIV.TXT", -1, {}};
    OutFile CSV_FILE{"GRIV.CSV", -1, {}};
    OutFile DXF_FILE{"GRIV.DXF", -1, {}};
    OutFile LOG_FILE{"GRIV.LOG", -1, {}};
    AnswerSource ANSWERS;
    char MENU_CHOICE = ' ';
    std::string FIELD;  // the numeric answer being read; its memory reused
    PrintSelection PRINT;

    // The writers and the outputs they write to. STAMPA gives every writer
    // the point's heading before any writer the point, so in this order each
    // point's records reach the files as they always have: the report's
    // heading, the CSV row, the report's lines, the drawing's entities. A new
    // output format is one more writer here, its file opened and closed by
    // the start-up and the ends of the run.
    SwitchedFile CONSOLE_OUT{CONSOLE, CONSOLE_ON}, TXT_OUT{TXT_FILE, TXT_ON},
        CSV_OUT{CSV_FILE, CSV_ON}, DXF_OUT{DXF_FILE, DXF_ON}, LOG_OUT{LOG_FILE, LOG_ON};
    CsvWriter CSV{CSV_OUT};
    // The print selection the report writer reads: PRINT as the options
    // dialogue last left it, handed over through PUBLISH_SELECTION.
    PrintSelection PRINT_OUT;
    ReportWriter REPORT{CONSOLE_OUT, TXT_OUT, PRINT_OUT};
    DxfWriter DXF{DXF_OUT};
    LogWriter LOG{LOG_OUT};
    const std::array<PointWriter*, 4> WRITERS{&CSV, &REPORT, &DXF, &LOG};
    // Set in a batch run with a second processor: the writers then run on
    // its thread, and everything for them goes through it.
    std::unique_ptr<Pipeline> PIPE;

    RunState();
    ~RunState() override;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // The console, the answers and the log as the prompts below the dialogue
    // reach them, through the routines below.
    void say(std::string_view text) override;
    bool read_raw(std::size_t width, std::string& line) override;
    bool read_text(std::size_t width, std::string& text) override;
    Answer read_number(double& value) override;
    void echo(std::string_view record) override;
    void error_line(std::string_view line) override;
};

// The selection in PRINT becomes the one the report uses for later points.
void PUBLISH_SELECTION(RunState& rs);
// A point read, converted and handed to the writers (STAMPA, or through the
// pipeline).
void EMIT_POINT(RunState& rs, const PointInput& in);

// Console text, shown only while CONSOLE_ON.
void SAY(RunState& rs, std::string_view s);
// One record into the log (a line feed is added), only while LOG_ON: the
// answer goes to every writer, and the log writer keeps it.
void ECHO(RunState& rs, std::string_view record);

// Next answer line cut to `width` (not padded, nothing echoed); the console is
// flushed first so that the prompt is on screen. False at end of input.
bool READ_RAW(RunState& rs, std::size_t width, std::string& line);

// READ_ANSWER, one per field form. Each returns false at end of input (nothing
// echoed); on success the value is echoed into the log in its field form.
bool READ_CHAR(RunState& rs);                                        // into MENU_CHOICE
bool READ_TEXT(RunState& rs, std::size_t width, std::string& text);  // blank padded
// 16-character numeric field, echoed in its F16.5 form. Unreadable: the field
// as typed (trailing blanks removed) is echoed instead, so a replayed log meets
// the same read error. In a batch run it also warns on standard error,
// "GRIV.INP:LINE: ...", so that a shifted or mistyped answer file is noticed.
Answer READ_NUMBER(RunState& rs, double& v);

}  // namespace griv
