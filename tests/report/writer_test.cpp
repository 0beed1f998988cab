// The writers behind STAMPA: every writer gets every point, the headings of
// all writers before any point's records, and each built-in writer puts on its
// outputs exactly what its formatter makes, nothing while they are off.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "report/csv.hpp"
#include "report/csv_writer.hpp"
#include "report/dxf.hpp"
#include "report/dxf_writer.hpp"
#include "report/log_writer.hpp"
#include "report/print_selection.hpp"
#include "report/report_lines.hpp"
#include "report/report_writer.hpp"
#include "report/stampa.hpp"
#include "sample_point.hpp"

namespace {

using griv::PointResult;
using griv::PointWriter;

struct StringSink final : griv::Sink {
    bool is_on = true;
    std::string text;
    bool on() const override { return is_on; }
    void put(std::string_view s) override {
        if (is_on) text.append(s);
    }
};

// A new output format: notes every call, in order, into one shared list.
struct Recorder final : PointWriter {
    std::string name;
    std::vector<std::string>& calls;
    Recorder(std::string n, std::vector<std::string>& c) : name(std::move(n)), calls(c) {}
    void heading(const PointResult& p) override {
        calls.push_back(name + " heading " + p.CODICE.substr(0, 3));
    }
    void point(const PointResult& p) override {
        calls.push_back(name + " point " + p.CODICE.substr(0, 3));
    }
};

TEST(Stampa, EveryWriterGetsEveryPointHeadingsFirst) {
    std::vector<std::string> calls;
    Recorder a("a", calls), b("b", calls);
    PointWriter* const writers[] = {&a, &b};
    PointResult p = griv_test::sample_point();
    griv::STAMPA(writers, p);
    p.CODICE = griv_test::code64("P.2");
    griv::STAMPA(writers, p);
    const std::vector<std::string> expected = {"a heading P.1", "b heading P.1", "a point P.1",
                                               "b point P.1",   "a heading P.2", "b heading P.2",
                                               "a point P.2",   "b point P.2"};
    EXPECT_EQ(calls, expected);
}

TEST(Writers, PutWhatTheFormattersMake) {
    const PointResult p = griv_test::sample_point();
    griv::PrintSelection sel;
    sel["cat-elba"] = false;
    StringSink console, txt, csv, dxf, log;
    griv::ReportWriter report(console, txt, sel);
    griv::CsvWriter csv_writer(csv);
    griv::DxfWriter dxf_writer(dxf);
    griv::LogWriter log_writer(log);
    PointWriter* const writers[] = {&csv_writer, &report, &dxf_writer, &log_writer};

    for (PointWriter* w : writers) w->begin();
    griv::STAMPA(writers, p);
    for (PointWriter* w : writers) w->answer("A");
    for (PointWriter* w : writers) w->end();

    std::string records;
    griv::REPORT_RECORDS(records, p, sel);
    EXPECT_EQ(console.text, records);
    EXPECT_EQ(txt.text, records);
    std::string row;
    griv::CSV_ROW(row, p);
    EXPECT_EQ(csv.text, std::string(griv::CSV_HEADER) + "\n" + row);
    std::string entities;
    griv::DXF_ENTITIES(entities, p);
    EXPECT_EQ(dxf.text, griv::DXF_OPENING + entities + griv::DXF_TRAILER);
    EXPECT_EQ(log.text, "A\n");
}

TEST(Writers, SwitchedOffOutputsTakeNothing) {
    const PointResult p = griv_test::sample_point();
    griv::PrintSelection sel;
    StringSink console, txt, csv, dxf, log;
    for (StringSink* s : {&console, &txt, &csv, &dxf, &log}) s->is_on = false;
    griv::ReportWriter report(console, txt, sel);
    griv::CsvWriter csv_writer(csv);
    griv::DxfWriter dxf_writer(dxf);
    griv::LogWriter log_writer(log);
    PointWriter* const writers[] = {&csv_writer, &report, &dxf_writer, &log_writer};
    for (PointWriter* w : writers) w->begin();
    griv::STAMPA(writers, p);
    for (PointWriter* w : writers) w->answer("A");
    for (PointWriter* w : writers) w->end();
    for (StringSink* s : {&console, &txt, &csv, &dxf, &log}) EXPECT_EQ(s->text, "");

    // The report goes to whichever of its two outputs is on.
    txt.is_on = true;
    griv::STAMPA(writers, p);
    std::string records;
    griv::REPORT_RECORDS(records, p, sel);
    EXPECT_EQ(txt.text, records);
    EXPECT_EQ(console.text, "");
}

}  // namespace
