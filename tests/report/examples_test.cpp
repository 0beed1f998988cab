// Whole GRIV.TXT, GRIV.CSV and GRIV.DXF files of every example run, rebuilt
// from the numbers those files print: each point's PointResult is read back
// from its report lines, CSV row and DXF entities (the most precise copy of a
// value wins), its print selection from the lines present, and the three files
// are written again and compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sample_point.hpp"

#include "geodesy/angles.hpp"
#include "report/csv.hpp"
#include "report/dxf.hpp"
#include "report/report_lines.hpp"
#include "report_labels.hpp"
#include "report_records.hpp"
#include "test_files.hpp"

namespace {

using griv_test::records;

using griv::PointResult;
using griv_test::Kind;
using griv_test::LINES;

// Each directory directly below this one is a run, named by the directory; its expected files are
// in expected/batch.
const std::filesystem::path EXAMPLES = std::filesystem::path(GRIV_FIXTURES) / "examples";

using griv_test::slurp;

// strtod skips leading blanks, so right-aligned fields can be passed as cut. Text that is no
// number, such as a field of asterisks, gives 0 without an error here and shows up later as a
// difference in the rewritten file.
double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// " 12^27'10.933\"" -> radians, through its sexagesimal number.
double angle_text(const std::string& t) {
    // Fixed columns: sign at 0, degrees at 1, minutes at 4, seconds at 7. The example gives 12 x
    // 10000 + 27 x 100 + 10.933 = 122710.933.
    const double v =
        number(t.substr(1, 2)) * 10000.0 + number(t.substr(4, 2)) * 100.0 + number(t.substr(7, 6));
    // The sign is applied to the whole number, because the degrees are read without it; an angle
    // such as -00^10'00.000" would otherwise turn positive.
    return griv::RADIAN(t[0] == '-' ? -v : v);
}

// A value that prints as `fine` in F12.3 and as `coarse` in F10.2: a
// millimetre value ending in 5 is nudged to the side its centimetre rounding took.
double finer(const std::string& fine, const std::string& coarse) {
    const double v = number(fine);
    // Zero comes first, so a value that already agrees is left alone. The other nudges stay below
    // half a millimetre and so keep the three-decimal print: 2.675 may print as 2.67, but 2.6754
    // gives 2.68 and still prints as 2.675.
    for (double nudge : {0.0, 0.0004, -0.0004}) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%10.2f", v + nudge);
        // Compares text, not numbers, so coarse must keep its ten-column padding.
        if (coarse == buf) return v + nudge;
    }
    // A non-fatal failure: the caller still gets a value and the file comparisons still run.
    ADD_FAILURE() << fine << " does not round to " << coarse;
    return v;
}

