// The batch pipeline hands the records of a run to the writing thread in
// their order: answers, points (converted on the handing thread, formatted
// where they are written), print selections and error lines, in batches of
// the ordered-batch stage. The writer gets the same records in the same order
// as on one thread, whatever the scheduling; a failure of the writing thread
// comes back to the handing one.
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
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

// A writer that records what it is given, the print selection it sees at
// each point, and on which thread it writes.
class Recorder final : public PointWriter {
public:
    explicit Recorder(const PrintSelection& selection) : selection_(selection) {}
    std::string out;
    int points_here = 0, points_there = 0;
    int fail_at = -1;  // the point whose write fails, -1: none

    void heading(const PointResult& p) override { out += line('H', p.CODICE); }
    void point(PointFields& fields) override {
        ++(std::this_thread::get_id() == main_ ? points_here : points_there);
        if (points_here + points_there - 1 == fail_at) throw std::runtime_error("disk full");
        out += records_of(fields.result());
        out += selection_.PRINT[0] ? "S on\n" : "S off\n";
    }
    void answer(std::string_view a) override { out += line('A', a); }

private:
    const PrintSelection& selection_;
    std::thread::id main_ = std::this_thread::get_id();
};

PointInput point_number(int i) {
    PointInput in;
    in.letter = 'G';
    in.CODICE = std::to_string(i);
    in.CODICE.insert(in.CODICE.begin(), 'G');
    in.COORD1 = 410000.0 + i * 7.125;  // sexagesimal, as typed
    in.COORD2 = 120000.0 + i * 3.5;
    in.QUOTA = i;
    return in;
}

TEST(Pipeline, SameRecordsInOrderAsOnOneThread) {
    PrintSelection shown{};
    Recorder rec(shown);
    PointWriter* writers[] = {&rec};
    Pipeline pipe(writers, shown);
    std::string expected;
    PrintSelection off{}, on{};
    off.PRINT[0] = false;
    on.PRINT[0] = true;
    // Some seventy batches and a partial one; answers, selections and a drain
    // between them.
    for (int i = 0; i < 9200; ++i) {
        if (i % 1000 == 0) {
            const std::string answer = std::to_string(i);
            pipe.answer(answer);
            expected += line('A', answer);
        }
        if (i % 700 == 0) pipe.selection((i / 700) % 2 ? on : off);
        const PointInput in = point_number(i);
        pipe.point(in);
        const PointResult p = CONVERT_INPUT(in);
        expected += line('H', p.CODICE);
        expected += records_of(p);
        expected += (i / 700) % 2 ? "S on\n" : "S off\n";
        if (i == 5000) pipe.drain();
    }
    pipe.answer("last");
    expected += line('A', "last");
    pipe.drain();
    EXPECT_EQ(rec.out, expected);
    // Formatted and written on the writing thread only.
    EXPECT_EQ(rec.points_here, 0);
    EXPECT_EQ(rec.points_there, 9200);
}

TEST(Pipeline, AFailedWriteComesBackToTheHandingThread) {
    PrintSelection shown{};
    Recorder rec(shown);
    rec.fail_at = 300;
    PointWriter* writers[] = {&rec};
    Pipeline pipe(writers, shown);
    // The failure is thrown at a later hand-over or at the drain, never lost;
    // nothing after the failed point is written.
    bool thrown = false;
    try {
        for (int i = 0; i < 2000; ++i) pipe.point(point_number(i));
        pipe.drain();
    } catch (const std::runtime_error& e) {
        thrown = true;
        EXPECT_STREQ(e.what(), "disk full");
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(rec.points_there, 301);
    EXPECT_EQ(rec.out.find("P G300"), std::string::npos);
    EXPECT_NE(rec.out.find("P G299"), std::string::npos);
}

}  // namespace
}  // namespace griv
