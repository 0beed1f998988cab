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

bool CsvWriter::format_ahead(const PointResult& p, std::string& text) const {
    CSV_ROW(text, p);
    return true;
}

void CsvWriter::point_formatted(const PointResult&, std::string_view text) {
    if (!out_.on()) return;
    out_.put(text);
}

}  // namespace griv
