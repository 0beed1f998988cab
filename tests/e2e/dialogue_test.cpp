// The program run as a whole: log replay, the ends of a run, awkward input
// files and output files that cannot be written.
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

// Read once, while the program's static objects are set up. It is the GRIV.CSV of a run that adds
// no row, so the tests below compare with it wherever a point must have been dropped or never
// entered.
const std::string CSV_ONLY_HEADER = slurp(EXAMPLES / "empty-run/expected/batch/GRIV.CSV");
// The entire standard output of a batch run. It is compared for equality, so a menu or prompt that
// slipped into batch mode would fail the tests.
const std::string BATCH_CONSOLE = CREDITS + NOTICE + FAREWELL;

// A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Option changes, both help visits, numbers typed in every accepted form, an
// unreadable coordinate, cadastral input and an empty code.
const std::string SESSION = "Z\nS\nN\n\n n\nN\ny\nNO\n" + repeat("n\n", 3) + repeat("\n", 8) +
                            "z\nh\n\nx\nN\n\nq\n"
                            "A\nP1\n423015.5\n123045.25\n250.\n"
                            "P2 blanks, comma, exponent\n42 30 15,5\n12E9\n\t7.\n"
                            "P3 unreadable longitude\n423015.5\nabc  \n"
                            "\n423015.5\n123045.25\n\n"
                            "EXIT\n"
                            "M\nC1\n1234.5\n-2345.25\n\nexit\n"
                            "Z\nx\n"
                            "\n";

// The 38 is the place of "abc" in the log of SESSION, where each answer takes one line: Z and S,
// 17 option answers, seven lines for the second Z visit, then A at 27, P1 at 28, P2 at 32, P3 at
// 36 and its latitude at 37. An answer added to SESSION before "abc" moves the number.
const std::string UNREADABLE_WARNING =
    "GRIV.INP:38: \"abc\" is not a number: the point's coordinates are taken as 0\n";

// The log of a run, replayed as GRIV.INP, leads to the same log and the
// same output files; replaying that again changes nothing.
TEST(LogReplay, ReproducesTheRun) {
    TempDir first;
    const Outcome typed = run_keyboard(first, SESSION);
    ASSERT_EQ(typed.status, 0) << typed.err;
    const std::string log = first.file("GRIV.LOG");
    EXPECT_NE(log.find("abc\n"), std::string::npos) << "the unreadable answer is echoed as typed";
    // These are P2's second and third answers. "12E9" has no decimal point, so its last five
    // digits count as decimals: 12E9 / 100000 = 120000. "7." has a point and keeps its value, and
    // the tab before it does no harm.
    EXPECT_NE(log.find("    120000.00000\n         7.00000\n"), std::string::npos) << log;

    // The same log goes in once as GRIV.INP and once as typed answers, each time in a fresh
    // directory, so nothing the first run wrote can pass for the replay's output.
    for (bool batch : {true, false}) {
        TempDir replay;
        const Outcome r = batch ? run_batch(replay, log) : run_keyboard(replay, log);
        EXPECT_EQ(r.status, 0);
        // A batch run also warns about the unreadable answer, naming its line.
        EXPECT_EQ(r.err, batch ? typed.err + UNREADABLE_WARNING : typed.err);
        for (const char* f : OUTPUT_FILES)
            EXPECT_EQ(replay.file(f), first.file(f)) << f << (batch ? " batch" : " keyboard");
        EXPECT_EQ(r.out, batch ? BATCH_CONSOLE : typed.out) << "console";
    }
}

// Blank answers are logged as one blank, and numbers in 16 columns with five decimals. Without a
// decimal point the value is divided by 100000: 440000 gives 4.40000 and -12 gives -0.00012. 1E313
// is too large for a double, yet must come out as 1E+308, so the scaling has to happen before the
// value can overflow. The last blank answers the menu and ends the run.
TEST(LogReplay, TheLogHoldsEveryAnswerInFieldForm) {
    TempDir dir;
    run_keyboard(dir, "Z\nS\n" + repeat("\n", 17) + "A\n\n440000\n-12\n1E313\nEXIT\n\n");
    EXPECT_EQ(dir.file("GRIV.LOG"), "Z\nS\n" + repeat(" \n", 17) + "A\n" + code_echo("") +
                                        "         4.40000\n"
                                        "        -0.00012\n"
                                        "1.000000000E+308\n" +
                                        code_echo("EXIT") + " \n");
}

struct EndCase {
    const char* what;
    // Each answer ends with its line feed, so the input stops between two answers, not inside one.
    std::string answers;
    // What GRIV.LOG must hold in both modes: the answers that were read, in field form, and
    // nothing for the prompt that got no answer.
    std::string log;
};

