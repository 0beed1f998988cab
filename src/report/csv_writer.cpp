/*
 * Feeds the CSV header and the point rows to a sink.
 */
#include "report/csv_writer.hpp"

#include "report/csv.hpp"

namespace griv {

void CsvWriter::begin() {
    out_.put(CSV_HEADER);
    out_.put("\n");
}

void CsvWriter::point(PointFields& fields) {
    if (!out_.on()) return;
    // CSV_ROW appends, so without this earlier rows would be written again.
    buf_.clear();
    CSV_ROW(buf_, fields);
    out_.put(buf_);
}

}  // namespace griv
