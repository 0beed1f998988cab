// The rows griv convert writes: the same bytes with one thread or two; with
// two, every row converted on the thread that adds it and formatted on the
// writing one, whatever the scheduling.
#include <cstdio>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/row_output.hpp"
#include "griv/griv.hpp"

namespace {

using namespace griv;
using namespace griv::cli;

// On which thread each row was converted and formatted.
struct Threads {
    std::thread::id main = std::this_thread::get_id();
    std::mutex m;
    int converted_here = 0, converted_there = 0, formatted_here = 0, formatted_there = 0;
    void count(int& here, int& there) {
        std::lock_guard lock(m);
        ++(std::this_thread::get_id() == main ? here : there);
    }
};

// A format that counts where its rows are formatted.
class Observed final : public RowFormat {
public:
    Observed(const RowFormat& inner, Threads& threads) : inner_(inner), threads_(threads) {}
    void begin(Text& text) const override { inner_.begin(text); }
    void end(Text& text) const override { inner_.end(text); }
    void row(Text& text, std::string_view code, bool has_h,
             std::span<const Result> results) const override {
        threads_.count(threads_.formatted_here, threads_.formatted_there);
        inner_.row(text, code, has_h, results);
    }
    std::string_view separator() const override { return inner_.separator(); }

private:
    const RowFormat& inner_;
    Threads& threads_;
};

struct Point {
    std::string code;
    Coordinates c;
    bool has_h;
};

// Points over Italy; codes that CSV must quote and JSON must escape among them.
std::vector<Point> points(int n) {
    std::vector<Point> out;
    for (int i = 0; i < n; ++i) {
        std::string code = "P";
        code += std::to_string(i);
        if (i % 97 == 3) code += ",\"x\"";
        if (i % 89 == 5) code += "\t\x01\\";
        out.push_back({code, {37.0 + i * 0.0027, 7.0 + i * 0.0031, (i % 400) * 1.5}, i % 5 != 0});
    }
    return out;
}

const SystemId WGS84 = *find_system("wgs84");

std::vector<SystemId> wanted(const std::vector<SystemId>& targets) {
    std::vector<SystemId> w = targets;
    w.push_back(WGS84);
    return w;
}

std::string contents(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
}

// Writes the points, each converted into its slot; flush() after row 1234,
// as before a rejected row's message. early_writeback: the file synced during
// the run.
std::string write(const RowFormat& format, const std::vector<SystemId>& targets, bool threaded,
                  Threads& threads, int count = 3000, bool early_writeback = false) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    const std::vector<SystemId> w = wanted(targets);
    const auto convert = [&](const Coordinates& c, std::span<Result> out) {
        threads.count(threads.converted_here, threads.converted_there);
        convert_some(WGS84, c, w, out);
    };
    Observed observed(format, threads);
    const std::vector<Point> ps = points(count);
    {
        RowOutput out(f, observed, threaded, early_writeback);
        out.begin();
        for (std::size_t i = 0; i < ps.size(); ++i) {
            convert(ps[i].c, out.slot());
            out.add(ps[i].code, ps[i].has_h);
            if (i == 1234) out.flush();
        }
        out.end();
        EXPECT_FALSE(out.failed());
    }
    std::string s = contents(f);
    std::fclose(f);
    return s;
}

std::size_t occurrences(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

const std::vector<SystemId> TARGETS = {*find_system("utm33-wgs84"), *find_system("mgrs-ed50"),
                                       *find_system("cat-siena"), *find_system("roma40")};

TEST(RowOutput, TwoThreadsWriteTheBytesOfOne) {
    const GeoJsonFormat json(columns_of(TARGETS), WGS84.index);
    const CsvFormat csv(columns_of(TARGETS), false);
    const CsvFormat csv_comma(columns_of(TARGETS), true);
    for (const RowFormat* format :
         {static_cast<const RowFormat*>(&json), static_cast<const RowFormat*>(&csv),
          static_cast<const RowFormat*>(&csv_comma)}) {
        Threads one;
        // Some forty batches, the last one partial.
        const std::string expected = write(*format, TARGETS, false, one, 4850);
        EXPECT_EQ(one.converted_there + one.formatted_there, 0);

        Threads two;
        const std::string got = write(*format, TARGETS, true, two, 4850);
        EXPECT_TRUE(got == expected);
        EXPECT_EQ(got.size(), expected.size());
        // Converted where added, formatted on the writing thread.
        EXPECT_EQ(two.converted_here, 4850);
        EXPECT_EQ(two.converted_there, 0);
        EXPECT_EQ(two.formatted_here, 0);
        EXPECT_EQ(two.formatted_there, 4850);
    }
}

TEST(RowOutput, GeoJsonFeaturesSeparatedOnlyBetweenRows) {
    const GeoJsonFormat json(columns_of(TARGETS), WGS84.index);
    for (const bool threaded : {false, true}) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        {
            RowOutput out(f, json, threaded, false);
            out.begin();
            out.end();
        }
        EXPECT_EQ(contents(f), "{\"type\":\"FeatureCollection\",\"features\":[\n\n]}\n");
        std::fclose(f);

        Threads threads;
        const std::string s = write(json, TARGETS, threaded, threads);
        EXPECT_EQ(
            s.rfind("{\"type\":\"FeatureCollection\",\"features\":[\n{\"type\":\"Feature\"", 0),
            0u);
        EXPECT_EQ(occurrences(s, "{\"type\":\"Feature\""), 3000u);
        EXPECT_EQ(occurrences(s, "}},\n{\"type\":\"Feature\""), 2999u);
        EXPECT_EQ(s.substr(s.size() - 6), "}}\n]}\n");
    }
}

// A file synced during the run (every few megabytes, on a thread of its own
// beside the writing one, or by writeback hints on one thread) gets the same
// bytes.
TEST(RowOutput, FileSyncedDuringTheRunGetsTheSameBytes) {
    std::vector<SystemId> all;
    for (std::size_t i = 0; i < systems().size(); ++i)
        all.push_back(SystemId{static_cast<std::uint8_t>(i)});
    const GeoJsonFormat json(columns_of(all), WGS84.index);
    Threads plain, synced_two, synced_one;
    const std::string expected = write(json, all, false, plain, 10000);
    ASSERT_GT(expected.size(), std::size_t{16} << 20);  // two syncs and more
    EXPECT_TRUE(write(json, all, true, synced_two, 10000, true) == expected);
    EXPECT_TRUE(write(json, all, false, synced_one, 10000, true) == expected);
}

}  // namespace
