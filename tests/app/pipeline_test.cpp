// The batch pipeline hands the points to the writing thread in their order,
// each converted and formatted there, or converted on the handing thread, or
// converted and formatted ahead there (as the work share decides from what
// the writing thread reports): the writer gets the same records in the same
// order whichever thread converted and formatted them, and the share follows
// the reports. The reports are the test's own, so nothing here depends on how
// the threads happen to be scheduled.
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/pipeline.hpp"

namespace griv {
namespace {

// A record of the point: a tag and its code on a line.
std::string line(char tag, std::string_view code) {
    std::string s(1, tag);
    s += ' ';
    s += code;
    s += '\n';
    return s;
}

// The point's record: its code and a converted number, to the last bit.
std::string records_of(const PointResult& p) {
    char number[32];
    const auto end = std::to_chars(number, number + sizeof number, p.at[0].v[0]).ptr;
    return line('P', p.CODICE + " " + std::string(number, end));
}

// A writer that records what it is given and how.
class Recorder final : public PointWriter {
public:
    std::string out;
    int formatted_ahead = 0, formatted_here = 0;

    void heading(const PointResult& p) override { out += line('H', p.CODICE); }
    void point(PointFields& fields) override {
        ++formatted_here;
        out += records_of(fields.result());
    }
    bool format_ahead(PointFields& fields, const PrintSelection&,
                      std::string& text) const override {
        text += records_of(fields.result());
        return true;
    }
    void point_formatted(std::string_view text) override {
        ++formatted_ahead;
        out += text;
    }
    void answer(std::string_view a) override { out += line('A', a); }
};

// The points formatted ahead when `points` points go in full batches of 128
// under the given share and reports, as the policy alone decides them.
int ahead_by_policy(WorkShare& share, int points, bool busy) {
    int ahead = 0;
    for (int i = 0; i < points; ++i) {
        const auto position = static_cast<std::size_t>(i % 128);
        if (share.formatted_ahead(position)) ++ahead;
        if (position == 127) share.handed_over(busy);
    }
    return ahead;
}

TEST(Pipeline, SameRecordsInOrderWhicheverThreadFormatsThem) {
    Recorder rec;
    PointWriter* writers[] = {&rec};
    PrintSelection selection{};
    // What the writing thread reports is replaced by what the test says.
    bool writer_busy = true;
    Pipeline pipe(writers, selection, [&](bool) { return writer_busy; });
    std::string expected;
    PointInput in;
    in.letter = 'G';
    auto send = [&](int i) {
        in.CODICE = std::to_string(i);
        in.CODICE.insert(in.CODICE.begin(), 'G');
        in.COORD1 = 410000.0 + i * 7.125;  // sexagesimal, as typed
        in.COORD2 = 120000.0 + i * 3.5;
        in.QUOTA = i;
        pipe.point(in);
        const PointResult p = CONVERT_INPUT(in);
        expected += line('H', p.CODICE);
        expected += records_of(p);
    };
    WorkShare policy;

    // A writer reported busy after every batch: the share formatted ahead
    // grows batch after batch (25 batches: 4 more points of each 128 each time).
    pipe.answer("first");
    expected += line('A', "first");
    for (int i = 0; i < 3200; ++i) send(i);
    pipe.drain();
    const int ahead_first = ahead_by_policy(policy, 3200, true);
    EXPECT_EQ(ahead_first, 1200);
    EXPECT_EQ(rec.formatted_ahead, ahead_first);
    EXPECT_EQ(rec.formatted_here, 3200 - ahead_first);

    // A writer reported waiting: the share comes back one step a batch and
    // the writer then formats every point, converting a growing part of them.
    writer_busy = false;
    for (int i = 3200; i < 9200; ++i) send(i);
    pipe.answer("last");
    expected += line('A', "last");
    pipe.drain();
    const int ahead_second = ahead_by_policy(policy, 6000, false);
    EXPECT_EQ(policy.share(), -WorkShare::STEPS + 11);
    EXPECT_EQ(rec.formatted_ahead, ahead_first + ahead_second);
    EXPECT_EQ(rec.formatted_ahead + rec.formatted_here, 9200);
    EXPECT_EQ(rec.out, expected);
}

}  // namespace
}  // namespace griv