// Input that runs out in the middle of the dialogue. A point whose
// coordinates are incomplete is dropped: no report, row or entity.
const EndCase ENDS[] = {
    {"empty input", "", ""},
    {"at the Seleziona prompt", "Z\n", "Z\n"},
    {"amid the options", "Z\nS\nN\n\n", "Z\nS\nN\n \n"},
    {"amid the help pages", "Z\nH\n\n\n", "Z\nH\n \n \n"},
    {"after the point code", "A\nP1\n", "A\n" + code_echo("P1")},
    {"after the latitude", "A\nP1\n423015.5\n", "A\n" + code_echo("P1") + "    423015.50000\n"},
    {"after the longitude", "B\nP1\n1650000.\n4700000.\n",
     "B\n" + code_echo("P1") + "   1650000.00000\n   4700000.00000\n"},
    {"at the code prompt", "A\n", "A\n"},
    {"at the reference prompt", "J\nV1\n", "J\n" + code_echo("V1")},
};

// Running out of input is no error: the status is 0, standard error stays empty and the drawing is
// closed as in a run without points.
TEST(EndOfInput, BatchEndsWithClosedFilesAndTheFarewell) {
    for (const EndCase& c : ENDS) {
        TempDir dir;
        const Outcome r = run_batch(dir, c.answers);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.out, BATCH_CONSOLE) << c.what;
        EXPECT_EQ(dir.file("GRIV.LOG"), c.log) << c.what;
        EXPECT_EQ(dir.file("GRIV.TXT"), "") << c.what;
        EXPECT_EQ(dir.file("GRIV.CSV"), CSV_ONLY_HEADER) << c.what;
        EXPECT_EQ(dir.file("GRIV.DXF"), DXF_EMPTY) << c.what;
    }
}

TEST(EndOfInput, KeyboardEndsSilentlyButFinishesTheDrawing) {
    for (const EndCase& c : ENDS) {
        TempDir dir;
        const Outcome r = run_keyboard(dir, c.answers);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.out.find("OKAY"), std::string::npos) << c.what;
        // Whatever was cut short, the run returns to the menu before it ends,
        // except inside the Z dialogue, where the end comes at once.
        if (c.answers.empty() || c.answers[0] != 'Z') {
            // The prompt must be the very last output, so this also proves that nothing is printed
            // once the input has ended. Empty input counts here too: it stops at the first menu.
            EXPECT_TRUE(ends_with(r.out, MENU_PROMPT)) << c.what;
        }
        EXPECT_EQ(dir.file("GRIV.LOG"), c.log) << c.what;
        EXPECT_EQ(dir.file("GRIV.TXT"), "") << c.what;
        EXPECT_EQ(dir.file("GRIV.CSV"), CSV_ONLY_HEADER) << c.what;
        EXPECT_EQ(dir.file("GRIV.DXF"), DXF_EMPTY) << c.what;
    }
}

// The "A" line that follows must stay unread: had the menu opened a case, the log would hold more
// than its first line.
TEST(MenuAnswers, AnythingUnlistedEndsTheRun) {
    for (const char* answer :
         {"\n", "k\n", "K\n", "x\n", "Y\n", "1\n", " A\n", "\tA\n", "?\n", "\r\n"}) {
        TempDir dir;
        const Outcome r = run_keyboard(dir, std::string(answer) + "A\n");
        EXPECT_EQ(r.status, 0) << answer;
        EXPECT_TRUE(ends_with(r.out, MENU_PROMPT + FAREWELL)) << answer;
        // The menu reads one column only. " A" therefore counts as a blank and "\tA" as a tab, not
        // as A, and an empty line, with or without a carriage return, is logged as a blank.
        const char first = answer[0] == '\n' || answer[0] == '\r' ? ' ' : answer[0];
        EXPECT_EQ(dir.file("GRIV.LOG"), std::string(1, first) + "\n") << answer;
    }
}

TEST(MenuAnswers, EveryListedLetterInEitherCaseOpensItsCase) {
    // K, X and Y are left out because they end the run, Z because it opens the options dialogue,
    // which takes other answers. EXIT leaves the case and the blank ends the run. An unlisted
    // letter would end it at once, and the echo of EXIT would be missing from the log.
    for (char letter : std::string("ABCDEFGHIJLMNOPQRSTUVWabcdefghijlmnopqrstuvw")) {
        TempDir dir;
        const Outcome r = run_batch(dir, std::string(1, letter) + "\nEXIT\n\n");
        EXPECT_EQ(r.status, 0) << letter;
        EXPECT_EQ(dir.file("GRIV.LOG"), std::string(1, letter) + "\n" + code_echo("EXIT") + " \n")
            << letter;
    }
}

