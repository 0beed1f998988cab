#include "report/stampa.hpp"

#include <string>
#include <string_view>

#include "app/run_state.hpp"
#include "report/csv.hpp"
#include "report/dxf.hpp"
#include "report/report_lines.hpp"

namespace griv {

// Every record of the point is built once into one reused buffer and handed
// to the files as slices: no allocation per point once the buffer has grown.
void STAMPA(RunState& rs, const PointResult& p, const PrintSelection& sel) {
    thread_local std::string buf;
    buf.clear();
    buf.reserve(4096);

    const bool report = rs.CONSOLE_ON || rs.TXT_ON;
    if (report) REPORT_HEADING(buf, p);
    const std::size_t heading_end = buf.size();
    if (rs.CSV_ON) CSV_ROW(buf, p);
    const std::size_t csv_end = buf.size();
    if (report) REPORT_LINES(buf, p, sel);
    const std::size_t lines_end = buf.size();
    if (rs.DXF_ON) DXF_ENTITIES(buf, p);

    const std::string_view all(buf);
    const std::string_view heading = all.substr(0, heading_end);
    const std::string_view row = all.substr(heading_end, csv_end - heading_end);
    const std::string_view lines = all.substr(csv_end, lines_end - csv_end);
    const std::string_view entities = all.substr(lines_end);

    if (rs.CONSOLE_ON) OUT_PUT(rs.CONSOLE, heading);
    if (rs.TXT_ON) OUT_PUT(rs.TXT_FILE, heading);
    if (rs.CSV_ON) OUT_PUT(rs.CSV_FILE, row);
    if (rs.CONSOLE_ON) OUT_PUT(rs.CONSOLE, lines);
    if (rs.TXT_ON) OUT_PUT(rs.TXT_FILE, lines);
    if (rs.DXF_ON) OUT_PUT(rs.DXF_FILE, entities);
}

}  // namespace griv
