// griv convert against what a careless or hostile user can hand it: -o on
// things that are not plain files, rows that break the quoting, first rows
// that are neither data nor a header, numbers whose results are not finite,
// endless input and signals. Nothing it was given is lost without a word,
// and nothing false is reported as success.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

// Runs griv to its end with `args`. `piped` is text for its standard input and `stdout_path` a
// path for its standard output: AFullDeviceSaysWhy passes /dev/full there.
Outcome run_args(const TempDir& dir, std::vector<std::string> args,
                 const std::optional<std::string>& piped = std::nullopt,
                 const char* stdout_path = nullptr) {
    return run_griv(dir, piped, stdout_path, args);
}

// Splits at newlines and drops one CR from each line's end. The newline that ends the text adds no
// empty line, but an empty line inside it counts: "a\r\nb\n" gives {a, b} and "a\n\nb" gives three
// lines.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find('\n', start);
        // A last line without a newline runs to the end of the text; `start` then lands one past
        // the size, which ends the loop.
        if (end == std::string::npos) end = s.size();
        std::string l = s.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
        start = end + 1;
    }
    return out;
}

// Sorted, because a directory is listed in no particular order and the tests compare whole lists.
// Dot files are included, so a temporary file left behind shows up.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}


// A field of /proc/PID/status ("SigCgt", "VmRSS", ...), as text.
std::string status_field(pid_t pid, const std::string& name) {
    const std::string s = slurp("/proc/" + std::to_string(pid) + "/status");
    // The newline in front ties the match to the start of a line, so a name cannot match inside
    // another field. It also means the very first line of the file is never found. The newline and
    // the colon are the 2 added below: for SigCgt the value is looked for from 8 characters on.
    const std::size_t at = s.find("\n" + name + ":");
    if (at == std::string::npos) return {};
    const std::size_t start = s.find_first_not_of(" \t", at + name.size() + 2);
    return s.substr(start, s.find('\n', start) - start);
}

// Whether the process has a handler for `sig` in place.
bool catches(pid_t pid, int sig) {
    const std::string mask = status_field(pid, "SigCgt");
    // The field is missing once the process is gone; that reads as no handler, so a wait on this
    // goes on until its own limit.
    if (mask.empty()) return false;
    // The mask is hexadecimal with signal n at bit n - 1: 4002 has bits 1 and 14 set, which are
    // SIGINT (2) and SIGTERM (15).
    return (std::stoull(mask, nullptr, 16) >> (sig - 1)) & 1u;
}

// Bytes the process has read so far.
unsigned long long bytes_read(pid_t pid) {
    // rchar counts what read calls returned, whatever the source, so bytes from /dev/zero count
    // although no disk is touched.
    const std::string io = slurp("/proc/" + std::to_string(pid) + "/io");
    const std::size_t at = io.find("rchar:");
    return at == std::string::npos ? 0 : std::stoull(io.substr(at + 6));
}


// No header row here, while the table written has one: a full conversion of these two rows gives
// three lines, the number many tests below check.
const std::string TWO_POINTS = "P1,43.5,11.25\nP2,42.76,12.5\n";
const std::vector<std::string> TO_WGS = {"convert", "--from", "wgs84", "--to", "wgs84"};

