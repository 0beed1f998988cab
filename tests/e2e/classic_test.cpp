// griv convert --classic DIR: the four dialogue files equal, byte for byte,
// those of a real batch run of the GRIV.INP written here by hand for the same
// points; the folder, an existing GRIV.INP and the failures.
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

// Runs griv convert --classic in a temporary folder and checks the files it leaves, the exit
// status and the messages. The expected files come from a batch run in a second temporary folder,
// fed GRIV.INP text that states the same points as the dialogue wants them typed. The CASES table
// drives the first test through many source systems; the later tests write their own short point
// lists. Folder listings are compared whole, so a leftover file fails a test as surely as a
// missing one.
Outcome run_args(const TempDir& dir, const std::vector<std::string>& args) {
    return run_griv(dir, std::nullopt, nullptr, args);
}

// A directory iterator gives names in no fixed order, so they are sorted before a test compares
// them with a written list. Names starting with a dot are listed too, which is how a leftover
// hidden folder would show.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// In sorted order, as names_in returns them: the two are compared element by element.
const std::vector<std::string> FOUR = {"GRIV.CSV", "GRIV.DXF", "GRIV.LOG", "GRIV.TXT"};

// The two texts must state the same points: input as convert reads them, inp as typed answers. A
// row that convert rejects has no counterpart in inp.
struct ClassicCase {
    const char* name;
    std::vector<std::string> options;  // after "convert"
    std::string input;                 // the point list
    std::string inp;                   // the GRIV.INP of the same points, by hand
    // Exit status of the convert run alone: 1 where a row is rejected, while the batch run must
    // still end with 0.
    int status;
};

// 78 characters, given whole to both runs, so that any shortening has to come out alike. It must
// stay above CASES, whose initializer joins it into strings.
const std::string LONG_CODE =
    "A-very-long-point-code-that-goes-beyond-the-sixty-four-characters-of-the-field";

// Answers are the system's letter, then for each point a code, two coordinates and a height, then
// EXIT. Decimal degrees become packed ones: 42.76 is 42 degrees 45 minutes 36 seconds, so
// 424536.00000. In 10.999999999 the seconds, 59.9999964, round to 60 and carry up to 110000.00000.
// A missing height is an empty line. MGRS digits are cut or filled with zeros to four and four:
// 4172336061 gives 41723606, and 43 gives 40003000.
const ClassicCase CASES[] = {
    {"geographic decimal degrees, with carries and a missing height",
     {"--from", "wgs84", "--to", "gb-west"},
     "code,lat,lon,h\nP1,43.5,11.25,100\nP2,42.76,12.5\nP3,43.016666666666667,10.999999999,-5.5\n",
     "G\nP1\n433000.00000\n111500.00000\n100.00000\nP2\n424536.00000\n123000.00000\n\n"
     "P3\n430100.00000\n110000.00000\n-5.50000\nEXIT\n\n",
     0},
    {"Monte Mario longitudes west of the origin, a bad row left out",
     {"--from", "A", "--to", "wgs84"},
     "P.1,43.317535,-1.125528,322\nbad,43.3,west,1\n" + LONG_CODE + ",43.25,-0.5\n",
     "A\nP.1\n431903.12600\n-10731.90080\n322.00000\n" + LONG_CODE +
         "\n431500.00000\n-3000.00000\n\nEXIT\n\n",
     1},
    {"degrees, minutes and seconds",
     {"--from", "ed50", "--angles", "dms"},
     "D1;43 19 03,126;11 07 31,9;15\n",
     "D\nD1\n431903.12600\n110731.90000\n15.00000\nEXIT\n\n",
     0},
    {"packed angles pass through as typed",
     {"--from", "A", "--angles", "packed"},
     // P.4: the dialogue's log shows the typed seconds rounded (59.999996
     // -> "60.00000"), not the carry a conversion would make.
     "P.1;431903.126;-10731.9;322.\nP.2;431903,1234567;-10731;0\nP.3;+431903.12345678901;-"
     "000010731.5\n"
     "P.4;431959.999996;-10759.999996;1\n",
     "A\nP.1\n431903.126\n-10731.9\n322.00000\nP.2\n431903.1234567\n-10731.\n0.00000\n"
     "P.3\n+431903.12345678\n-000010731.5\n\nP.4\n431959.999996\n-10759.999996\n1.00000\nEXIT\n\n",
     0},
    {"plane: East then North",
     {"--from", "gb-west", "--to", "wgs84"},
     "B1,1681932.6977,4818816.8419,12.5\nB2,1700000,4800000\n",
     "B\nB1\n1681932.69770\n4818816.84190\n12.50000\nB2\n1700000.00000\n4800000.00000\n\nEXIT\n\n",
     0},
    {"plane UTM 33 WGS84",
     {"--from", "utm33-wgs84", "--to", "gb-east"},
     "I1 350000.25 4800000.125 0.001\n",
     "I\nI1\n350000.25000\n4800000.12500\n0.00100\nEXIT\n\n",
     0},
    {"cadastral: Y then X",
     {"--from", "cat-siena", "--to", "wgs84"},
     "x-first,X,Y,quota\nC1,1234.5,-2345.25,10\nC2,-100.125,200\n",
     "M\nC1\n-2345.25000\n1234.50000\n10.00000\nC2\n200.00000\n-100.12500\n\nEXIT\n\n",
     0},
    {"MGRS: 13 characters, no height asked",
     {"--from", "J", "--to", "wgs84"},
     "R1,33TUJ4172336061,50\nR2,33tuj 417 360\nR3,33TUJ43\nR4,33TUJ41723606\n",
     "J\nR1\n33TUJ41723606\nR2\n33TUJ41703600\nR3\n33TUJ40003000\nR4\n33TUJ41723606\nEXIT\n\n",
     0},
    {"no point at all", {"--from", "wgs84"}, "code,lat,lon\n", "G\nEXIT\n\n", 0},
};