// Two runs that must leave exactly the same files and console.
void expect_same_run(const std::string& a, const std::string& b, bool batch, const char* what) {
    // Each run has its own directory, so the second cannot overwrite the files it is compared
    // with.
    TempDir da, db;
    const Outcome ra = batch ? run_batch(da, a) : run_keyboard(da, a);
    const Outcome rb = batch ? run_batch(db, b) : run_keyboard(db, b);
    EXPECT_EQ(ra.status, rb.status) << what;
    EXPECT_EQ(ra.out, rb.out) << what;
    EXPECT_EQ(ra.err, rb.err) << what;
    for (const char* f : OUTPUT_FILES) EXPECT_EQ(da.file(f), db.file(f)) << what << " " << f;
}

// Left without a final line feed on purpose; the test below adds it for the other side of the
// comparison.
const std::string ONE_POINT = "A\nP1\n423015.5\n123045.25\n250.\nEXIT";

TEST(AwkwardInput, NoFinalLineFeed) {
    for (bool batch : {true, false}) {
        expect_same_run(ONE_POINT, ONE_POINT + "\n", batch, "EXIT without line feed");
        // Here the unfinished line is the height. It must count as an answer, not as the end of
        // the input, or the two runs would differ.
        expect_same_run("A\nP1\n423015.5\n123045.25\n250.", "A\nP1\n423015.5\n123045.25\n250.\n",
                        batch, "height without line feed");
    }
}

TEST(AwkwardInput, CrlfLineEnds) {
    // SESSION has many blank answers. With CRLF they become a lone carriage return, which must
    // still read as blank.
    for (bool batch : {true, false})
        expect_same_run(to_crlf(SESSION), SESSION, batch, "CRLF session");
}

TEST(AwkwardInput, VeryLongLinesCountOnlyTheirField) {
    const std::string mb(8 << 20, 'x');
    const std::string blanks(8 << 20, ' ');
    // Three lines are stretched by 8 MiB each, one for each kind of field: menu letter, point code
    // and number.
    const std::string longer = "Z" + mb + "\nS\n" + repeat("\n", 17) + "A\nP1" + mb + "\n423015.5" +
                               blanks + "\n123045.25\n250.\nEXIT\n\n";
    // The same answers cut to their fields: "P1" plus 62 characters fills a code of 64, and
    // "423015.5" plus 8 blanks fills a number of 16. The menu answer shrinks to its one letter.
    const std::string cut = "Z\nS\n" + repeat("\n", 17) + "A\nP1" + mb.substr(0, 62) +
                            "\n423015.5" + blanks.substr(0, 8) + "\n123045.25\n250.\nEXIT\n\n";
    for (bool batch : {true, false}) expect_same_run(longer, cut, batch, "long lines");
}

TEST(AwkwardInput, EmptyInputFile) {
    TempDir dir;
    const Outcome r = run_batch(dir, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BATCH_CONSOLE);
    EXPECT_EQ(dir.file("GRIV.LOG"), "");
    EXPECT_EQ(dir.file("GRIV.DXF"), DXF_EMPTY);
}

// Random bytes, with line feeds sprinkled in, must neither crash the program
// nor make it report anything but the reference prompt's own message.
TEST(AwkwardInput, BinaryGarbage) {
    // Fixed seeds make the same bytes on every run, so a failure can be repeated from the seed it
    // names.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::string garbage;
        std::uint32_t x = seed * 2654435761u;
        for (int i = 0; i < 20000; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, which is well defined. The low bits of such a
            // generator repeat after short periods, so the byte comes from the top eight bits and
            // the line feed test skips the lowest eight. About one byte in seven becomes a line
            // feed, which keeps the lines short enough to answer many prompts.
            x = x * 1664525u + 1013904223u;
            const char c = static_cast<char>(x >> 24);
            garbage += (x >> 8) % 7 == 0 ? '\n' : c;
        }
        for (bool batch : {true, false}) {
            TempDir dir;
            const Outcome r = batch ? run_batch(dir, garbage) : run_keyboard(dir, garbage);
            const std::string what =
                "seed " + std::to_string(seed) + (batch ? " batch" : " keyboard");
            EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
            std::string err = r.err;
            // 19 is the length of the message with its line feed. Expected messages are removed
            // from the copy one by one, so whatever remains at the end is unexpected.
            for (std::size_t p; (p = err.find("Errore ricerca CFR\n")) != std::string::npos;)
                err.erase(p, 19);
            // A batch run warns about each unreadable number, in printable ASCII only.
            for (std::size_t p; batch && (p = err.find("GRIV.INP:")) != std::string::npos;) {
                const std::size_t end = err.find('\n', p);
                // Must stop the test here: without a line feed, the loop and the erase below would
                // work with npos as the end.
                ASSERT_NE(end, std::string::npos) << what;
                for (std::size_t i = p; i < end; ++i)
                    EXPECT_TRUE(err[i] >= 0x20 && err[i] < 0x7F)
                        << what << ": byte " << int(err[i]);
                err.erase(p, end + 1 - p);
            }
            EXPECT_EQ(err, "") << what;
            // The closing lines show that the run reached its regular end, whatever the bytes led
            // it through.
            EXPECT_TRUE(ends_with(dir.file("GRIV.DXF"), "0\nENDSEC\n0\nEOF\n")) << what;
            if (batch) {
                EXPECT_EQ(r.out, BATCH_CONSOLE) << what;
            }
        }
    }
}

