// The DXF drawing: opening and trailer, the POINT and TEXT entities, the
// label and layer rules, and a drawing read back by GDAL's DXF reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/dxf.hpp"
#include "sample_point.hpp"
#include "test_files.hpp"

namespace {

using griv_test::records;

using griv_test::code64;
using griv_test::sample_point;

// Writes one point into an empty string, so the returned records are that point's entities with no
// opening or trailer around them. The line feed is checked here because records() yields the same
// list whether or not the last line is terminated.
std::vector<std::string> entities(const griv::PointResult& p) {
    std::string out;
    griv::DXF_ENTITIES(out, p);
    EXPECT_EQ(out.back(), '\n');
    return records(out);
}

// Ends in a slash because file names are joined to it by plain string concatenation.
const std::string LETTER_A = std::string(GRIV_FIXTURES) + "/examples/letter-A/expected/batch/";

TEST(Dxf, OpeningAndTrailerOfARunWithoutPoints) {
    // Binary mode keeps the platform from translating line ends, which the comparison of whole
    // texts below would otherwise miss.
    std::ifstream in(std::string(GRIV_FIXTURES) + "/examples/empty-run/expected/batch/GRIV.DXF",
                     std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(std::string(griv::DXF_OPENING) + griv::DXF_TRAILER, file.str());
}

// P.1's entities in letter-A's GRIV.DXF, from the values of the sample point.
TEST(Dxf, ExamplePointEntities) {
    std::ifstream in(LETTER_A + "GRIV.DXF", std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    const auto want = records(file.str());
    // Four records of opening come before the first point's 30. The size must be asserted first,
    // since begin() + 34 on a shorter list would run past its end.
    ASSERT_GE(want.size(), 4u + 30u);
    const auto got = entities(sample_point());
    // A point gives 15 pairs of group code and value: six pairs (12 records) for POINT, then nine
    // pairs (18 records) for TEXT.
    ASSERT_EQ(got.size(), 30u);
    EXPECT_EQ(got, std::vector<std::string>(want.begin() + 4, want.begin() + 34));
}

TEST(Dxf, EntityRecords) {
    griv::PointResult p = sample_point();
    p.CODICE = code64("PUNTO 7");
    // The drawing draws on two systems: X and Y come from gb-west, Z from roma40-mm. Changing
    // these three values shows which fields reach the entities.
    p.at[griv::SYSTEM_INDEX("gb-west")].v[0] = 1500000.0,
    p.at[griv::SYSTEM_INDEX("gb-west")].v[1] = 4800000.25,
    p.at[griv::SYSTEM_INDEX("roma40-mm")].v[2] = -12.5;
    // The seven characters of the label move the text 7 x 375 = 2625 m to the left, so 1500000
    // becomes 1497375.000, and it sits 375 m higher, at 4800375.250. Coordinates are right-aligned
    // in 12 columns. The blank in the code becomes an underscore in the layer names but stays in
    // the label.
    const std::vector<std::string> want = {
        "0",  "POINT",        "8",  "P_PUNTO_7",    "62", "1",
        "10", " 1500000.000", "20", " 4800000.250", "30", "     -12.500",
        "0",  "TEXT",         "8",  "T_PUNTO_7",    "62", "1",
        "10", " 1497375.000", "20", " 4800375.250", "30", "     -12.500",
        "40", "     750.000", "50", "       0.000", "1",  "PUNTO 7"};
    EXPECT_EQ(entities(p), want);
}

// Label text, layer suffix and the insertion X offset (label length x 375 m).
TEST(Dxf, LabelAndLayer) {
    // Blanks that pad the code to 64 are dropped, while leading and inner blanks and even a final
    // tab count towards the label. A blank code becomes the 12 characters of MISSING CODE, hence
    // 12 x 375 = 4500. In the layer suffix, blanks and the punctuation of the fourth case turn
    // into underscores, one for one; tabs and the signs of the x.y-z case are kept.
    const struct {
        std::string code;
        std::string label, suffix;
        double dx;
    } cases[] = {
        {"PUNTO 7", "PUNTO 7", "PUNTO_7", 7 * 375.0},
        {"", "MISSING CODE", "MISSING_CODE", 4500.0},
        {"  lead and  inner", "  lead and  inner", "__lead_and__inner", 17 * 375.0},
        {"a<b>c/d\\e\"f:g;h?i*j|k,l=m`n", "a<b>c/d\\e\"f:g;h?i*j|k,l=m`n",
         "a_b_c_d_e_f_g_h_i_j_k_l_m_n", 27 * 375.0},
        {"tab\there", "tab\there", "tab\there", 8 * 375.0},
        {"tab\t", "tab\t", "tab\t", 4 * 375.0},
        {"\t", "\t", "\t", 375.0},
        {"x.y-z'(1)[2]{3}#4", "x.y-z'(1)[2]{3}#4", "x.y-z'(1)[2]{3}#4", 17 * 375.0},
        {std::string(64, 'W'), std::string(64, 'W'), std::string(64, 'W'), 64 * 375.0},
    };
    const double E = 1819722.803;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        griv::PointResult p = sample_point();
        p.CODICE = code64(c.code);
        p.at[griv::SYSTEM_INDEX("gb-west")].v[0] = E;
        const auto r = entities(p);
        // Guards the fixed indexes below. Values sit at odd indexes: 3 is the POINT layer, and the
        // TEXT entity starts at 12, so its layer is 15, its X 19 and its label 29.
        ASSERT_EQ(r.size(), 30u);
        EXPECT_EQ(r[3], "P_" + c.suffix);
        EXPECT_EQ(r[15], "T_" + c.suffix);
        EXPECT_EQ(r[29], c.label);
        char x[32];
        // For PUNTO 7 this is 1819722.803 - 2625 = 1817097.803, printed 12 wide.
        std::snprintf(x, sizeof x, "%12.3f", E - c.dx);
        EXPECT_EQ(r[19], x);
    }
    griv::PointResult p = sample_point();
    p.CODICE = code64(std::string(64, 'W'));
    // Two characters of prefix plus all 64 of the code: the layer name is not shortened.
    EXPECT_EQ(entities(p)[3].size(), 66u);
}

// A drawing of two points opens in GDAL's DXF reader with one point and one
// text per point on the named layers.
TEST(Dxf, ReadByGdal) {
    if (std::system("ogrinfo --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    griv_test::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const auto path = dir.path / "GRIV.DXF";
    {
        std::string s = griv::DXF_OPENING;
        griv::PointResult p = sample_point();
        griv::DXF_ENTITIES(s, p);
        // The first point is already written to s, so the same object can be changed and reused
        // for the second.
        p.CODICE = code64("PUNTO 7, a/b");
        p.at[griv::SYSTEM_INDEX("gb-west")].v[0] = 1500000.0,
        p.at[griv::SYSTEM_INDEX("gb-west")].v[1] = 4800000.0,
        p.at[griv::SYSTEM_INDEX("roma40-mm")].v[2] = 10.0;
        griv::DXF_ENTITIES(s, p);
        s += griv::DXF_TRAILER;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before ogrinfo opens it.
        std::ofstream(path, std::ios::binary) << s;
    }
    std::string summary, full;
    ASSERT_TRUE(griv_test::run_command("ogrinfo -ro -al -so " + path.string() + " 2>&1", summary))
        << summary;
    // Two points with a POINT and a TEXT each make four features.
    EXPECT_NE(summary.find("Feature Count: 4"), std::string::npos) << summary;

    ASSERT_TRUE(griv_test::run_command("ogrinfo -ro -al " + path.string() + " 2>&1", full)) << full;
    EXPECT_EQ(full.find("ERROR"), std::string::npos) << full;
    // P.1 has a label of three characters, so its text is at 1819722.803 - 1125 = 1818597.803. The
    // second label has 12, giving 1500000 - 4500 = 1495500; its comma and blank leave two
    // underscores in a row.
    for (const char* want :
         {"Layer (String) = P_P.1", "Layer (String) = T_P.1", "Text (String) = P.1",
          "POINT Z (1819722.803 4672700.613 1534.783)",
          "POINT Z (1818597.803 4673075.613 1534.783)", "Layer (String) = P_PUNTO_7__a_b",
          "Layer (String) = T_PUNTO_7__a_b", "Text (String) = PUNTO 7, a/b",
          "POINT Z (1500000 4800000 10)", "POINT Z (1495500 4800375 10)"}) {
        EXPECT_NE(full.find(want), std::string::npos) << want << "\n" << full;
    }
}

}  // namespace
