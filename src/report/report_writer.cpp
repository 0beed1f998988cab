/*
 * Formats a point's heading or lines once into a reused buffer, then offers the same bytes to both
 * sinks; a switched-off sink takes nothing, so put() needs no test.
 */
#include "report/report_writer.hpp"

#include "report/report_lines.hpp"

namespace griv {

void ReportWriter::put(std::string_view records) {
    console_.put(records);
    txt_.put(records);
}

void ReportWriter::heading(const PointResult& p) {
    if (!console_.on() && !txt_.on()) return;
    buf_.clear();
    REPORT_HEADING(buf_, p);
    put(buf_);
}

void ReportWriter::point(PointFields& fields) {
    if (!console_.on() && !txt_.on()) return;
    buf_.clear();
    REPORT_LINES(buf_, fields, selection_);
    put(buf_);
}

}  // namespace griv