TEST(Classic, FilesEqualABatchRunOfTheSamePoints) {
    for (const ClassicCase& c : CASES) {
        // Names the case in a failure message, since the checks below are the same for all of
        // them.
        SCOPED_TRACE(c.name);
        TempDir dir;
        spit(dir.work / "points.txt", c.input);
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"points.txt", "-o", "out.csv", "--classic", "dialogue"});
        const Outcome r = run_args(dir, args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // A rejected row may put text on standard error, but no complaint from the classic part
        // itself may appear there.
        EXPECT_EQ(r.err.find("--classic:"), std::string::npos) << r.err;
        // Only the four files: no GRIV.INP, no private folder left.
        ASSERT_EQ(names_in(dir.work / "dialogue"), FOUR);

        // The batch run gets a folder of its own, so that neither run can overwrite or supply the
        // other's files.
        TempDir batch;
        const Outcome b = run_batch(batch, c.inp);
        ASSERT_EQ(b.status, 0) << b.err;
        // The farewell at the end shows that the dialogue took all the answers and closed
        // normally, not that it stopped midway.
        EXPECT_TRUE(ends_with(b.out, FAREWELL));
        // Two empty logs would compare equal below, so the reference one must hold something.
        EXPECT_NE(batch.file("GRIV.LOG"), "");
        for (const char* name : OUTPUT_FILES) {
            const std::string got = slurp(dir.work / "dialogue" / name), want = batch.file(name);
            EXPECT_EQ(got, want) << name;
        }
    }
}