TEST(OutputFiles, AreRewrittenNotAppended) {
    TempDir dir;
    // The old text must vanish even from files that end up empty, such as GRIV.TXT.
    for (const char* f : OUTPUT_FILES) spit(dir.work / f, "old content that must go\n");
    const Outcome r = run_keyboard(dir, "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.file("GRIV.TXT"), "");
    EXPECT_EQ(dir.file("GRIV.CSV"), CSV_ONLY_HEADER);
    EXPECT_EQ(dir.file("GRIV.DXF"), DXF_EMPTY);
    EXPECT_EQ(dir.file("GRIV.LOG"), " \n");
}

struct Blocked {
    const char* directory;  // made a directory so that it cannot be written or read
    std::string message;
    // Shows how far the run came: the notice appears only once the four output files are open.
    std::string console;
    std::vector<std::pair<const char*, std::string>> kept;  // what the other files hold
};

TEST(FileErrors, OneLineOnStandardErrorAndStatusTwo) {
    // The cases follow the order in which the files are opened, so each one expects the files
    // before it to exist. They are still empty while the others are being opened; the CSV header
    // and the first lines of the drawing are there by the time GRIV.INP fails.
    const Blocked cases[] = {
        {"GRIV.TXT", "GRIV.TXT: Is a directory\n", CREDITS, {}},
        {"GRIV.DXF", "GRIV.DXF: Is a directory\n", CREDITS, {{"GRIV.TXT", ""}}},
        {"GRIV.CSV", "GRIV.CSV: Is a directory\n", CREDITS, {{"GRIV.TXT", ""}, {"GRIV.DXF", ""}}},
        {"GRIV.LOG",
         "GRIV.LOG: Is a directory\n",
         CREDITS,
         {{"GRIV.TXT", ""}, {"GRIV.DXF", ""}, {"GRIV.CSV", ""}}},
        {"GRIV.INP",
         "GRIV.INP: Is a directory\n",
         CREDITS + NOTICE,
         {{"GRIV.TXT", ""},
          {"GRIV.DXF", "0\nSECTION\n2\nENTITIES\n"},
          {"GRIV.CSV", CSV_ONLY_HEADER},
          {"GRIV.LOG", ""}}},
    };
    for (const Blocked& c : cases) {
        TempDir dir;
        // A directory in the file's place makes opening fail even for a user whom permission bits
        // would not stop.
        fs::create_directory(dir.work / c.directory);
        const Outcome r = run_keyboard(dir, "A\nP1\n423015.5\n123045.25\n250.\nEXIT\n\n");
        EXPECT_EQ(r.status, 2) << c.directory;
        EXPECT_EQ(r.err, c.message) << c.directory;
        EXPECT_EQ(r.out, c.console) << c.directory;
        for (const auto& [name, content] : c.kept) {
            // Comparing with an empty string need not tell an empty file from a missing one, so
            // its existence is checked first.
            EXPECT_TRUE(fs::is_regular_file(dir.work / name)) << c.directory << " " << name;
            EXPECT_EQ(dir.file(name), content) << c.directory << " " << name;
        }
    }
}

// A full console: the files keep what they already hold.
TEST(FileErrors, ConsoleThatCannotBeWritten) {
    TempDir dir;
    // /dev/full opens normally but refuses each write for lack of space, so the failure comes
    // after the files are open.
    const Outcome r = run_griv(dir, std::string("\n"), "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "standard output: No space left on device\n");
    EXPECT_EQ(dir.file("GRIV.CSV"), CSV_ONLY_HEADER);
    // The drawing has its opening lines but no ENDSEC or EOF, because the run stops without
    // closing it. The log is empty since the menu answer was never recorded.
    EXPECT_EQ(dir.file("GRIV.DXF"), "0\nSECTION\n2\nENTITIES\n");
    EXPECT_EQ(dir.file("GRIV.LOG"), "");
}

}  // namespace
}  // namespace griv_e2e
