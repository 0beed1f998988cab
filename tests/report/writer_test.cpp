// The writers behind STAMPA: every writer gets every point, the headings of
// all writers before any point's records, and each built-in writer puts on its
// outputs exactly what its formatter makes, nothing while they are off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "format/fixed_field.hpp"
#include "report/csv.hpp"
#include "report/csv_writer.hpp"
#include "report/dxf.hpp"
#include "report/dxf_writer.hpp"
#include "report/log_writer.hpp"
#include "report/print_selection.hpp"
#include "report/report_lines.hpp"
#include "report/report_writer.hpp"
#include "report/stampa.hpp"
#include "report_records.hpp"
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
    void point(griv::PointFields& fields) override {
        calls.push_back(name + " point " + fields.result().CODICE.substr(0, 3));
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
    griv::report_records(records, p, sel);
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
    griv::report_records(records, p, sel);
    EXPECT_EQ(txt.text, records);
    EXPECT_EQ(console.text, "");
}

// Splits a CSV row or header at its commas (no quoted fields here).
std::vector<std::string> fields_of(const std::string& row) {
    std::vector<std::string> out(1);
    for (char c : row) {
        if (c == ',')
            out.emplace_back();
        else if (c != '\n')
            out.back() += c;
    }
    return out;
}

std::string fixed(double v, int w, int d) {
    std::string s(static_cast<std::size_t>(w), '?');
    griv::PUT_F(s.data(), v, w, d);
    return s;
}

// The number fields the CSV row and the report lines share are formatted
// once: whichever of the two comes first, both come out as each does alone,
// and the CSV's own formats hold, also where its wider cadastral field cannot
// be the report's with a blank in front (no blank to spare, asterisks, the
// zero before the point).
TEST(Writers, SharedFieldsLeaveEveryRecordAsItIsAlone) {
    const double values[] = {4635971.08, -250285.66, -1234567.89, 99999999.99,   -12345678.9, 1e12,
                             -0.004,     0.005,      -0.5,        123456789.125, std::nan("")};
    const std::vector<std::string> header = fields_of(griv::CSV_HEADER);
    griv::PrintSelection sel;  // every line printed
    for (double v : values) {
        PointResult p = griv_test::sample_point();
        for (auto& s : p.at)
            for (double& x : s.v) x = v;
        std::string csv_alone, report_alone;
        griv::CSV_ROW(csv_alone, p);
        griv::REPORT_LINES(report_alone, p, sel);
        const std::vector<std::string> row = fields_of(csv_alone);
        ASSERT_GE(row.size(), header.size());
        for (std::size_t i = 0; i < header.size(); ++i) {
            const std::string& h = header[i];
            std::string want;
            if (h.find("_Cat_") != std::string::npos)
                want = fixed(v, 12, 2);
            else if (h.rfind(" Est_", 0) == 0 || h.rfind(" Nord_", 0) == 0)
                want = fixed(v, 10, 2);
            else if (h.rfind(" Q_", 0) == 0)
                want = fixed(v, 8, 3);
            if (!want.empty()) {
                EXPECT_EQ(row[i], want) << v << " " << h;
            }
        }
        for (bool csv_first : {true, false}) {
            griv::PointFields fields(p);
            std::string csv, report;
            if (csv_first) griv::CSV_ROW(csv, fields);
            griv::REPORT_LINES(report, fields, sel);
            if (!csv_first) griv::CSV_ROW(csv, fields);
            EXPECT_EQ(csv, csv_alone) << v << (csv_first ? " csv first" : " report first");
            EXPECT_EQ(report, report_alone) << v << (csv_first ? " csv first" : " report first");
        }
    }
}

}  // namespace
