// Reading answer lines from files and pipes, and the field readers built on
// them with their echo into the log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/options_help.hpp"
#include "app/run_state.hpp"
#include "input/point_input.hpp"
#include "test_files.hpp"

namespace griv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

using griv_test::slurp;
using griv_test::TempDir;

// The temporary stream is destroyed at the end of its statement, so the content is flushed and the
// file closed before it is opened again for reading. The descriptor returned belongs to the
// caller, who must close it.
int file_with(const fs::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
    return ::open(p.c_str(), O_RDONLY);
}

// Every line READ_LINE gives for the content, read from a file.
std::vector<std::string> lines_of(const std::string& content, std::size_t width) {
    // The directory outlives every read below, and each call gets its own, so no content is left
    // over from an earlier call.
    TempDir dir;
    auto src = std::make_unique<AnswerSource>();
    src->fd = file_with(dir.path / "in", content);
    // With `keyboard` false a failed read throws FileError instead of passing for the end of the
    // answers, so a broken read cannot simply shorten the list returned.
    src->keyboard = false;
    std::vector<std::string> lines;
    std::string line;
    while (READ_LINE(*src, width, line)) lines.push_back(line);
    EXPECT_FALSE(READ_LINE(*src, width, line)) << "the end stays the end";
    ::close(src->fd);
    return lines;
}

using Lines = std::vector<std::string>;

// The rule pinned down here: a line feed ends a line, and a single CR directly before it, or
// directly before the end of the input, is dropped. Text after the last line feed is still a line,
// but nothing at all after it is not.
TEST(ReadLine, LineEnds) {
    EXPECT_EQ(lines_of("", 64), Lines{}) << "empty file";
    // An empty line is a successful read of an empty string, which callers must be able to tell
    // from the end of the input in the case above.
    EXPECT_EQ(lines_of("\n", 64), Lines{""});
    // The parentheses keep the preprocessor from splitting the braced list at its comma into two
    // macro arguments.
    EXPECT_EQ(lines_of("A\nB\n", 64), (Lines{"A", "B"}));
    EXPECT_EQ(lines_of("A\r\nB\r\n", 64), (Lines{"A", "B"})) << "CRLF";
    EXPECT_EQ(lines_of("A\nlast", 64), (Lines{"A", "last"})) << "no final line feed";
    EXPECT_EQ(lines_of("A\nlast\r", 64), (Lines{"A", "last"})) << "no final line feed, CR";
    EXPECT_EQ(lines_of("\r\n\r\n", 64), (Lines{"", ""})) << "CR alone is an empty line";
    EXPECT_EQ(lines_of("A\r\r\n", 64), (Lines{"A\r"})) << "only one CR is removed";
    EXPECT_EQ(lines_of("A\rB\n", 64), (Lines{"A\rB"})) << "inner CR stays";
}

// Characters past the width are read and dropped up to the line feed, so the next call starts on
// the next line: with width 1, "ABCDEF" gives "A" and then "G", not "B".
TEST(ReadLine, FieldWidth) {
    EXPECT_EQ(lines_of("ABCDEF\nG\n", 1), (Lines{"A", "G"}));
    EXPECT_EQ(lines_of("AB\r\n", 2), (Lines{"AB"})) << "CR just past the field";
    EXPECT_EQ(lines_of("A\r\n", 1), (Lines{"A"}));
    // Here the CR lies inside the one-character field and must still be taken off rather than
    // returned as the answer.
    EXPECT_EQ(lines_of("\r\n", 1), (Lines{""}));
    EXPECT_EQ(lines_of("ABC\r\n", 2), (Lines{"AB"}));
    EXPECT_EQ(lines_of("AB\r", 1), (Lines{"A"}));
    // A width of 0 still consumes one line and succeeds; if it consumed nothing, the loop in
    // `lines_of` would not end.
    EXPECT_EQ(lines_of("A\n", 0), (Lines{""}));
}