// CSV columns 2 to 40 as the PointResult fields they hold; angle columns are
// sexagesimal numbers. The last six (decimal degrees) are derived values.
struct CsvColumn {
    // Called with a PointResult, it gives the field to assign to.
    griv_test::Field v;
    // Set for longitudes, latitudes and convergences, whose numbers go through RADIAN before they
    // are stored.
    bool sexagesimal;
};
using P = PointResult;
// Entry c belongs to field 1 + c of a row, so the order here is the column order. The 39 entries
// are nine geographic, 18 plane and 12 cadastral values. Scale factors, the Bessel systems,
// Gorgona, Montecristo and Capraia have no entry, so their values come from the report lines
// alone.
const CsvColumn CSV_COLUMNS[] = {
    {griv_test::Field{"roma40-mm", 0}, true},      {griv_test::Field{"roma40-mm", 1}, true},
    {griv_test::Field{"roma40-mm", 2}, false},     {griv_test::Field{"ed50", 0}, true},
    {griv_test::Field{"ed50", 1}, true},           {griv_test::Field{"ed50", 2}, false},
    {griv_test::Field{"wgs84", 0}, true},          {griv_test::Field{"wgs84", 1}, true},
    {griv_test::Field{"wgs84", 2}, false},         {griv_test::Field{"gb-west", 0}, false},
    {griv_test::Field{"gb-west", 1}, false},       {griv_test::Field{"gb-west", 2}, true},
    {griv_test::Field{"gb-east", 0}, false},       {griv_test::Field{"gb-east", 1}, false},
    {griv_test::Field{"gb-east", 2}, true},        {griv_test::Field{"utm32-ed50", 0}, false},
    {griv_test::Field{"utm32-ed50", 1}, false},    {griv_test::Field{"utm32-ed50", 2}, true},
    {griv_test::Field{"utm33-ed50", 0}, false},    {griv_test::Field{"utm33-ed50", 1}, false},
    {griv_test::Field{"utm33-ed50", 2}, true},     {griv_test::Field{"utm32-wgs84", 0}, false},
    {griv_test::Field{"utm32-wgs84", 1}, false},   {griv_test::Field{"utm32-wgs84", 2}, true},
    {griv_test::Field{"utm33-wgs84", 0}, false},   {griv_test::Field{"utm33-wgs84", 1}, false},
    {griv_test::Field{"utm33-wgs84", 2}, true},    {griv_test::Field{"cat-siena", 0}, false},
    {griv_test::Field{"cat-siena", 1}, false},     {griv_test::Field{"cat-elba", 0}, false},
    {griv_test::Field{"cat-elba", 1}, false},      {griv_test::Field{"cat-genova", 0}, false},
    {griv_test::Field{"cat-genova", 1}, false},    {griv_test::Field{"cat-ocre", 0}, false},
    {griv_test::Field{"cat-ocre", 1}, false},      {griv_test::Field{"cat-roma", 0}, false},
    {griv_test::Field{"cat-roma", 1}, false},      {griv_test::Field{"cat-v-palombo", 0}, false},
    {griv_test::Field{"cat-v-palombo", 1}, false},
};

// Report lines of one point: sets the fields they show and their selections.
void read_report_lines(const std::vector<std::string>& lines, PointResult& p,
                       griv::PrintSelection& sel) {
    for (const std::string& r : lines) {
        // Stays null when no label is a prefix of the record. No label in LINES is a prefix of
        // another, so at most one entry matches.
        const griv_test::LabelledLine* line = nullptr;
        for (const auto& l : LINES)
            if (r.rfind(l.label, 0) == 0) line = &l;
        // A fatal assertion leaves this function but not the test that called it, which therefore
        // checks HasFatalFailure() after the call.
        ASSERT_NE(line, nullptr) << "unknown report line: " << r;
        // The presence of a line is the evidence for its selection; selections of absent lines
        // keep their initial false.
        sel[line->print] = true;
        switch (line->kind) {
        case Kind::Geographic:
            // The label fills columns 0 to 33 and the first angle 34 to 47; " Lat." and " Q=" take
            // the gaps before 53 and 70.
            line->v[0](p) = angle_text(r.substr(34, 14));
            line->v[1](p) = angle_text(r.substr(53, 14));
            line->v[2](p) = number(r.substr(70, 8));
            break;
        case Kind::Plane:
            // The label takes 19 columns, then come values 10, 10, 14 and 8 wide, separated by "
            // N=", " Gamma=" and " Tau=".
            line->v[0](p) = number(r.substr(19, 10));
            line->v[1](p) = number(r.substr(32, 10));
            line->v[2](p) = angle_text(r.substr(49, 14));
            line->v[3](p) = number(r.substr(68, 8));
            break;
        case Kind::Mgrs: p.MGRS_ED50 = r.substr(36, 13); break;
        case Kind::Cadastral:
            // A label of 36 columns, then two numbers 11 wide with " Y=" between them.
            line->v[0](p) = number(r.substr(36, 11));
            line->v[1](p) = number(r.substr(50, 11));
            break;
        }
    }
}

struct Point {
    // Value-initialised, because lines missing from the report leave their fields unassigned.
    PointResult p{};
    griv::PrintSelection sel = griv_test::all_selections(false);
};

class ExampleFiles : public testing::TestWithParam<std::string> {};

