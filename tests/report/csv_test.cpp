// The CSV table: header, the 596-character row, overflow, and the quoted code
// that keeps a row at 47 fields for a real CSV reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "point_field.hpp"
#include "report/csv.hpp"
#include "sample_point.hpp"
#include "test_files.hpp"

namespace {

using griv_test::code64;
using griv_test::sample_point;

// Rows that CSV_ROW builds from a sample point are checked by length, by field and against a
// stored GRIV.CSV, and then read back by Python's csv module. The tests of codes and overflow
// change one thing in the sample point and hold the rest to the unchanged row. The splitting here
// knows no quotes, so it serves only rows whose code has no comma. A final separator gives one
// last empty field, which is why a row splits into 47 fields and the header into 46.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        std::size_t k = s.find(sep, start);
        f.push_back(s.substr(start, k - start));
        if (k == std::string::npos) return f;
        start = k + 1;
    }
}

std::string row(const griv::PointResult& p) {
    std::string out;
    griv::CSV_ROW(out, p);
    return out;
}

// Lines come back without their newline, and a file that cannot be opened gives an empty list, so
// callers check the size before they index.
std::vector<std::string> file_records(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> r;
    for (std::string line; std::getline(in, line);) r.push_back(line);
    return r;
}

const std::string LETTER_A = std::string(GRIV_FIXTURES) + "/examples/letter-A/expected/batch/";

TEST(CsvHeader, LengthNamesAndBytes) {
    const std::string h = griv::CSV_HEADER;
    EXPECT_EQ(h.size(), 647u);
    const auto names = split(h, ',');
    ASSERT_EQ(names.size(), 46u);
    EXPECT_EQ(names.front(), "CODICE");
    EXPECT_EQ(names[3], " Q_Roma40");
    EXPECT_EQ(names[4], "Long_ED50");  // no blank after "Q_Roma40,"
    EXPECT_EQ(names[33], " Y_Cat_GENOVA ");
    EXPECT_EQ(names.back(), " Ladd_WGS84 ");
    const auto file = file_records(LETTER_A + "GRIV.CSV");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(h, file[0]);
}

// P.1's row of letter-A's GRIV.CSV, from the values of the sample point.
TEST(CsvRow, ExamplePoint) {
    const auto file = file_records(LETTER_A + "GRIV.CSV");
    ASSERT_GE(file.size(), 2u);
    const std::string r = row(sample_point());
    EXPECT_EQ(r, file[1] + "\n");
    EXPECT_EQ(r.size(), 596u + 1u);
    const auto fields = split(r.substr(0, r.size() - 1), ',');
    ASSERT_EQ(fields.size(), 47u);
    EXPECT_EQ(fields[0], code64("P.1"));
    EXPECT_EQ(fields[40], "      0.416");  // decimal degrees of Long_Roma40
    EXPECT_EQ(fields[46], "");
}

// A code of 64 blanks is not trimmed and one of 64 letters is not cut: both rows have 596
// characters and a newline, with the comma as the 65th.
TEST(CsvRow, BlankCodeAndFullCode) {
    griv::PointResult p = sample_point();
    p.CODICE = std::string(64, ' ');
    std::string r = row(p);
    EXPECT_EQ(r.size(), 597u);
    EXPECT_EQ(r.substr(0, 65), std::string(64, ' ') + ",");

    p.CODICE = std::string(64, 'Q');
    r = row(p);
    EXPECT_EQ(r.size(), 597u);
    EXPECT_EQ(r.substr(0, 65), std::string(64, 'Q') + ",");
}

