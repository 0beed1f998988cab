#include "report/csv_writer.hpp"

#include "report/csv.hpp"

namespace griv {

void CsvWriter::begin() {
    out_.put(CSV_HEADER);
    out_.put("\n");
}

void CsvWriter::point(PointFields& fields) {
    if (!out_.on()) return;
    buf_.clear();
    CSV_ROW(buf_, fields);
    out_.put(buf_);
}

bool CsvWriter::format_ahead(PointFields& fields, const PrintSelection&, std::string& text) const {
    CSV_ROW(text, fields);
    return true;
}

void CsvWriter::point_formatted(std::string_view text) {
    if (!out_.on()) return;
    out_.put(text);
}

}  // namespace griv
