#include "report/dxf_writer.hpp"

#include "report/dxf.hpp"

namespace griv {

void DxfWriter::begin() { out_.put(DXF_OPENING); }

void DxfWriter::point(PointFields& fields) {
    if (!out_.on()) return;
    buf_.clear();
    DXF_ENTITIES(buf_, fields.result());
    out_.put(buf_);
}

bool DxfWriter::format_ahead(PointFields& fields, const PrintSelection&, std::string& text) const {
    DXF_ENTITIES(text, fields.result());
    return true;
}

void DxfWriter::point_formatted(std::string_view text) {
    if (!out_.on()) return;
    out_.put(text);
}

void DxfWriter::end() { out_.put(DXF_TRAILER); }

}  // namespace griv