// Both lists are taken by value, so adding options leaves the shared TO_WGS unchanged for the next
// test.
std::vector<std::string> with(std::vector<std::string> a, std::vector<std::string> more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// ---- -o --------------------------------------------------------------------

TEST(ConvertOutput, AFifoIsWrittenAsAStreamAndStaysAFifo) {
    TempDir dir;
    const fs::path fifo = dir.work / "ff";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing: the program's open never waits, and
    // what it writes (far less than a pipe holds) waits here.
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const Outcome r = run_args(dir, with(TO_WGS, {"-o", "ff"}), TWO_POINTS);
    std::string got;
    char buf[4096];
    // This descriptor is itself open for writing, so the fifo never reports an end of file;
    // O_NONBLOCK makes the read fail once the fifo is empty, and that ends the loop.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(got).size(), 3u) << got;
    EXPECT_TRUE(fs::is_fifo(fifo));
    // Nothing but the fifo is in the folder: the run left no temporary file next to it.
    EXPECT_EQ(files_in(dir.work), std::vector<std::string>{"ff"});
}

TEST(ConvertOutput, LinksStayLinksAndTheirTargetIsReplaced) {
    struct Case {
        const char* what;
        const char* link_to;  // relative to the run folder
        bool target_exists;
    };
    const Case cases[] = {
        {"a link to a file", "real.csv", true},
        {"a link into a folder", "sub/real.csv", true},
        {"a link to a file still missing", "new.csv", false},
        {"a link to a link", "link2", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directory(dir.work / "sub");
        if (c.target_exists) spit(dir.work / "real.csv", "old\n");
        if (c.target_exists) spit(dir.work / "sub/real.csv", "old\n");
        // For the last case this makes a chain, link.csv to link2 to real.csv, so resolving a
        // single link would not reach the file.
        fs::create_symlink("real.csv", dir.work / "link2");
        fs::create_symlink(c.link_to, dir.work / "link.csv");
        const Outcome r = run_args(dir, with(TO_WGS, {"-o", "link.csv"}), TWO_POINTS);
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_TRUE(fs::is_symlink(dir.work / "link.csv")) << c.what;
        // The link's text must be what it was, relative form included, and not a resolved path.
        EXPECT_EQ(fs::read_symlink(dir.work / "link.csv"), c.link_to) << c.what;
        const std::string through = slurp(dir.work / "link.csv");
        EXPECT_EQ(lines_of(through).size(), 3u) << c.what;
        // canonical follows every link and throws if the end of the chain does not exist, so the
        // case of the missing target also shows that new.csv was created where the link points.
        EXPECT_EQ(slurp(fs::canonical(dir.work / "link.csv")), through) << c.what;
    }
}

TEST(ConvertOutput, ALinkToADeviceWritesTheDevice) {
    TempDir dir;
    fs::create_symlink("/dev/null", dir.work / "null.csv");
    const Outcome r = run_args(dir, with(TO_WGS, {"-o", "null.csv"}), TWO_POINTS);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.work / "null.csv"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Only the link is left in the folder. Together with the two checks above, this rules out that
    // the output was written to a new file that took the place of the link or the device.
    EXPECT_EQ(files_in(dir.work), std::vector<std::string>{"null.csv"});
}

TEST(ConvertOutput, DevStdoutOnAPipeIsTheStandardOutput) {
    TempDir dir;
    spit(dir.work / "in.csv", TWO_POINTS);
    // The shell returns the status of the last command of a pipeline, here cat, so a failure of
    // griv itself shows in err.txt and not in the status.
    const std::string cmd = "cd '" + dir.work.string() + "' && '" + GRIV_EXE +
                            "' convert --from wgs84 --to wgs84 in.csv -o /dev/stdout 2>err.txt "
                            "| cat > piped.txt";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(slurp(dir.work / "err.txt"), "griv: 2 rows converted, 0 rejected\n");
    EXPECT_EQ(lines_of(slurp(dir.work / "piped.txt")).size(), 3u);
}

// Every write to /dev/full fails with "No space left on device". The first run reaches it through
// -o, where the message gives the name as typed and not the link's target; the second through
// standard output.
TEST(ConvertOutput, AFullDeviceSaysWhy) {
    TempDir dir;
    fs::create_symlink("/dev/full", dir.work / "full.csv");
    const Outcome r = run_args(dir, with(TO_WGS, {"-o", "full.csv"}), TWO_POINTS);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "griv: cannot write full.csv: No space left on device\n");
    const Outcome s = run_args(dir, TO_WGS, TWO_POINTS, "/dev/full");
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.err, "griv: cannot write standard output: No space left on device\n");
}

TEST(ConvertOutput, TheNewFileKeepsTheOldOnesPermissions) {
    // chmod sets the mode whatever the umask is. A file newly made under the common umask 022
    // could not be 0664, so that mode has to be carried over from the old file.
    for (const unsigned mode : {0600u, 0640u, 0664u, 0700u}) {
        TempDir dir;
        spit(dir.work / "out.csv", "old\n");
        ::chmod((dir.work / "out.csv").c_str(), mode);
        const Outcome r = run_args(dir, with(TO_WGS, {"-o", "out.csv"}), TWO_POINTS);
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st {};
        ASSERT_EQ(::stat((dir.work / "out.csv").c_str(), &st), 0);
        // The mask drops the file type, which st_mode also holds, and keeps the permission bits
        // with setuid, setgid and sticky.
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(lines_of(slurp(dir.work / "out.csv")).size(), 3u);
    }
}

