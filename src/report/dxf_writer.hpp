// The drawing GRIV.DXF: opening section, the entities of each point, trailer.
#pragma once

#include <string>

#include "report/writer.hpp"

namespace griv {

class DxfWriter final : public PointWriter {
public:
    explicit DxfWriter(Sink& out) : out_(out) {}

    void begin() override;
    void point(const PointResult& p) override;
    bool format_ahead(const PointResult& p, std::string& text) const override;
    void point_formatted(const PointResult& p, std::string_view text) override;
    void end() override;

private:
    Sink& out_;
    std::string buf_;
};

}  // namespace griv
