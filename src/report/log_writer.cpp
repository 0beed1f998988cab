/*
 * Copies each answer to the log sink and ends it with a line feed.
 */
#include "report/log_writer.hpp"

namespace griv {

void LogWriter::answer(std::string_view record) {
    if (!out_.on()) return;
    out_.put(record);
    out_.put("\n");
}

}  // namespace griv
