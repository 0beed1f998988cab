#include "report/dxf_writer.hpp"

#include "report/dxf.hpp"

namespace griv {

void DxfWriter::begin() { out_.put(DXF_OPENING); }

void DxfWriter::point(const PointResult& p) {
    if (!out_.on()) return;
    buf_.clear();
    DXF_ENTITIES(buf_, p);
    out_.put(buf_);
}

bool DxfWriter::format_ahead(const PointResult& p, std::string& text) const {
    DXF_ENTITIES(text, p);
    return true;
}

void DxfWriter::point_formatted(const PointResult&, std::string_view text) {
    if (!out_.on()) return;
    out_.put(text);
}

void DxfWriter::end() { out_.put(DXF_TRAILER); }

}  // namespace griv