TEST(ReadLine, BinaryBytesPassThrough) {
    // The `s` suffix keeps the length of the literal. Built from a plain `const char*`, the
    // content would stop at its first zero byte and be empty.
    EXPECT_EQ(lines_of("\0A\n\0\n"s, 64), (Lines{"\0A"s, "\0"s}));
    // The byte 0xff is -1 where char is signed, so it shows that such a byte is not mistaken for
    // an end marker.
    EXPECT_EQ(lines_of("\xff\xfe\x01\n", 64), (Lines{"\xff\xfe\x01"}));
}

TEST(ReadLine, LinesAcrossBufferBoundaries) {
    // Lines of varied lengths so that line feeds and carriage returns fall on
    // every side of the read buffer's edge.
    std::string content;
    Lines expected;
    // As 7 and 97 have no common factor, the lengths run through all values from 0 to 96 before
    // repeating. For i = 3 the line is 21 times 'd' with CRLF, and 16 of them are expected; for i
    // = 14 it is a single 'o' with a bare line feed. The whole comes to about 148,000 bytes.
    for (int i = 0; i < 3000; ++i) {
        std::string line(static_cast<std::size_t>(i * 7 % 97), static_cast<char>('a' + i % 26));
        content += line + (i % 3 == 0 ? "\r\n" : "\n");
        expected.push_back(line.substr(0, 16));
    }
    EXPECT_EQ(lines_of(content, 16), expected);
}

// The writer needs its own thread: a pipe holds only a small part of this line, so writing it all
// before reading would block for good.
TEST(ReadLine, HugeLineFromPipeKeepsOnlyTheField) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::size_t huge = std::size_t{300} << 20;  // 300 MB through the pipe
    std::thread writer([&] {
        std::string chunk(1 << 20, 'x');
        // Only the first chunk begins with 'H', so the field compared below must come from the
        // very start of the line, not from a later refill of the buffer.
        chunk[0] = 'H';
        for (std::size_t sent = 0; sent < huge; sent += chunk.size()) {
            // A blocking write to a pipe returns the full count unless something went wrong, so
            // any other result ends the loop.
            if (::write(fds[1], chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                break;
            chunk[0] = 'x';
        }
        // The CR arrives some 300 MB after the field ended, and "next" shows that the skipping
        // stops exactly at the line feed.
        const std::string tail = "\r\nnext\n";
        [[maybe_unused]] auto n = ::write(fds[1], tail.data(), tail.size());
        ::close(fds[1]);
    });
    auto src = std::make_unique<AnswerSource>();
    src->fd = fds[0];
    std::string line;
    ASSERT_TRUE(READ_LINE(*src, 64, line));
    EXPECT_EQ(line, "H" + std::string(63, 'x'));
    // The capacity, unlike the length, would reveal that the long line had been gathered first and
    // cut afterwards.
    EXPECT_LE(line.capacity(), 1024u) << "the rest of the line was not kept";
    ASSERT_TRUE(READ_LINE(*src, 64, line));
    EXPECT_EQ(line, "next");
    // The end is seen only once the writer has closed its side of the pipe, so this read may wait
    // for that.
    EXPECT_FALSE(READ_LINE(*src, 64, line));
    // Joining must come after the reads, since the writer cannot finish until the pipe has been
    // emptied.
    writer.join();
    ::close(fds[0]);
}

TEST(ReadLine, UnreadableInputFileIsAFileError) {
    TempDir dir;
    auto src = std::make_unique<AnswerSource>();
    src->name = "GRIV.INP";
    src->keyboard = false;
    src->fd = ::open(dir.path.c_str(), O_RDONLY);  // a directory opens but cannot be read
    std::string line;
    // The exception is caught by hand because its text matters too: the name set in the source,
    // then the system's reason.
    try {
        READ_LINE(*src, 1, line);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "GRIV.INP: Is a directory");
    }
    // At the keyboard the same failure is the end of the answers.
    src->keyboard = true;
    // With `eof` cleared the source has to try the read again, so the false below comes from the
    // failing descriptor and not from an end remembered earlier.
    src->eof = false;
    EXPECT_FALSE(READ_LINE(*src, 1, line));
    ::close(src->fd);
}

