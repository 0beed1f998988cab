// The results report of each point, on the console and in GRIV.TXT.
#pragma once

#include <string>

#include "report/print_selection.hpp"
#include "report/writer.hpp"

namespace griv {

// The heading and the selected system lines, formatted once and written to
// both outputs; nothing is formatted here while both are off.
class ReportWriter final : public PointWriter {
public:
    ReportWriter(Sink& console, Sink& txt, const PrintSelection& selection)
        : console_(console), txt_(txt), selection_(selection) {}

    void heading(const PointResult& p) override;
    void point(PointFields& fields) override;

private:
    void put(std::string_view records);

    Sink& console_;
    Sink& txt_;
    const PrintSelection& selection_;
    std::string buf_;  // reused: no allocation per point once it has grown
};

}  // namespace griv