TEST(Classic, SourcesWithoutAMenuLetterAreUsageErrors) {
    const std::vector<std::string> froms = {"roma40", "mgrs-wgs84", "EPSG:4265"};
    for (const std::string& from : froms) {
        TempDir dir;
        spit(dir.work / "points.csv", "P1,43.5,11.25\n");
        const Outcome r = run_args(dir, {"convert", "--from", from, "points.csv", "-o", "out.csv",
                                         "--classic", "dialogue"});
        EXPECT_EQ(r.status, 2) << from;
        EXPECT_NE(r.err.find("--classic"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << from;
        // The point list is still alone in the folder: the refusal comes before out.csv or the
        // dialogue folder is made.
        EXPECT_EQ(names_in(dir.work), std::vector<std::string>{"points.csv"}) << from;
    }
}

TEST(Classic, AnExistingGrivInpIsLeftAloneAndOlderFilesReplaced) {
    TempDir dir;
    spit(dir.work / "points.csv", "P1,43.5,11.25,100\n");
    fs::create_directory(dir.work / "d");
    // Its point is unlike the one converted, so a run that wrote its own answers here would change
    // the text.
    spit(dir.work / "d" / "GRIV.INP", "G\nmine\n1.\n2.\n3.\nEXIT\n\n");
    spit(dir.work / "d" / "GRIV.TXT", "old\n");
    const Outcome r = run_args(dir, {"convert", "--from", "wgs84", "points.csv", "--classic", "d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir.work / "d" / "GRIV.INP"), "G\nmine\n1.\n2.\n3.\nEXIT\n\n");
    std::vector<std::string> five = FOUR;
    // Index 2 lies between GRIV.DXF and GRIV.LOG, which keeps the list sorted for the comparison
    // with names_in.
    five.insert(five.begin() + 2, "GRIV.INP");
    EXPECT_EQ(names_in(dir.work / "d"), five);
    TempDir batch;
    ASSERT_EQ(run_batch(batch, "G\nP1\n433000.00000\n111500.00000\n100.00000\nEXIT\n\n").status, 0);
    for (const char* name : OUTPUT_FILES)
        EXPECT_EQ(slurp(dir.work / "d" / name), batch.file(name)) << name;
}

TEST(Classic, TheFolderIsCreatedWhenMissingButNotItsParents) {
    TempDir dir;
    spit(dir.work / "points.csv", "P1,43.5,11.25,100\n");
    Outcome r = run_args(dir, {"convert", "--from", "wgs84", "points.csv", "--classic", "new"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(names_in(dir.work / "new"), FOUR);

    // Two levels are missing here, and creating the last one would need its parent first.
    r = run_args(
        dir, {"convert", "--from", "wgs84", "points.csv", "-o", "out.csv", "--classic", "no/such"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no/such"), std::string::npos) << r.err;
    // The new folder is from the run above. Neither the parent no nor out.csv was made by the run
    // that failed.
    EXPECT_EQ(names_in(dir.work), (std::vector<std::string>{"new", "points.csv"}));

    // A plain file stands where the folder should be; it must be neither replaced nor changed.
    spit(dir.work / "plain", "x");
    r = run_args(
        dir, {"convert", "--from", "wgs84", "points.csv", "-o", "out.csv", "--classic", "plain"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(slurp(dir.work / "plain"), "x");
    EXPECT_FALSE(fs::exists(dir.work / "out.csv"));
}

TEST(Classic, ACodeTheDialogueReadsAsExitIsARejectedRow) {
    TempDir dir;
    spit(dir.work / "points.csv", "P1,43.5,11.25\nEXIT,43,11\n\"exit  \",43,11\nP4,42.76,12.5\n");
    const Outcome r = run_args(
        dir, {"convert", "--from", "wgs84", "--to", "gb-west", "points.csv", "--classic", "d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("points.csv:2:1: code EXIT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("points.csv:3:1: code EXIT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 rows converted, 2 rejected"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("EXIT"), std::string::npos);
    EXPECT_NE(r.out.find("P4,"), std::string::npos);
    // The reference holds P1 and P4 alone. Had a rejected code reached the dialogue's answers, the
    // reading would have ended there and P4 would be absent from the files.
    TempDir batch;
    ASSERT_EQ(
        run_batch(batch,
                  "G\nP1\n433000.00000\n111500.00000\n\nP4\n424536.00000\n123000.00000\n\nEXIT\n\n")
            .status,
        0);
    for (const char* name : OUTPUT_FILES)
        EXPECT_EQ(slurp(dir.work / "d" / name), batch.file(name)) << name;

    // Without --classic the same code is an ordinary point.
    const Outcome plain =
        run_args(dir, {"convert", "--from", "wgs84", "--to", "gb-west", "points.csv"});
    EXPECT_EQ(plain.status, 0) << plain.err;
}

TEST(Classic, FailuresLeaveTheFolderAsItWas) {
    TempDir dir;
    spit(dir.work / "points.csv", "P1,43.5,11.25\nP2,43.5,east\n");
    // --strict stops: no files, and the folder this run created is gone.
    Outcome r =
        run_args(dir, {"convert", "--from", "wgs84", "--strict", "points.csv", "--classic", "d"});
    // The second row has a word for its longitude, so the run stops after one point has already
    // been converted.
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir.work / "d"));
    // An old GRIV.TXT that cannot be replaced (a folder holding a file): status
    // 2 and none of the four files is replaced.
    fs::create_directories(dir.work / "e" / "GRIV.TXT");
    // With a file inside, the folder GRIV.TXT cannot be removed as an empty one or give way to a
    // plain file.
    spit(dir.work / "e" / "GRIV.TXT" / "keep", "k");
    spit(dir.work / "e" / "GRIV.CSV", "old");
    r = run_args(dir, {"convert", "--from", "wgs84", "points.csv", "--classic", "e"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("GRIV.TXT"), std::string::npos) << r.err;
    EXPECT_EQ(names_in(dir.work / "e"), (std::vector<std::string>{"GRIV.CSV", "GRIV.TXT"}));
    // GRIV.CSV could have been replaced without trouble, so its old text shows that one file's
    // failure holds back the others too.
    EXPECT_EQ(slurp(dir.work / "e" / "GRIV.CSV"), "old");
}

}  // namespace
}  // namespace griv_e2e