TEST(ConvertOutput, TheNewFileKeepsTheOldOnesOwnerWhereItMay) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root to make a file of another owner";
    TempDir dir;
    spit(dir.work / "out.csv", "old\n");
    // The ids need not belong to an existing user or group; they must only differ from those a
    // file made by root would get.
    ASSERT_EQ(::chown((dir.work / "out.csv").c_str(), 12345, 23456), 0);
    const Outcome r = run_args(dir, with(TO_WGS, {"-o", "out.csv"}), TWO_POINTS);
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat((dir.work / "out.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
}

// The folder itself is writable, so renaming a new file over out.csv would work whatever its mode.
// The refusal therefore has to come from the permissions of the old file.
TEST(ConvertOutput, AReadOnlyFileIsLeftAsItWasForAUserWhoMayNotWriteIt) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    TempDir dir;
    spit(dir.work / "out.csv", "old\n");
    ::chmod((dir.work / "out.csv").c_str(), 0444);
    const Outcome r = run_args(dir, with(TO_WGS, {"-o", "out.csv"}), TWO_POINTS);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "griv: cannot write out.csv: Permission denied\n");
    EXPECT_EQ(slurp(dir.work / "out.csv"), "old\n");
}

TEST(ConvertOutput, ALongNameFitsTheTemporaryFile) {
    TempDir dir;
    // Common Linux file systems allow 255 bytes a name. A temporary name built as in the next
    // test, "." + name + ".griv-", would already take 1 + 254 + 6 = 261, so the name has to be
    // shortened in it.
    const std::string name = std::string(250, 'n') + ".csv";  // 254 characters
    const Outcome r = run_args(dir, with(TO_WGS, {"-o", name}), TWO_POINTS);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_in(dir.work), std::vector<std::string>{name});
}