TEST_P(ExampleFiles, RebuiltByteForByte) {
    const auto dir = EXAMPLES / GetParam() / "expected" / "batch";
    const std::string txt = slurp(dir / "GRIV.TXT"), csv = slurp(dir / "GRIV.CSV"),
                      dxf = slurp(dir / "GRIV.DXF");
    const auto txt_r = records(txt), csv_r = records(csv), dxf_r = records(dxf);
    ASSERT_GE(csv_r.size(), 1u);
    // One record is the header. The assertion above keeps this unsigned subtraction from wrapping
    // on an empty file.
    const std::size_t n = csv_r.size() - 1;
    // Four opening and four trailer records frame 30 per point, so two points need 68. This also
    // covers the fixed indexes into dxf_r below.
    ASSERT_EQ(dxf_r.size(), 8 + 30 * n);

    std::vector<Point> points(n);
    // Report blocks: an empty record, the heading, then the selected lines.
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_LT(k + 1, txt_r.size());
        ASSERT_EQ(txt_r[k], "");
        ASSERT_EQ(txt_r[k + 1].rfind(" codice ", 0), 0u);
        // The block ends at the empty record that opens the next one, or at the end of the text.
        std::size_t end = k + 2;
        while (end < txt_r.size() && !txt_r[end].empty()) ++end;
        read_report_lines(
            {txt_r.begin() + static_cast<long>(k) + 2, txt_r.begin() + static_cast<long>(end)},
            points[i].p, points[i].sel);
        if (HasFatalFailure()) return;
        k = end;
    }
    // With n blocks read, nothing may be left over, so the report has as many points as the CSV
    // file has rows.
    ASSERT_EQ(k, txt_r.size());
    for (std::size_t i = 0; i < n; ++i) {
        PointResult& p = points[i].p;
        const std::string& row = csv_r[1 + i];
        std::vector<std::string> f;
        for (std::size_t a = 0, b; (b = row.find(',', a)) != std::string::npos; a = b + 1)
            f.push_back(row.substr(a, b - a));
        // Text is stored when a comma ends it, so 46 fields mean that the row closes with a comma.
        // They are the code, the 39 table columns and the six derived ones.
        ASSERT_EQ(f.size(), 46u) << row;
        p.CODICE = f[0];
        // Runs after the report lines are read, so a CSV value replaces the report's copy; the
        // drawing's values are set last and replace both.
        for (std::size_t c = 0; c < std::size(CSV_COLUMNS); ++c)
            CSV_COLUMNS[c].v(p) =
                CSV_COLUMNS[c].sexagesimal ? griv::RADIAN(number(f[1 + c])) : number(f[1 + c]);
        // The drawing has the Gauss-Boaga west position to the millimetre.
        const std::size_t e = 4 + 30 * i;
        p.at[griv::SYSTEM_INDEX("gb-west")].v[0] = finer(dxf_r[e + 7], f[10]);
        p.at[griv::SYSTEM_INDEX("gb-west")].v[1] = finer(dxf_r[e + 9], f[11]);
        p.at[griv::SYSTEM_INDEX("roma40-mm")].v[2] = number(dxf_r[e + 11]);
    }

    // The header constant has no line feed of its own, unlike the DXF opening, which is used as it
    // stands.
    std::string txt2, csv2 = std::string(griv::CSV_HEADER) + "\n", dxf2 = griv::DXF_OPENING;
    for (const Point& pt : points) {
        griv::report_records(txt2, pt.p, pt.sel);
        griv::CSV_ROW(csv2, pt.p);
        griv::DXF_ENTITIES(dxf2, pt.p);
    }
    dxf2 += griv::DXF_TRAILER;
    // Non-fatal checks, so a difference in one file does not hide those in the others.
    EXPECT_EQ(txt2, txt);
    EXPECT_EQ(csv2, csv);
    EXPECT_EQ(dxf2, dxf);
}

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(EXAMPLES))
        if (std::filesystem::exists(e.path() / "expected" / "batch" / "GRIV.CSV"))
            names.push_back(e.path().filename().string());
    // Directory iteration has no specified order; sorting keeps the test order stable.
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleFiles, testing::ValuesIn(example_names()),
                         [](const testing::TestParamInfo<std::string>& i) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so letter-A becomes letter_A. The results must stay unique: two
                             // directories that differ just in punctuation would clash.
                             std::string s = i.param;
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

}  // namespace
