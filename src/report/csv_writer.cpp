#include "report/csv_writer.hpp"

#include "report/csv.hpp"

namespace griv {

void CsvWriter::begin() {
    out_.put(CSV_HEADER);
    out_.put("\n");
}

void CsvWriter::point(const PointResult& p) {
    if (!out_.on()) return;
    buf_.clear();
    CSV_ROW(buf_, p);
    out_.put(buf_);
}

}  // namespace griv