TEST(ConvertOutput, ATemporaryFileLeftByAKilledRunIsRemovedByTheNext) {
    TempDir dir;
    {
        Running run(dir, with(TO_WGS, {"-o", "out.csv"}));
        // The input stays open after this row, so the run waits for more and is still at work when
        // it is killed.
        run.type("P1,43.5,11.25\n");
        // Its temporary file exists once its handlers are in place.
        ASSERT_TRUE(wait_until([&] { return catches(run.pid, SIGINT); }));
        ::kill(run.pid, SIGKILL);
        // SIGKILL cannot be caught, so the run has no chance to clean up. It has to be over before
        // the folder is listed.
        run.finish();
    }
    std::vector<std::string> left = files_in(dir.work);
    ASSERT_EQ(left.size(), 1u);
    // rfind from position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(left[0].rfind(".out.csv.griv-", 0), 0u) << left[0];
    // A run now does not take it for an orphan yet (a run holds its own from
    // the moment it creates it, but the file is too new to tell); an hour
    // later it does.
    const Outcome early = run_args(dir, with(TO_WGS, {"-o", "out.csv"}), TWO_POINTS);
    EXPECT_EQ(early.status, 0);
    // out.csv and the orphan, which is seconds old and so still spared.
    EXPECT_EQ(files_in(dir.work).size(), 2u);
    fs::last_write_time(dir.work / left[0], fs::file_time_type::clock::now() - std::chrono::hours(1));
    // A temporary file a live run holds stays, however old.
    Running live(dir, with(TO_WGS, {"-o", "out.csv"}));
    live.type("P1,43.5,11.25\n");
    ASSERT_TRUE(wait_until([&] { return catches(live.pid, SIGINT); }));
    // Three names are in the folder now: the finished output, the orphan and the live run's
    // temporary file, found here as the one that is neither of the others.
    std::string held;
    for (const std::string& n : files_in(dir.work))
        if (n != "out.csv" && n != left[0]) held = n;
    ASSERT_FALSE(held.empty());
    // Both temporary files are now an hour old, so age no longer tells them apart: what is left is
    // that a live run holds this one.
    fs::last_write_time(dir.work / held, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const Outcome later = run_args(dir, with(TO_WGS, {"-o", "out.csv"}), TWO_POINTS);
    EXPECT_EQ(later.status, 0) << later.err;
    // The orphan is gone and the held file is still there. It comes first because "." sorts before
    // "o".
    EXPECT_EQ(files_in(dir.work), (std::vector<std::string>{held, "out.csv"}));
    live.close_input();
    // finish gives the wait status, and 0 means a normal exit with status 0. The live run has then
    // put its own output over that of the run before it.
    EXPECT_EQ(live.finish(), 0);
    EXPECT_EQ(files_in(dir.work), std::vector<std::string>{"out.csv"});
}

TEST(ConvertOutput, ClassicRefusesAnOutputThatIsOneOfItsFiles) {
    const std::vector<std::string> from_g = {"convert", "--from", "G", "--to", "wgs84"};
    // The same files under different names: two that exist, one that does not exist yet behind a
    // detour through "..", and one behind a link whose target is missing. Comparing the text of
    // the paths would miss the last two.
    for (const char* out : {"d/GRIV.CSV", "d/GRIV.TXT", "./d/../d/GRIV.LOG", "link.csv"}) {
        TempDir dir;
        fs::create_directory(dir.work / "d");
        spit(dir.work / "d/GRIV.CSV", "kept\n");
        spit(dir.work / "d/GRIV.TXT", "kept\n");
        fs::create_symlink("d/GRIV.DXF", dir.work / "link.csv");
        const Outcome r = run_args(dir, with(from_g, {"--classic", "d", "-o", out}), TWO_POINTS);
        EXPECT_EQ(r.status, 2) << out;
        EXPECT_NE(r.err.find("is one of the files --classic d writes"), std::string::npos)
            << out << ": " << r.err;
        EXPECT_EQ(slurp(dir.work / "d/GRIV.CSV"), "kept\n") << out;
        EXPECT_EQ(slurp(dir.work / "d/GRIV.TXT"), "kept\n") << out;
        // The refusal comes before anything is written: the folder holds the two old files and no
        // new one.
        EXPECT_EQ(files_in(dir.work / "d"), (std::vector<std::string>{"GRIV.CSV", "GRIV.TXT"}));
    }
    // Another name in the folder is fine.
    TempDir dir;
    const Outcome r =
        run_args(dir, with(from_g, {"--classic", "d", "-o", "d/points.csv"}), TWO_POINTS);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(slurp(dir.work / "d/points.csv")).size(), 3u);
    EXPECT_TRUE(fs::exists(dir.work / "d/GRIV.CSV"));
}

// ---- rows ------------------------------------------------------------------

