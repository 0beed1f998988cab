// The drawing GRIV.DXF: opening section, the entities of each point, trailer.
#pragma once

#include <string>

#include "report/writer.hpp"

namespace griv {

class DxfWriter final : public PointWriter {
public:
    explicit DxfWriter(Sink& out) : out_(out) {}

    void begin() override;
    void point(PointFields& fields) override;
    void end() override;

private:
    Sink& out_;
    std::string buf_;
};

}  // namespace griv