// A value too wide for its field is asterisks; every other field stays put.
TEST(CsvRow, OverflowTouchesOnlyItsField) {
    const griv::PointResult base = sample_point();
    const auto base_fields = split(row(base), ',');
    // field counts from 0 with the code at 0, so slot 2 of roma40-mm is field 3, the header's
    // Q_Roma40.
    struct Case {
        griv_test::Field v;
        double value;
        std::size_t field;
        const char* text;
    } cases[] = {
        {griv_test::Field{"gb-west", 0}, 1e7, 10, "**********"},
        {griv_test::Field{"utm33-wgs84", 1}, -1e6, 26, "**********"},
        {griv_test::Field{"roma40-mm", 2}, 10000.0, 3, "********"},
        {griv_test::Field{"cat-v-palombo", 1}, 1e9, 39, "************"},
    };
    for (const Case& c : cases) {
        griv::PointResult p = base;
        c.v(p) = c.value;
        auto fields = split(row(p), ',');
        ASSERT_EQ(fields.size(), base_fields.size());
        EXPECT_EQ(fields[c.field], c.text);
        // With the old text put back, one comparison of the whole list shows that no other field
        // changed.
        fields[c.field] = base_fields[c.field];
        EXPECT_EQ(fields, base_fields);
    }
}

// A code with a comma or a double-quote mark is one quoted field with inner
// marks doubled; any other code is written as it is.
TEST(CsvRow, QuotedCode) {
    // The code is padded to 64 before its marks are doubled: say "hi" has 8 characters and gets 56
    // blanks, then two more marks inside and two around make 68.
    const struct {
        const char* code;
        std::string field;
    } cases[] = {
        {"A,B", "\"" + code64("A,B") + "\""},
        {"say \"hi\"", "\"say \"\"hi\"\"" + std::string(56, ' ') + "\""},
        {"\"", "\"\"\"" + std::string(63, ' ') + "\""},
        {"a;b\tc 'd'", code64("a;b\tc 'd'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        griv::PointResult p = sample_point();
        p.CODICE = code64(c.code);
        const std::string r = row(p);
        EXPECT_EQ(r.substr(0, c.field.size() + 1), c.field + ",");
        // Quoting lengthens the row, but from the comma after the code on it must equal the plain
        // row from character 64.
        EXPECT_EQ(r.substr(c.field.size()), row(sample_point()).substr(64));
    }
}

// Python's csv module reads the quoted rows back as 47 fields each, the code
// whole with its 64 characters.
TEST(CsvRow, QuotedRowsReadBackByACsvReader) {
    if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with its csv module is not available";
    // Commas and marks stand where a reader could split wrongly: side by side, at the start and as
    // the 64th character. The last code, 64 marks, is written as 130 characters.
    const std::vector<std::string> codes = {"A,B",        "say \"hi\", then go",
                                            "\",\"",      std::string(63, ',') + "\"",
                                            "plain code", std::string(64, '"')};
    griv_test::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const auto csv = dir.path / "GRIV.CSV";
    {
        // The inner block closes the file, so the rows are written out before Python opens it.
        std::ofstream out(csv, std::ios::binary);
        out << griv::CSV_HEADER << "\n";
        for (const auto& c : codes) {
            griv::PointResult p = sample_point();
            p.CODICE = code64(c);
            out << row(p);
        }
    }
    // Prints the header's field count, then for each row its field count, the code's length, the
    // number of marks in the code and the second field without blanks; the loop below reads them
    // in that order.
    const std::string cmd =
        "python3 -c 'import csv,sys\n"
        "r=list(csv.reader(open(sys.argv[1],newline=\"\")))\n"
        "print(len(r[0]))\n"
        "for x in r[1:]: print(len(x), len(x[0]), x[0].count(chr(34)), x[1].strip())' " +
        csv.string();
    std::string got;
    ASSERT_TRUE(griv_test::run_command(cmd, got)) << got;

    std::istringstream in(got);
    std::size_t header_fields = 0;
    in >> header_fields;
    EXPECT_EQ(header_fields, 46u);
    for (const auto& c : codes) {
        SCOPED_TRACE(c);
        std::size_t fields = 0, code_length = 0, quotes = 0;
        std::string second;
        ASSERT_TRUE(bool(in >> fields >> code_length >> quotes >> second));
        EXPECT_EQ(fields, 47u);
        EXPECT_EQ(code_length, 64u);
        EXPECT_EQ(quotes, static_cast<std::size_t>(std::count(c.begin(), c.end(), '"')));
        // The value right after the code shows that no comma inside the code shifted the columns.
        EXPECT_EQ(second, "2458.597");
    }
}

}  // namespace
