// The CSV table GRIV.CSV: the header record, then one row per point.
#pragma once

#include <string>

#include "report/writer.hpp"

namespace griv {

class CsvWriter final : public PointWriter {
public:
    explicit CsvWriter(Sink& out) : out_(out) {}

    void begin() override;
    void point(PointFields& fields) override;

private:
    Sink& out_;
    std::string buf_;
};

}  // namespace griv
