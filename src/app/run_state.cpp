#include "app/run_state.hpp"
namespace griv {
void OUT_CREATE(OutFile&) {}
void OUT_PUT(OutFile&, std::string_view) {}
void OUT_FLUSH(OutFile&) {}
void OUT_CLOSE(OutFile&) {}
bool READ_LINE(AnswerSource&, std::size_t, std::string&) { return false; }
bool READ_RAW(RunState&, std::size_t, std::string&) { return false; }
void SAY(RunState&, std::string_view) {}
void ECHO(RunState&, std::string_view) {}
bool READ_CHAR(RunState&) { return false; }
bool READ_TEXT(RunState&, std::size_t, std::string&) { return false; }
Answer READ_NUMBER(RunState&, double&) { return Answer::End; }
}  // namespace griv
