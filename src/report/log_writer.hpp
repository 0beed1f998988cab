// The log GRIV.LOG: every answer in its echoed form, one record each, so that
// the log replayed as GRIV.INP repeats the run.
#pragma once

#include "report/writer.hpp"

namespace griv {

class LogWriter final : public PointWriter {
public:
    explicit LogWriter(Sink& out) : out_(out) {}

    void answer(std::string_view record) override;

private:
    Sink& out_;
};

}  // namespace griv
