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

void DxfWriter::end() { out_.put(DXF_TRAILER); }

}  // namespace griv
