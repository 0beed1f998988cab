// The batch pipeline hands the points to the writing thread in their order,
// each converted and formatted there, or converted on the handing thread, or
// converted and formatted ahead there (as one thread or the other waits): the
// writer gets the same records in the same order whichever thread converted
// and formatted them.
#include <charconv>
#include <chrono>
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

// A writer whose heading takes `pause` on the writing thread.
class Recorder final : public PointWriter {
public:
    std::string out;
    int formatted_ahead = 0, formatted_here = 0;
    std::chrono::microseconds pause{0};

    void heading(const PointResult& p) override {
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
        out += line('H', p.CODICE);
    }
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

TEST(Pipeline, SameRecordsInOrderWhicheverThreadFormatsThem) {
    Recorder rec;
    PointWriter* writers[] = {&rec};
    PrintSelection selection{};
    Pipeline pipe(writers, selection);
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

    // A slow writer: it is still busy when the next batches come, and the
    // share formatted ahead grows batch after batch.
    rec.pause = std::chrono::microseconds(20);
    pipe.answer("first");
    expected += line('A', "first");
    for (int i = 0; i < 3200; ++i) send(i);
    pipe.drain();
    EXPECT_GT(rec.formatted_ahead, 600);

    // A slow reader: the writer waits for each batch, formats it itself and
    // comes to convert part of it too.
    rec.pause = std::chrono::microseconds(0);
    for (int i = 3200; i < 9200; ++i) {
        if (i % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(1500));
        send(i);
    }
    pipe.answer("last");
    expected += line('A', "last");
    pipe.drain();
    EXPECT_GT(rec.formatted_here, 3000);
    EXPECT_EQ(rec.formatted_ahead + rec.formatted_here, 9200);
    EXPECT_EQ(rec.out, expected);
}

}  // namespace
}  // namespace griv
