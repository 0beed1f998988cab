// Any bytes as a CXF sheet (the first byte picks whether the rest is read as
// a sheet or as a .SUP): the reader never crashes and either throws a
// SheetError whose line lies within the file, or gives a sheet whose every
// ring has at least three vertices and every line two, every number finite,
// every record's line within the file and growing; the fiducial records read
// back as the sheet's fiducials, one a FIDUCIALE.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "intake/cxf.hpp"

using namespace griv::intake;

namespace {

void must_be_finite(double v) {
    if (!std::isfinite(v)) std::abort();
}

void must_be_finite(const cxf::Vertex& v) {
    must_be_finite(v.x);
    must_be_finite(v.y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    long lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    std::istringstream in(text);
    try {
        if (data[0] & 1) {
            const cxf::Areas a = cxf::read_areas(in);
            must_be_finite(a.total);
            for (const auto& p : a.listed) {
                must_be_finite(p.area);
                if (p.line < 1 || p.line > lines || p.code.empty()) std::abort();
            }
            return 0;
        }
        std::vector<std::string> warnings;
        const cxf::Sheet s = cxf::read_sheet(in, "A000_000100", &warnings);
        if (s.name.code.size() != 11) std::abort();
        long last = 3;
        const auto at = [&](long line) {
            if (line <= last || line > lines) std::abort();
            last = line;
        };
        for (const cxf::Border& b : s.borders) {
            if (b.line < 4 || b.line > lines || b.rings.empty()) std::abort();
            for (const auto& r : b.rings) {
                if (r.size() < 3) std::abort();
                for (const cxf::Vertex& v : r) must_be_finite(v);
            }
            must_be_finite(b.drawn_area());
            must_be_finite(b.label);
            must_be_finite(b.interior);
        }
        for (const cxf::Polyline& l : s.lines) {
            if (l.vertices.size() < 2 || l.line < 4 || l.line > lines) std::abort();
            for (const cxf::Vertex& v : l.vertices) must_be_finite(v);
        }
        for (const cxf::Fiducial& f : s.fiducials) {
            at(f.line);
            must_be_finite(f.at);
            must_be_finite(f.drawn);
        }
        std::unique_ptr<RecordSource> records = cxf::fiducial_records(s);
        Record r;
        std::string error;
        std::size_t n = 0;
        while (records->next(r, error)) {
            if (r.fields.size() != 3) std::abort();
            if (n > 0 && (r.fields[0] != s.fiducials[n - 1].number || r.line != s.fiducials[n - 1].line))
                std::abort();
            ++n;
        }
        if (n != s.fiducials.size() + 1) std::abort();
    } catch (const cxf::SheetError& e) {
        if (e.line < 0 || e.line > lines) std::abort();
    }
    return 0;
}
