// The answer forms griv convert --classic writes for the dialogue: each must
// fit the dialogue's fields and read back as the value it stands for.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "chains/run_case.hpp"
#include "cli/classic_files.hpp"

namespace {

using namespace griv::cli;

struct Case {
    double value;
    const char* text;
};

TEST(ClassicForms, DecimalDegreesBecomePackedWithCarries) {
    const Case cases[] = {
        {43.5, "433000.00000"},
        {11.25, "111500.00000"},
        {42.76, "424536.00000"},
        {43.317535, "431903.12600"},
        {-1.125528, "-10731.90080"},
        {43.0 + 1.0 / 60.0, "430100.00000"},  // 59.99999...": the minutes carry
        {43.0 + 59.0 / 60.0 + 59.999999 / 3600.0, "440000.00000"},  // seconds and minutes carry
        {-(12.0 + 59.0 / 60.0 + 59.9999999 / 3600.0), "-130000.00000"},
        {179.9999999999, "1800000.00000"},
        {0.0, "0.00000"},
        {-0.0, "0.00000"},
        {-1e-12, "0.00000"},  // no negative zero
        {-0.0000001, "-0.00036"},
        {0.5, "3000.00000"},
        {-90.0, "-900000.00000"},
        {43.0 + 19.0 / 60.0 + 3.123456 / 3600.0,
         "431903.12346"},  // seconds rounded to five decimals
    };
    for (const Case& c : cases) {
        const std::string s = classic_packed(c.value);
        EXPECT_EQ(s, c.text) << c.value;
        EXPECT_LE(s.size(), 16u);
    }
}

TEST(ClassicForms, PackedAnglesReadBackWithinAHundredThousandthOfASecond) {
    for (double deg = -179.987654321; deg < 180; deg += 0.7123456789) {
        const std::string s = classic_packed(deg);
        const double a = std::fabs(std::stod(s));
        const double back = (std::trunc(a / 10000) + std::trunc(std::fmod(a, 10000) / 100) / 60 +
                             std::fmod(a, 100) / 3600) *
                            (s[0] == '-' ? -1 : 1);
        EXPECT_NEAR(back, deg, 0.51e-5 / 3600) << s;
        EXPECT_LT(std::fmod(a, 100), 60.0) << s;
        EXPECT_LT(std::fmod(a, 10000), 6000.0) << s;
    }
}

TEST(ClassicForms, MetresFitTheSixteenCharacterField) {
    const Case cases[] = {
        {100.0, "100.00000"},
        {0.0, "0.00000"},
        {-0.000001, "0.00000"},
        {-12.345678, "-12.34568"},
        {4818816.8419, "4818816.84190"},
        {1681932.69770, "1681932.69770"},
        {-999999999.0, "-999999999.00000"},
        {1e10, "1.0000000000E+10"},
        {-1.23456789012345e12, "-1.234567890E+12"},
        // Values whose "%.5f" text is longer than any buffer of the field's
        // width (59 to 315 characters) come back in exponent form.
        {1e58, "1.0000000000E+58"},
        {-1e58, "-1.000000000E+58"},
        {1e100, "1.000000000E+100"},
        {1e308, "1.000000000E+308"},
        {-1.7976931348623157e308, "-1.79769313E+308"},
    };
    for (const Case& c : cases) {
        const std::string s = classic_metres(c.value);
        EXPECT_EQ(s, c.text) << c.value;
        EXPECT_LE(s.size(), 16u);
    }
}

struct TextCase {
    const char* in;
    const char* out;
};

TEST(ClassicForms, TypedPackedAnglesPassThroughWithAPoint) {
    const TextCase cases[] = {
        {"431903.126", "431903.126"},
        {"  -10731.9 ", "-10731.9"},
        {"431903", "431903."},                          // digits alone would read as 4.31903
        {"431903,5", "431903.5"},                       // decimal comma of a semicolon file
        {"+431903.1234567890123", "+431903.12345678"},  // the field's 16 characters
        {"322.", "322."},
    };
    for (const TextCase& c : cases) EXPECT_EQ(classic_typed_packed(c.in), c.out) << c.in;
}

TEST(ClassicForms, ReferencesBecomeThirteenCharacters) {
    const TextCase cases[] = {
        {"33TUJ4172336061", "33TUJ41723606"},  // 1 m: cut to the 10 m square
        {"33TUJ41723606", "33TUJ41723606"},
        {"33tuj 417 360", "33TUJ41703600"},  // 100 m: padded with zeros
        {"33TUJ43", "33TUJ40003000"},        // 10 km
        {" 32 T QP 12 34 ", "32TQP12003400"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(classic_reference(c.in), c.out) << c.in;
}

TEST(ClassicForms, CodesAsTheDialogueKeepsThem) {
    EXPECT_EQ(classic_code("P.1"), "P.1");
    EXPECT_EQ(classic_code("two\r\nlines"), "two  lines");
    EXPECT_EQ(classic_code(std::string(70, 'x')), std::string(64, 'x'));
    const TextCase exits[] = {{"EXIT", "1"},  {"exit", "1"},  {"EXIT   ", "1"}, {"Exit", "0"},
                              {" EXIT", "0"}, {"EXITS", "0"}, {"", "0"},        {"    ", "0"}};
    for (const TextCase& c : exits)
        EXPECT_EQ(griv::IS_EXIT(c.in), c.out[0] == '1') << '"' << c.in << '"';
    // A long code is cut first: what is left may read as EXIT.
    EXPECT_TRUE(griv::IS_EXIT(classic_code("EXIT" + std::string(60, ' ') + "more")));
}

}  // namespace
