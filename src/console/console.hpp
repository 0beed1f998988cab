// What the routines that talk to the user need of the dialogue: the console,
// the answer source and the log. The dialogue (app/) provides it; the routines
// below it (the reference prompt, the code and coordinate prompts) see only
// this interface.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace griv {

// An impossible state that stops the run at once with a one-line message on
// standard error (exit status 1).
struct RunAbort : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A numeric answer: read, typed but not a number, or the answers have ended.
enum class Answer { Ok, Unreadable, End };

struct Console {
    virtual ~Console() = default;

    // Console text, shown only while the console is on.
    virtual void say(std::string_view text) = 0;
    // Next answer line cut to `width` (not padded, nothing echoed); the console
    // is flushed first so that the prompt is on screen. False at end of input.
    virtual bool read_raw(std::size_t width, std::string& line) = 0;
    // Next answer as a text field of `width` characters, blank padded and
    // echoed into the log. False at end of input (nothing echoed).
    virtual bool read_text(std::size_t width, std::string& text) = 0;
    // Next answer as a 16-character numeric field, echoed into the log.
    virtual Answer read_number(double& value) = 0;
    // One record into the log (a line feed is added), only while the log is on.
    virtual void echo(std::string_view record) = 0;
    // One line on standard error (a line feed is added), the console flushed
    // first so that the line follows what is already on screen.
    virtual void error_line(std::string_view line) = 0;
};

}  // namespace griv