// Every data row is converted or named as rejected: the counts add up.
TEST(ConvertRows, EveryRowIsConvertedOrNamed) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> options;
        std::vector<std::string> codes;     // converted, in order
        // A position is LINE:COLUMN counted from 1, and COLUMN is the field, not the character: in
        // `P1,43.5,"11.25` the open quote is at 1:3.
        std::vector<std::string> messages;  // on standard error, then the counts
    };
    const Case cases[] = {
        {"a stray opening quote is one bad row",
         "P0,43.4,11.2\n\"Vertice 5,43.5,11.25\nP2,43.6,11.30\n\"P3\",43.7,11.4\nP4,43.8,11.5\n",
         {},
         {"P0", "P2", "P3", "P4"},
         {"-:2:1: a quoted field is left open"}},
        {"a quote left open in the last field",
         "P1,43.5,\"11.25\nP2,43.6,11.3\n",
         {},
         {"P2"},
         {"-:1:3: a quoted field is left open"}},
        {"a first row with empty coordinates is no header",
         "P1,,\nP2,43,11\n",
         {},
         {"P2"},
         {"-:1:2: latitude: not a number"}},
        {"a first row with unreadable numbers is no header",
         "P1,43.5x,11.25y\nP2,43,11\n",
         {},
         {"P2"},
         {"-:1:2: latitude: not a number"}},
        {"--strict stops there",
         "P1,43.5x,11.25y\nP2,43,11\n",
         {"--strict"},
         {},
         {"-:1:2: latitude: not a number",
          "griv: stopped at the first rejected row (--strict): 0 converted, 1 rejected"}},
        {"a first row of names is a header",
         "code,lat,lon\nP2,43,11\n",
         {},
         {"P2"},
         {}},
        // A header, but one whose names are not all the usual ones: read by
        // position, and said.
        {"names with digits and units are names",
         "nome,wgs84_lat,Longitudine (gradi)\nP2,43,11\n",
         {},
         {"P2"},
         {"griv: -:1: the header does not name the coordinates by their usual names: its "
          "columns read by position as code, latitude, longitude (--columns to choose)"}},
        {"a name and a number is no header",
         "P1,lat,11\nP2,43,11\n",
         {},
         {"P2"},
         {"-:1:2: latitude: not a number"}},
        {"a result that is not finite",
         "P1,43,11,1e308\nP2,43,11\n",
         {},
         {"P2"},
         {"-:1:2: no finite result in gb-west"}},
        {"far from any system",
         "P1,1e200,5e6\nP2,1.7e6,4.7e6\n",
         {"--from", "gb-west"},
         {"P2"},
         {"-:1:2: no finite result in wgs84"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> a = {"convert", "--to", "wgs84,gb-west"};
        bool from_given = false;
        for (const std::string& o : c.options) from_given = from_given || o == "--from";
        // A case that reads another system brings its own --from; the others read wgs84.
        if (!from_given) a = with(a, {"--from", "wgs84"});
        a = with(a, c.options);
        const Outcome r = run_args(dir, a, c.input);
        std::string want;
        for (const std::string& m : c.messages) want += m + "\n";
        const bool strict = !c.options.empty() && c.options[0] == "--strict";
        // The rejected rows' messages ("-:LINE:COLUMN: reason"); the others
        // ("griv: ...") say how the table was read.
        const auto rejected = std::count_if(c.messages.begin(), c.messages.end(),
                                            [](const std::string& m) { return m.rfind("-:", 0) == 0; });
        // With --strict the line about stopping takes the place of the counts and already stands
        // in the case's messages. Otherwise the counts follow from the case: one code and one "-:"
        // message give "1 rows converted, 1 rejected".
        if (!strict)
            want += "griv: " + std::to_string(c.codes.size()) + " rows converted, " +
                    std::to_string(rejected) + " rejected\n";
        // Standard error is compared whole, so a warning too many fails the case as well.
        EXPECT_EQ(r.err, want) << c.what;
        EXPECT_EQ(r.status, rejected == 0 ? 0 : 1) << c.what;
        const std::vector<std::string> rows = lines_of(r.out);
        // The header is written even when no row is converted: the --strict case expects one line.
        ASSERT_EQ(rows.size(), c.codes.size() + 1) << c.what << "\n" << r.out;
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(rows[i + 1].substr(0, rows[i + 1].find(',')), c.codes[i]) << c.what;
        EXPECT_EQ(r.out.find("nan"), std::string::npos) << c.what;
    }
}

TEST(ConvertRows, GeoJsonOfRowsWithNonFiniteResultsIsJson) {
    TempDir dir;
    // P1 has an easting and P3 a height too large for a finite result; P2 is the same point as P3
    // without the height.
    spit(dir.work / "in.csv", "P1,1e200,5e6\nP2,1.7e6,4.7e6\nP3,1.7e6,4.7e6,1e308\n");
    // Python's json module accepts NaN and Infinity by default, although JSON has neither.
    // parse_constant is called for them, and here it ends the script with an error.
    spit(dir.work / "check.py",
         "import json, sys\n"
         "d = json.load(open(sys.argv[1]), parse_constant=lambda c: sys.exit('constant ' + c))\n"
         "print(len(d['features']), d['features'][0]['properties']['code'])\n");
    const Outcome r = run_args(dir, {"convert", "--from", "gb-west", "--to", "wgs84,gb-west",
                                     "--format", "geojson", "in.csv", "-o", "out.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "in.csv:1:2: no finite result in wgs84\nin.csv:3:2: no finite result in wgs84\n"
              "griv: 1 rows converted, 2 rejected\n");
    const std::string cmd =
        "cd '" + dir.work.string() + "' && python3 check.py out.json > check.txt 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp(dir.work / "check.txt");
    EXPECT_EQ(slurp(dir.work / "check.txt"), "1 P2\n");
}

TEST(ConvertRows, NumbersAtTheEdgesOfADouble) {
    TempDir dir;
    // 1e-400 is too small for a double: zero. A negative zero is written as zero.
    const Outcome r =
        run_args(dir, {"convert", "--from", "gb-west", "--to", "gb-west"}, "P1,-0,1e-400,-0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The prefix ends with a comma, so both values are complete: no sign in front and no digits
    // after the fourth decimal.
    EXPECT_EQ(lines_of(r.out).at(1).rfind("P1,0.0000,0.0000,", 0), 0u) << r.out;
    // 1e400 is beyond the largest double, about 1.8e308, so it is refused as it is read and the
    // message names the field. 1e308 in the cases above is still a valid number and fails only in
    // the result.
    const Outcome big =
        run_args(dir, {"convert", "--from", "gb-west", "--to", "gb-west"}, "P1,1e400,0\n");
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.err, "-:1:2: east: not a finite number\ngriv: 0 rows converted, 1 rejected\n");
}

TEST(ConvertRows, ALineLongerThanTheLimitIsOneBadRow) {
    TempDir dir;
    // 2 << 20 is 2097152 digits, twice the limit of 1048576 bytes. P2 after it shows that the rest
    // of the long line is skipped and not read as further rows.
    std::string input = "P0,43,11\nP1," + std::string(2 << 20, '4') + ",11\nP2,43.5,11.25\n";
    const Outcome r = run_args(dir, TO_WGS, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "-:2:1: line longer than 1048576 bytes\ngriv: 2 rows converted, 1 rejected\n");
    EXPECT_EQ(lines_of(r.out).size(), 3u);
}

// ---- usage and file errors -----------------------------------------------------

TEST(ConvertErrors, OnlyUsageErrorsPointToHelp) {
    TempDir dir;
    spit(dir.work / "small.csv", "P1,43,11\n");
    fs::create_directory(dir.work / "folder");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The first four cases fail on a file or folder and give the reason alone; the last three are
    // wrong arguments and add the pointer to help. All of them end with status 2.
    const Case cases[] = {
        {with(TO_WGS, {"missing.csv"}),
         "griv: cannot open missing.csv: No such file or directory\n"},
        {with(TO_WGS, {"folder"}), "griv: cannot read folder: is a directory\n"},
        {with(TO_WGS, {"small.csv", "-o", "folder"}), "griv: cannot write folder: is a directory\n"},
        {with(TO_WGS, {"small.csv", "-o", "nowhere/out.csv"}),
         "griv: cannot create a file next to nowhere/out.csv: No such file or directory\n"},
        {{"convert", "--from", "wgs84", "--to", ",,", "small.csv"},
         "griv: --to: an empty system name; try 'griv convert --help'\n"},
        {{"convert", "--from", "wgs84", "--to", "wgs84,", "small.csv"},
         "griv: --to: an empty system name; try 'griv convert --help'\n"},
        {{"convert", "--from", "wgs84", "--to", "nosuch", "small.csv"},
         "griv: unknown system \"nosuch\" (the list: griv systems); try 'griv convert --help'\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = run_args(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// ---- the dialogue's number forms ------------------------------------------

TEST(ConvertClassic, HugeValuesNeverOverrunTheNumberForms) {
    TempDir dir;
    // Heights of 1e58 and more have a "%.5f" text longer than 64 characters.
    spit(dir.work / "h.csv", "n7,43,11,1e58\nn8,43,11,-1e100\nn9,43,11,250\n");
    const Outcome r = run_args(dir, {"convert", "--from", "G", "--to", "wgs84", "h.csv",
                                     "--classic", "cl", "-o", "o.csv"});
    // A huge height may be converted or rejected, so 0 and 1 are both accepted. 1e58 has 59
    // digits, which with the point and five decimals makes 65 characters; -1e100 makes 108.
    EXPECT_LE(r.status, 1) << r.err;
    // The ordinary row after the two huge ones still comes through.
    EXPECT_NE(slurp(dir.work / "o.csv").find("n9,"), std::string::npos);
    const std::string inp_log = slurp(dir.work / "cl/GRIV.LOG");
    EXPECT_FALSE(inp_log.empty());
}

// ---- signals and endless input -------------------------------------------------

TEST(ConvertSignals, SighupIgnoredAtStartStaysIgnored) {
    TempDir dir;
    Running run(dir, with(TO_WGS, {"-o", "nh.csv"}), /*ignore_hup=*/true);
    run.type("P1,43.5,11.25\n");
    // SIGINT's handler is the sign that the handlers are being set up. SIGHUP cannot be waited
    // for, since the point is that it never gets one.
    ASSERT_TRUE(wait_until([&] { return catches(run.pid, SIGINT); }));
    EXPECT_FALSE(catches(run.pid, SIGHUP));
    ::kill(run.pid, SIGHUP);
    // Typed after the signal: this row reaches the output only if the run is still reading.
    run.type("P2,42.76,12.5\n");
    run.close_input();
    const int wstatus = run.finish();
    ASSERT_TRUE(WIFEXITED(wstatus)) << wstatus;
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << run.errors();
    EXPECT_EQ(lines_of(slurp(dir.work / "nh.csv")).size(), 3u);
}

// A signal while --classic writes the dialogue's files: the temporary file
// of -o, the private folder with its files and the folder the run created
// are all gone; the run ends by that signal.
TEST(ConvertSignals, ASignalLeavesNoClassicFilesBehind) {
    for (const int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        Running run(dir, with(TO_WGS, {"-o", "o.csv", "--classic", "new"}));
        run.type("P1,43.5,11.25\n");
        ASSERT_TRUE(wait_until([&] { return catches(run.pid, sig); }));
        // The private folder and its four files are there while the run goes on.
        ASSERT_TRUE(wait_until([&] {
            // The folder "new" may not exist yet while this polls. With an error code the iterator
            // is then simply empty and the wait goes on, where the other form would throw.
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir.work / "new", ec))
                if (e.path().filename().string().rfind(".griv-classic-", 0) == 0)
                    return fs::exists(e.path() / "GRIV.LOG");
            return false;
        }));
        ::kill(run.pid, sig);
        const int wstatus = run.finish();
        // The run must die by the signal itself, which its parent can tell from an exit with some
        // status of its own.
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << wstatus;
        EXPECT_EQ(WTERMSIG(wstatus), sig);
        EXPECT_TRUE(files_in(dir.work).empty());
    }
}

TEST(ConvertSignals, EndlessInputStaysSmallAndStopsAtASignal) {
    for (const int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        // /dev/zero never gives a newline, so the whole input is one line without an end.
        Running run(dir, with(TO_WGS, {"/dev/zero", "-o", "z.csv"}));
        // A quarter of a gigabyte of one line read: far more than it may keep.
        ASSERT_TRUE(wait_until([&] { return bytes_read(run.pid) > (256ull << 20); }));
        const std::string rss = status_field(run.pid, "VmRSS");
        // The field reads like "5120 kB" and stoull stops at the space. The bound is 131072 kB, or
        // 128 MiB, half of what has been read by now, so a run that kept the line in memory would
        // exceed it.
        EXPECT_LT(std::stoull(rss), 128ull << 10) << rss;  // kB
        ::kill(run.pid, sig);
        const int wstatus = run.finish();
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << wstatus;
        EXPECT_EQ(WTERMSIG(wstatus), sig);
        EXPECT_TRUE(files_in(dir.work).empty());
    }
}

TEST(BatchSignals, AnEndlessAnswerLineStopsAtASignal) {
    for (const int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        fs::create_symlink("/dev/zero", dir.work / "GRIV.INP");
        Running run(dir, {}, false, "/dev/null");
        // Until the handler is in place the signal's default action would end the run with the
        // same wait status, and the test would pass without having reached the handler.
        ASSERT_TRUE(wait_until([&] { return catches(run.pid, sig); }));
        // By now the run is 64 MiB into reading, so the signal has to stop a read in progress and
        // not a start.
        ASSERT_TRUE(wait_until([&] { return bytes_read(run.pid) > (64ull << 20); }));
        ::kill(run.pid, sig);
        const int wstatus = run.finish();
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << wstatus;
        EXPECT_EQ(WTERMSIG(wstatus), sig);
    }
}

}  // namespace
}  // namespace griv_e2e