TEST(OutFile, ErrorsNameTheFileAndTheReason) {
    TempDir dir;
    OutFile f{(dir.path / "sub").string(), -1, {}};
    // A directory standing at the file's own name makes the creation fail, whatever rights the
    // user running the test has.
    fs::create_directory(f.name);
    try {
        OUT_CREATE(f);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), f.name + ": Is a directory");
    }
    // On Linux /dev/full can be opened for writing, but each write to it fails for lack of space.
    OutFile full{"standard output", ::open("/dev/full", O_WRONLY), {}};
    // This call stands outside the try block: a short text is only buffered, and the error must
    // surface at the flush.
    OUT_PUT(full, "text");
    try {
        OUT_FLUSH(full);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "standard output: No space left on device");
    }
    ::close(full.fd);
}

// A run state reading the given answers from a file, with console and log in
// files of the same temporary directory.
struct Session {
    // Declared first and so destroyed last: the directory exists before the constructor opens
    // files in it and goes only after the destructor has closed them.
    TempDir dir;
    std::unique_ptr<RunState> rs = std::make_unique<RunState>();
    // `console` only sets the switch CONSOLE_ON. The console file is opened either way, so a test
    // can check that a silent run wrote nothing to it.
    explicit Session(const std::string& answers, bool console = true) {
        rs->ANSWERS.fd = file_with(dir.path / "answers", answers);
        rs->ANSWERS.keyboard = false;
        rs->CONSOLE.fd = ::open((dir.path / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // The name has to be set before OUT_CREATE, which receives nothing but the file record.
        rs->LOG_FILE.name = (dir.path / "GRIV.LOG").string();
        OUT_CREATE(rs->LOG_FILE);
        rs->CONSOLE_ON = console;
    }
    ~Session() {
        ::close(rs->ANSWERS.fd);
        ::close(rs->CONSOLE.fd);
        ::close(rs->LOG_FILE.fd);
    }
    // Output is buffered, so it must be flushed before the file is read back. The result is
    // everything written since the session began, not just the part since the last call.
    std::string console() {
        OUT_FLUSH(rs->CONSOLE);
        return slurp(dir.path / "console");
    }
    std::string log() {
        OUT_FLUSH(rs->LOG_FILE);
        return slurp(dir.path / "GRIV.LOG");
    }
};

// An answer is cut or padded to one character: the empty line becomes a space, "Zeta" becomes 'Z',
// and " n" gives its leading space, as blanks are not skipped. The log gets the character used,
// not the line typed.
TEST(ReadAnswer, OneCharacterFields) {
    Session s("a\n\nZeta\n n\r\n");
    std::string seen;
    while (READ_CHAR(*s.rs)) seen += s.rs->MENU_CHOICE;
    EXPECT_EQ(seen, "a Z ");
    EXPECT_EQ(s.log(), "a\n \nZ\n \n");
}

// The field always comes back 64 characters long: "P.1" gains 61 spaces, and of 70 times 'c' six
// are lost. The echo keeps the trailing spaces, and the read at the end of the input adds no line
// to the log.
TEST(ReadAnswer, TextFieldIsPaddedAndEchoedWhole) {
    Session s("P.1\n\n" + std::string(70, 'c') + "\n");
    std::string code;
    ASSERT_TRUE(READ_TEXT(*s.rs, 64, code));
    EXPECT_EQ(code, "P.1" + std::string(61, ' '));
    ASSERT_TRUE(READ_TEXT(*s.rs, 64, code));
    EXPECT_EQ(code, std::string(64, ' '));
    ASSERT_TRUE(READ_TEXT(*s.rs, 64, code));
    EXPECT_EQ(code, std::string(64, 'c'));
    EXPECT_FALSE(READ_TEXT(*s.rs, 64, code));
    EXPECT_EQ(s.log(), "P.1" + std::string(61, ' ') + "\n" + std::string(64, ' ') + "\n" +
                           std::string(64, 'c') + "\n");
}

// A readable number is echoed right-aligned in 16 columns with five decimals, an unreadable one as
// typed without its trailing spaces. A decimal comma counts as a point.
TEST(ReadAnswer, NumberFieldEchoes) {
    Session s("440000.\n45,5\n1.2.3   \n\t x \t  \n12345678901234567890.\n");
    // A start value that no answer contains shows that an unreadable field really sets the
    // variable to 0.
    double v = 42;
    EXPECT_EQ(READ_NUMBER(*s.rs, v), Answer::Ok);
    EXPECT_EQ(v, 440000.0);
    EXPECT_EQ(READ_NUMBER(*s.rs, v), Answer::Ok);
    EXPECT_EQ(v, 45.5);
    EXPECT_EQ(READ_NUMBER(*s.rs, v), Answer::Unreadable);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(READ_NUMBER(*s.rs, v), Answer::Unreadable) << "tabs are kept in the echo";
    EXPECT_EQ(READ_NUMBER(*s.rs, v), Answer::Ok) << "only the first 16 characters count";
    // The first 16 characters are 1234567890123456, without a point, so the last five digits are
    // taken as decimals. With five decimals the value would need 17 columns, one too many, so the
    // echo changes to exponent form.
    EXPECT_EQ(v, 12345678901.23456);
    EXPECT_EQ(READ_NUMBER(*s.rs, v), Answer::End);
    EXPECT_EQ(s.log(),
              "    440000.00000\n"
              "        45.50000\n"
              "1.2.3\n"
              "\t x \t\n"
              "1.2345678901E+10\n");
}

// IS_EXIT is given the whole padded field. The word must start in the first column, be all
// capitals or all small letters, and be followed by spaces only; a tab does not count as padding.
TEST(PointInput, ExitWord) {
    const std::string pad(60, ' ');
    EXPECT_TRUE(IS_EXIT("EXIT" + pad));
    EXPECT_TRUE(IS_EXIT("exit" + pad));
    EXPECT_FALSE(IS_EXIT("Exit" + pad));
    EXPECT_FALSE(IS_EXIT(" EXIT" + std::string(59, ' ')));
    EXPECT_FALSE(IS_EXIT("EXITS" + std::string(59, ' ')));
    EXPECT_FALSE(IS_EXIT("EXIT\t" + std::string(59, ' ')));
    EXPECT_FALSE(IS_EXIT(std::string(64, ' ')));
}

// At the end of the input GCODE returns false and also fills in the padded exit word, so a caller
// that looks only at the code leaves as well. The prompt appears twice because it is written
// before the read that finds the end.
TEST(PointInput, CodePromptAndEnd) {
    Session s("P.1\n");
    std::string code;
    ASSERT_TRUE(GCODE(*s.rs, code));
    EXPECT_EQ(code, "P.1" + std::string(61, ' '));
    EXPECT_FALSE(GCODE(*s.rs, code));
    EXPECT_EQ(code, "EXIT" + std::string(60, ' '));
    EXPECT_TRUE(IS_EXIT(code));
    const std::string prompt =
        "\n\n Inserire codice identificativo punto (max 64 car o <RET>  per nessun codice)\n"
        " o digitare EXIT per tornare al menu' -------> ";
    EXPECT_EQ(s.console(), prompt + prompt);
    EXPECT_EQ(s.log(), "P.1" + std::string(61, ' ') + "\n") << "nothing echoed at the end";
}

struct CoordCase {
    char letter;
    // A leading 'x' or 'y' stands for the first heading line shared by a group of letters;
    // `heading_of` puts it in.
    const char* heading;  // both heading lines
    const char* prompts;  // the three prompts in the order of asking
    // True when the first answer goes to the first coordinate, false when the two are swapped.
    bool first_is_coord1;
};

// The three literals join into one string of three prompts, 51 characters each, a width on which
// the test of an unreadable coordinate relies.
constexpr const char* GEO =
    " Latitudine GGPPSS.SSS --------------------------> "
    " Longitudine +/-GGPPSS.SSS ----------------------> "
    " Quota s.l.m. (ellissoidica se WGS84) o <RET> ---> ";
// East is asked before north, though north is the first coordinate returned; the cadastral prompts
// below likewise ask Y before X.
constexpr const char* PLANE =
    " Coord.EST  EEEEEEE.EEE -------------------------> "
    " Coord.NORD NNNNNNN.NNN -------------------------> "
    " Quota s.l.m. (ellissoidica se WGS84) o <RET> ---> ";
constexpr const char* CAD =
    " Catastale Y (Ovest-Est) +/-YYYYYY.YYY ----------> "
    " Catastale X (Sud-Nord)  +/-XXXXXX.XXX ----------> "
    " Quota s.l.m. (ellissoidica se WGS84) o <RET> ---> ";
constexpr const char* RM = " Datum ROMA 1940 - ell.Hayford / Roma M.Mario\n";
constexpr const char* BES = " Sistemi catastali sull'ellissoide di Bessel\n";

// Capital and small letters are mixed to show that either is accepted. The first row must stay the
// one for 'A', as another test takes its heading by index.
const CoordCase COORD_CASES[] = {
    {'A', "x Coordinate geografiche\n", GEO, true},
    {'b', "x Coordinate piane Gauss-Boaga fuso OVEST\n", PLANE, false},
    {'C', "x Coordinate piane Gauss-Boaga fuso EST\n", PLANE, false},
    {'d', " Datum ED50 - ell.Hayford / Potsdam\n Coordinate geografiche\n", GEO, true},
    {'E', " Datum ED50 - ell.Hayford / Potsdam\n Coordinate piane UTM fuso 32\n", PLANE, false},
    {'F', " Datum ED50 - ell.Hayford / Potsdam\n Coordinate piane UTM fuso 33\n", PLANE, false},
    {'G', " Datum WGS84 - ell.WGS84\n Coordinate geografiche\n", GEO, true},
    {'h', " Datum WGS84 - ell.WGS84\n Coordinate piane UTM fuso 32\n", PLANE, false},
    {'I', " Datum WGS84 - ell.WGS84\n Coordinate piane UTM fuso 33\n", PLANE, false},
    {'L', "y Coordinate geografiche\n", GEO, true},
    {'s', "y Coordinate geografiche\n", GEO, true},
    {'V', "y Coordinate geografiche\n", GEO, true},
    {'M', "y Coordinate catastali Siena - Torre del Mangia\n", CAD, false},
    {'N', "y Coordinate catastali Elba - Monte Orello\n", CAD, false},
    {'o', "y Coordinate catastali Montecristo - Monte Fortezza\n", CAD, false},
    {'P', "y Coordinate catastali Gorgona - Semaforo\n", CAD, false},
    {'Q', "y Coordinate catastali Genova - Forte Diamante\n", CAD, false},
    {'R', "y Coordinate catastali Capraia - Torre della Fortezza\n", CAD, false},
    {'T', "y Coordinate catastali L'Aquila - Monte Ocre\n", CAD, false},
    {'u', "y Coordinate catastali Roma - Monte Mario\n", CAD, false},
    {'W', "y Coordinate catastali Isernia - Valle Palombo\n", CAD, false},
};

// At most one replacement happens: the text put in for 'x' begins with a space, so the second test
// cannot match it. Headings that already begin with a space pass unchanged.
std::string heading_of(const CoordCase& c) {
    std::string h = c.heading;
    if (h[0] == 'x') h.replace(0, 1, RM);
    if (h[0] == 'y') h.replace(0, 1, BES);
    return "\n" + h;
}

// For 'C' the answer 111 is the east value and lands in `c2`, while 222 lands in `c1`; for 'A' it
// is the other way round. The log keeps the order of typing in both cases, and the empty height
// counts as 0.
TEST(PointInput, CoordinatesByLetter) {
    for (const CoordCase& c : COORD_CASES) {
        Session s("111.\n222.\n\n");
        double c1 = 42, c2 = 42, q = 42;
        ASSERT_EQ(GCOOR(*s.rs, c.letter, c1, c2, q), CoordRead::Ok) << c.letter;
        EXPECT_EQ(c1, c.first_is_coord1 ? 111.0 : 222.0) << c.letter;
        EXPECT_EQ(c2, c.first_is_coord1 ? 222.0 : 111.0) << c.letter;
        EXPECT_EQ(q, 0.0) << c.letter;
        EXPECT_EQ(s.console(), heading_of(c) + c.prompts) << c.letter;
        EXPECT_EQ(s.log(), "       111.00000\n       222.00000\n         0.00000\n") << c.letter;
    }
}

// The first coordinate was read correctly and echoed, yet all three results are zeroed, so no
// half-read point reaches the caller.
TEST(PointInput, UnreadableCoordinateSkipsTheRest) {
    Session s("423015.5\nabc  \nnext\n");
    double c1 = 42, c2 = 42, q = 42;
    EXPECT_EQ(GCOOR(*s.rs, 'A', c1, c2, q), CoordRead::Unreadable);
    EXPECT_EQ(c1, 0.0);
    EXPECT_EQ(c2, 0.0);
    EXPECT_EQ(q, 0.0);
    // Two prompts of 51 characters, and not the third: the reading stops at the bad answer.
    EXPECT_EQ(s.console(), heading_of(COORD_CASES[0]) + std::string(GEO).substr(0, 2 * 51));
    EXPECT_EQ(s.log(), "    423015.50000\nabc\n");
    std::string line;
    ASSERT_TRUE(READ_RAW(*s.rs, 64, line));
    EXPECT_EQ(line, "next") << "the height prompt was skipped";
}

// Input ending at the height is not the same as an empty height, which would be accepted as 0.
// Both coordinates already read are given up, but their echo stays in the log.
TEST(PointInput, EndOfInputAmidCoordinates) {
    Session s("423015.5\n123045.25\n");
    double c1 = 42, c2 = 42, q = 42;
    EXPECT_EQ(GCOOR(*s.rs, 'A', c1, c2, q), CoordRead::End);
    EXPECT_EQ(c1, 0.0);
    EXPECT_EQ(c2, 0.0);
    EXPECT_EQ(q, 0.0);
    EXPECT_EQ(s.log(), "    423015.50000\n    123045.25000\n");
}

// The log does not depend on the console switch, so a silent run still records its answers.
TEST(PointInput, SilentConsoleStillEchoes) {
    Session s("P\n1.\n2.\n3.\n", false);
    std::string code;
    double c1, c2, q;
    ASSERT_TRUE(GCODE(*s.rs, code));
    ASSERT_EQ(GCOOR(*s.rs, 'M', c1, c2, q), CoordRead::Ok);
    EXPECT_EQ(s.console(), "");
    EXPECT_EQ(s.log(), "P" + std::string(63, ' ') +
                           "\n         1.00000\n         2.00000\n         3.00000\n");
}

// A letter without a row in the table throws instead of returning Unreadable, so it cannot be
// handled like a typing error.
TEST(PointInput, SelectorOutsideTheTableStopsTheRun) {
    for (char letter : {'J', 'K', 'X', 'Z', ' ', '1'}) {
        Session s("1.\n");
        double c1, c2, q;
        EXPECT_THROW(GCOOR(*s.rs, letter, c1, c2, q), RunAbort) << letter;
    }
}

// The options branch: which selections an answer sequence leaves on.
TEST(OptionsHelp, Selections) {
    // The S opens the questions, the N answers the first one, and the empty lines leave the other
    // selections on.
    Session s("S\nN\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    s.rs->PRINT["cat-ocre"] = false;  // never asked: always back on
    ASSERT_TRUE(OPTIONS_HELP(*s.rs));
    EXPECT_FALSE(s.rs->PRINT["roma40-mm"]);
    EXPECT_TRUE(s.rs->PRINT["gb-west"]);
    EXPECT_TRUE(s.rs->PRINT["cat-capraia"]);
    EXPECT_TRUE(s.rs->PRINT["cat-ocre"]);

    // The first N, fifteen times "n" and the final "no" make 17 refusals; "no" counts by its first
    // letter.
    std::string answers = "s\nN\n";
    for (int i = 0; i < 15; ++i) answers += "n\n";
    Session all(answers + "no\nrest\n");
    ASSERT_TRUE(OPTIONS_HELP(*all.rs));
    const PrintSelection& p = all.rs->PRINT;
    for (bool asked : {p["roma40-mm"], p["gb-west"], p["gb-east"], p["ed50"], p["utm32-ed50"],
                       p["utm33-ed50"], p["mgrs-ed50"], p["wgs84"], p["utm32-wgs84"],
                       p["utm33-wgs84"], p["bessel-genova"], p["cat-siena"], p["cat-elba"],
                       p["cat-montecristo"], p["cat-gorgona"], p["cat-genova"], p["cat-capraia"]})
        EXPECT_FALSE(asked);
    for (bool never :
         {p["bessel-roma"], p["cat-ocre"], p["cat-roma"], p["bessel-castanea"], p["cat-v-palombo"]})
        EXPECT_TRUE(never);
    // "rest" is a marker: one question more would have swallowed it, one fewer would have left
    // "no" to be read here.
    std::string line;
    ASSERT_TRUE(READ_RAW(*all.rs, 1, line));
    EXPECT_EQ(line, "r") << "exactly 17 questions were asked";
}

// Each question and the one switch it governs, in the order asked; the
// never-asked five after them.
const struct {
    // Null for the selections that are never asked about. The asked ones come first, so the index
    // of a row is also the number of its question, counted from 0.
    const char* question;
    std::string_view selection;
} QUESTION_SWITCHES[] = {
    {" Vuoi le coordinate geografiche Roma 1940 ? <S>/<N> ", "roma40-mm"},
    {" Vuoi le coordinate Gauss-Boaga fuso Ovest? <S>/<N> ", "gb-west"},
    {" Vuoi le coordinate Gauss-Boaga fuso   Est? <S>/<N> ", "gb-east"},
    {" Vuoi le coordinate geografiche ED50 ?      <S>/<N> ", "ed50"},
    {" Vuoi le coordinate UTM-ED50 fuso 32 ?      <S>/<N> ", "utm32-ed50"},
    {" Vuoi le coordinate UTM-ED50 fuso 33 ?      <S>/<N> ", "utm33-ed50"},
    {" Vuoi la coord.UTM-ED50 Mil.Grid Ref.System <S>/<N> ", "mgrs-ed50"},
    {" Vuoi le coordinate geografiche WGS84 ?     <S>/<N> ", "wgs84"},
    {" Vuoi le coordinate UTM-WGS84 fuso 32 ?     <S>/<N> ", "utm32-wgs84"},
    {" Vuoi le coordinate UTM-WGS84 fuso 33 ?     <S>/<N> ", "utm33-wgs84"},
    {" Vuoi le geografiche BESSEL or.GENOVA ?     <S>/<N> ", "bessel-genova"},
    {" Vuoi le catastali SIENA TORRE DEL MANGIA ? <S>/<N> ", "cat-siena"},
    {" Vuoi le catastali ELBA M.ORELLO ?          <S>/<N> ", "cat-elba"},
    {" Vuoi le catastali MONTECRISTO ?            <S>/<N> ", "cat-montecristo"},
    {" Vuoi le catastali GORGONA SEMAFORO ?       <S>/<N> ", "cat-gorgona"},
    {" Vuoi le catastali FORTE DIAMANTE ?         <S>/<N> ", "cat-genova"},
    {" Vuoi le catastali CAPRAIA ?                <S>/<N> ", "cat-capraia"},
    {nullptr, "bessel-roma"},
    {nullptr, "cat-ocre"},
    {nullptr, "cat-roma"},
    {nullptr, "bessel-castanea"},
    {nullptr, "cat-v-palombo"},
};

// N to exactly one question (RETURN, S or anything else to the others) turns
// off exactly its switch; the question is on the console just before the
// answer that decides it.
TEST(OptionsHelp, EachQuestionTurnsOffExactlyItsSwitch) {
    const char* others[] = {"\n", "S\n", "s\n", "x\n"};
    for (int i = 0; i < 17; ++i) {
        std::string answers = "S\n";
        // For i = 1 the answers after the opening S are RETURN, "n", "s", "x", RETURN and so on.
        // The refusal alternates between N and n with the parity of i, and the others run through
        // the four forms that must leave a switch on.
        for (int q = 0; q < 17; ++q) answers += q == i ? (i % 2 ? "n\n" : "N\n") : others[q % 4];
        Session s(answers);
        ASSERT_TRUE(OPTIONS_HELP(*s.rs)) << i;
        // All 22 rows are checked, so a refusal that reached a neighbouring switch or a
        // never-asked one would show.
        for (const auto& row : QUESTION_SWITCHES)
            EXPECT_EQ(s.rs->PRINT[row.selection], row.selection != QUESTION_SWITCHES[i].selection)
                << "N to: " << QUESTION_SWITCHES[i].question
                << "; switch of: " << (row.question ? row.question : "a never-asked system");
        const std::string console = s.console();
        std::size_t at = 0;
        for (int q = 0; q < 17; ++q) {
            // Each search starts at the previous match, so a question printed out of order is not
            // found.
            at = console.find(QUESTION_SWITCHES[q].question, at);
            ASSERT_NE(at, std::string::npos) << "question " << q + 1;
        }
    }
}

// Only S or H in the first column leads further. Had one of these answers opened the questions,
// the input would have run out and the call returned false; the switch set to false also shows
// that nothing was reset.
TEST(OptionsHelp, OtherAnswersChangeNothing) {
    for (const char* answers : {"x\n", "\n", " S\n", "q\n"}) {
        Session s(answers);
        s.rs->PRINT["ed50"] = false;
        ASSERT_TRUE(OPTIONS_HELP(*s.rs)) << answers;
        EXPECT_FALSE(s.rs->PRINT["ed50"]) << answers;
    }
}

// False means the answers ran out, at the first prompt, among the questions or in the help. The
// last case gives the help four answers, one short of what it reads.
TEST(OptionsHelp, EndOfInputInTheDialogue) {
    for (const char* answers : {"", "S\n", "S\nN\nN\n", "H\n", "h\n\n\n\n\n"}) {
        Session s(answers);
        EXPECT_FALSE(OPTIONS_HELP(*s.rs)) << answers;
    }
    Session s("S\nN\nN\n");
    OPTIONS_HELP(*s.rs);
    // The second N answers the Gauss-Boaga west question; the end arrives at the third question
    // and does not undo it.
    EXPECT_FALSE(s.rs->PRINT["gb-west"]) << "changes made before the end stay";
    EXPECT_EQ(s.log(), "S\nN\nN\n");
}

// After the H any five answers turn the pages, whatever they say: neither N nor q leaves early.
// Each is echoed, which makes six lines in the log.
TEST(OptionsHelp, HelpReadsFiveAnswers) {
    Session s("H\n\nx\nN\n\nq\nrest\n");
    ASSERT_TRUE(OPTIONS_HELP(*s.rs));
    EXPECT_EQ(s.log(), "H\n \nx\nN\n \nq\n");
    const std::string console = s.console();
    EXPECT_EQ(console.substr(0, 52), "\nSeleziona: <S> per modificare le opzioni di stampa\n");
    // The output must end with the prompt itself, so nothing is printed after the fifth answer.
    EXPECT_EQ(console.substr(console.size() - 57),
              " -------------------------------------------->  <RETURN> ");
}

}  // namespace
}  // namespace griv
