/*
 * Puts the opening, each point's entities built in a reused buffer, then the trailer, into one
 * sink.
 */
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

void DxfWriter::end() { out_.put(DXF_TRAILER); }

}  // namespace griv
