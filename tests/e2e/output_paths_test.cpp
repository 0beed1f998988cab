// Every file griv writes, tried as an adversarial user would: the target a
// symbolic link, a device, a FIFO, a read-only file of an ordinary user; a
// full disk, a failed fsync, close or rename after the last write; a signal
// in the middle of putting the files in place; an error between the files of
// a Shapefile set. Each run leaves the older output byte for byte, or the
// new one whole, and its exit status says which; no temporary file stays.
//
// Faults come from tests/fault/fault_shim.cpp, loaded with LD_PRELOAD.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include "e2e/harness.hpp"

#ifdef GRIV_HAVE_GDAL
#define NEED_GDAL_OR_SKIP()
#else
#define NEED_GDAL_OR_SKIP() GTEST_SKIP() << "griv built without GDAL"
#endif

namespace griv_e2e {
namespace {

constexpr uid_t NOBODY = 65534;

// A run of the program in dir.work: extra environment, and as the user
// nobody when `as_nobody` and the tests run as root (the folders are then
// opened to that user).
Outcome run_as(const TempDir& dir, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env = {},
               bool as_nobody = false) {
    const bool drop = as_nobody && ::geteuid() == 0;
    const fs::path out = dir.root / "stdout.txt", err = dir.root / "stderr.txt";
    if (drop) {
        ::chmod(dir.root.c_str(), 0755);
        ::chmod(dir.work.c_str(), 0777);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.work.c_str()) != 0) ::_exit(120);
        const int fd0 = ::open("/dev/null", O_RDONLY);
        const int fd1 = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int fd2 = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd0, 0);
        ::dup2(fd1, 1);
        ::dup2(fd2, 2);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0))
            ::_exit(121);
        std::vector<char*> argv{const_cast<char*>(GRIV_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(GRIV_EXE, argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    Outcome r;
    r.out = slurp(out);
    r.err = slurp(err);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The files a case leaves in a folder that had `before` (sources and older
// output), with nothing of griv's own (".griv-" temporaries) among them.
void expect_nothing_left_over(const fs::path& dir, const std::string& label) {
    for (const std::string& n : entries(dir))
        EXPECT_EQ(n.find(".griv-"), std::string::npos) << label << ": " << n << " left in " << dir;
}

// ---- the output paths -----------------------------------------------------

const char* const POINTS = "code,lat,lon\nP1,43.5,11.25\nP2,43.3,11.33\n";
// Three points in Tuscany, WGS84 longitude and latitude.
const char* const GIS_SOURCE =
    "{\"type\":\"FeatureCollection\",\"features\":["
    "{\"type\":\"Feature\",\"properties\":{\"n\":1},\"geometry\":{\"type\":\"Point\",\"coordinates\":[11.25,43.5]}},"
    "{\"type\":\"Feature\",\"properties\":{\"n\":2},\"geometry\":{\"type\":\"Point\",\"coordinates\":[11.33,43.3]}},"
    "{\"type\":\"Feature\",\"properties\":{\"n\":3},\"geometry\":{\"type\":\"Point\",\"coordinates\":[10.9,43.7]}}]}";
const char* const CADASTRAL =
    "code,X,Y,h\n"
    "PF01,-1204.310,-845.220,312.40\nPF02,-1010.950,402.880,298.75\n"
    "PF03,-215.440,1180.060,305.10\nPF04,388.720,-1120.540,331.95\n"
    "PF05,902.115,295.330,322.80\nPF06,1315.600,1050.470,340.05\n";
const char* const GNSS =
    "code;E;N;h\n"
    "PF01;688304.542;4797572.247;409.036\nPF02;689546.746;4797800.489;395.327\n"
    "PF03;690301.355;4798617.491;401.622\nPF04;687984.693;4799156.947;428.516\n"
    "PF05;689385.611;4799709.832;419.288\nPF06;690128.898;4800144.303;436.451\n";

struct PathCase {
    const char* label;
    std::string file;                                         // the output, in dir.work
    std::function<std::vector<std::string>(const std::string&)> args;  // writing `out`
    bool gis;        // needs GDAL
    bool set;        // a set of files (refused on a stream)
    std::string magic;  // how the new file begins
};

std::vector<std::string> gis_args(const std::string& to, const std::string& out,
                                  const std::string& format) {
    std::vector<std::string> a = {"convert", "--from", "wgs84", "--to", to, "src.geojson", "-o", out};
    if (!format.empty()) {
        a.push_back("--format");
        a.push_back(format);
    }
    return a;
}

std::vector<std::string> fit_args(const std::string& option, const std::string& out) {
    return {"fit", "--from", "cat-siena", "--to", "rdn2008-utm32", "--model=rigid",
            "--vertical=offset", "cad.csv", "gnss.csv", option, out};
}

std::vector<PathCase> path_cases() {
    std::vector<PathCase> c = {
        {"point list", "out.csv",
         [](const std::string& o) {
             return std::vector<std::string>{"convert", "--from", "wgs84", "--to", "gb-west",
                                             "pts.csv", "-o", o};
         },
         false, false, "code,"},
        {"fit -o", "fit.json", [](const std::string& o) { return fit_args("-o", o); }, false, false, "{"},
        {"fit --residuals", "res.geojson", [](const std::string& o) { return fit_args("--residuals", o); },
         false, false, "{"},
        {"fit --plot", "res.svg", [](const std::string& o) { return fit_args("--plot", o); }, false, false,
         "<"},
    };
#ifdef GRIV_HAVE_GDAL
    const std::vector<PathCase> gis = {
        {"GPKG", "out.gpkg", [](const std::string& o) { return gis_args("gb-west", o, "GPKG"); }, true,
         false, "SQLite format 3"},
        {"SHP", "out.shp",
         [](const std::string& o) { return gis_args("gb-west", o, "ESRI Shapefile"); }, true, true, ""},
        {"GeoJSON", "out.geojson", [](const std::string& o) { return gis_args("gb-west", o, "GeoJSON"); },
         true, false, "{"},
        {"KML", "out.kml", [](const std::string& o) { return gis_args("wgs84", o, "KML"); }, true, false,
         "<?xml"},
        {"FGB", "out.fgb", [](const std::string& o) { return gis_args("gb-west", o, "FlatGeobuf"); }, true,
         false, "fgb"},
        {"DXF", "out.dxf", [](const std::string& o) { return gis_args("gb-west", o, "DXF"); }, true, false,
         "  0"},
    };
    c.insert(c.end(), gis.begin(), gis.end());
#endif
    return c;
}

const char* const SHP_SET[] = {".shp", ".shx", ".dbf", ".prj"};

void make_sources(const TempDir& dir) {
    spit(dir.work / "pts.csv", POINTS);
    spit(dir.work / "src.geojson", GIS_SOURCE);
    spit(dir.work / "cad.csv", CADASTRAL);
    spit(dir.work / "gnss.csv", GNSS);
}

// An older output: "old NAME" in the file, and for a Shapefile in each file
// of its set. Returns the files and their bytes.
std::map<std::string, std::string> make_old(const TempDir& dir, const PathCase& c) {
    std::map<std::string, std::string> old;
    if (c.set) {
        const std::string stem = fs::path(c.file).stem().string();
        for (const char* ext : SHP_SET) old[stem + ext] = "old " + stem + ext + "\n";
    } else {
        old[c.file] = "old " + c.file + "\n";
    }
    for (const auto& [name, bytes] : old) spit(dir.work / name, bytes);
    return old;
}

void expect_old(const TempDir& dir, const std::map<std::string, std::string>& old,
                const std::string& label) {
    for (const auto& [name, bytes] : old) EXPECT_EQ(slurp(dir.work / name), bytes) << label << ": " << name;
}

void expect_new(const fs::path& file, const PathCase& c, const std::string& label) {
    const std::string bytes = slurp(file);
    EXPECT_FALSE(bytes.empty()) << label;
    if (!c.magic.empty()) {
        EXPECT_EQ(bytes.compare(0, c.magic.size(), c.magic), 0) << label << ": " << bytes.substr(0, 40);
    }
}

#ifdef GRIV_FAULT_SHIM
// A run with the fault shim.
Outcome faulty(const TempDir& dir, const std::vector<std::string>& args, const std::string& fault,
               const std::string& match, bool as_nobody = false) {
    return run_as(dir, args,
                  {{"LD_PRELOAD", GRIV_FAULT_SHIM}, {"GRIV_FAULT", fault}, {"GRIV_FAULT_MATCH", match}},
                  as_nobody);
}
#endif

// ---- the table ------------------------------------------------------------

TEST(OutputPaths, ASymbolicLinkStaysALinkAndTheFileItLeadsToIsReplaced) {
    for (const PathCase& c : path_cases()) {
        TempDir dir;
        make_sources(dir);
        const std::string ext = fs::path(c.file).extension().string();
        fs::create_directory(dir.work / "real");
        spit(dir.work / "real" / ("kept" + ext), "old\n");
        fs::create_symlink("real/kept" + ext, dir.work / c.file);
        const Outcome r = run_as(dir, c.args(c.file));
        ASSERT_EQ(r.status, 0) << c.label << ": " << r.err;
        EXPECT_TRUE(fs::is_symlink(dir.work / c.file)) << c.label;
        expect_new(dir.work / "real" / ("kept" + ext), c, c.label);
        if (c.set) {
            for (const char* e : SHP_SET) {
                EXPECT_TRUE(fs::exists(dir.work / "real" / (std::string("kept") + e))) << e;
            }
        }
        expect_nothing_left_over(dir.work, c.label);
        expect_nothing_left_over(dir.work / "real", c.label);
    }
}

TEST(OutputPaths, ADeviceIsWrittenInPlaceAndStaysADevice) {
    for (const PathCase& c : path_cases()) {
        TempDir dir;
        make_sources(dir);
        const Outcome r = run_as(dir, c.args("/dev/null"));
        struct stat st {};
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << c.label << " turned /dev/null into a file";
        if (c.set) {
            EXPECT_EQ(r.status, 2) << c.label;
            EXPECT_NE(r.err.find("griv: cannot write /dev/null: a device or FIFO takes one file"),
                      std::string::npos)
                << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << c.label << ": " << r.err;
        }
        expect_nothing_left_over(dir.work, c.label);
    }
}

TEST(OutputPaths, AFifoIsWrittenInPlaceWithTheWholeFile) {
    for (const PathCase& c : path_cases()) {
        TempDir dir;
        make_sources(dir);
        ASSERT_EQ(::mkfifo((dir.work / c.file).c_str(), 0644), 0);
        std::string got;
        std::thread reader([&] {
            const int fd = ::open((dir.work / c.file).c_str(), O_RDONLY);
            char buf[4096];
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
            ::close(fd);
        });
        const Outcome r = run_as(dir, c.args(c.file));
        // A run that never opened the FIFO leaves the reader waiting: a writer
        // that opens and closes ends it.
        const int unblock = ::open((dir.work / c.file).c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) ::close(unblock);
        reader.join();
        struct stat st {};
        ASSERT_EQ(::lstat((dir.work / c.file).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.label;
        if (c.set) {
            EXPECT_EQ(r.status, 2) << c.label;
            EXPECT_NE(r.err.find("a device or FIFO takes one file"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << c.label << ": " << r.err;
            EXPECT_EQ(got.compare(0, c.magic.size(), c.magic), 0) << c.label << ": " << got.substr(0, 40);
        }
        expect_nothing_left_over(dir.work, c.label);
    }
}

// As an ordinary user (nobody, when the tests run as root): a file of that
// user's, read-only, in a folder the user may write, is not replaced.
TEST(OutputPaths, AReadOnlyFileOfAnOrdinaryUserIsLeftAsItWas) {
    for (const PathCase& c : path_cases()) {
        TempDir dir;
        make_sources(dir);
        const auto old = make_old(dir, c);
        for (const auto& [name, bytes] : old) {
            ::chmod((dir.work / name).c_str(), 0444);
            if (::geteuid() == 0) {
            ASSERT_EQ(::chown((dir.work / name).c_str(), NOBODY, NOBODY), 0);
        }
        }
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(dir.work.c_str(), NOBODY, NOBODY), 0);
        }
        const Outcome r = run_as(dir, c.args(c.file), {}, /*as_nobody=*/true);
        EXPECT_EQ(r.status, 2) << c.label << ": " << r.err;
        EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << c.label << ": " << r.err;
        expect_old(dir, old, c.label);
        expect_nothing_left_over(dir.work, c.label);
    }
}

TEST(OutputPaths, TheNewFileKeepsTheModeOfTheOldOne) {
    for (const PathCase& c : path_cases()) {
        TempDir dir;
        make_sources(dir);
        const auto old = make_old(dir, c);
        for (const auto& [name, bytes] : old) ::chmod((dir.work / name).c_str(), 0600);
        const Outcome r = run_as(dir, c.args(c.file));
        ASSERT_EQ(r.status, 0) << c.label << ": " << r.err;
        for (const auto& [name, bytes] : old) {
            struct stat st {};
            ASSERT_EQ(::stat((dir.work / name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << c.label << ": " << name;
        }
        expect_new(dir.work / c.file, c, c.label);
    }
}

#ifdef GRIV_FAULT_SHIM
// A full disk (as an ordinary user), then a failure after the last write:
// fsync, close, or the rename into place. Each stops the run with status 2
// and "cannot write", the older output untouched.
TEST(OutputPaths, AFullDiskOrALateFailureKeepsTheOldOutput) {
    struct Fault {
        const char* fault;
        bool target_name;  // matched on the target's name (rename), else on the temporaries
        bool as_nobody;
    };
    const Fault faults[] = {{"write", false, true},
                            {"fsync", false, false},
                            {"close", false, false},
                            {"rename", true, false}};
    for (const PathCase& c : path_cases())
        for (const Fault& f : faults) {
            TempDir dir;
            make_sources(dir);
            const auto old = make_old(dir, c);
            if (f.as_nobody && ::geteuid() == 0) {
                ASSERT_EQ(::chown(dir.work.c_str(), NOBODY, NOBODY), 0);
                for (const auto& [name, bytes] : old) ::chown((dir.work / name).c_str(), NOBODY, NOBODY);
            }
            const std::string label = std::string(c.label) + ", " + f.fault;
            const Outcome r =
                faulty(dir, c.args(c.file), f.fault, f.target_name ? c.file : ".griv-", f.as_nobody);
            EXPECT_EQ(r.status, 2) << label << ": " << r.err;
            EXPECT_NE(r.err.find("griv: cannot write "), std::string::npos) << label << ": " << r.err;
            expect_old(dir, old, label);
            expect_nothing_left_over(dir.work, label);
        }
}

// A SIGTERM that comes while the files are put in place: the run ends by
// it, with the older output or the new one whole, and nothing else.
TEST(OutputPaths, ASignalWhileTheOutputIsPutInPlaceLeavesOneWholeOutput) {
    for (const PathCase& c : path_cases()) {
        TempDir dir;
        make_sources(dir);
        const auto old = make_old(dir, c);
        const Outcome r = faulty(dir, c.args(c.file), "signal", c.file);
        EXPECT_EQ(r.status, 128 + SIGTERM) << c.label << ": " << r.err;
        const bool kept = slurp(dir.work / c.file) == old.at(c.file);
        if (kept) {
            expect_old(dir, old, c.label);
        } else {
            expect_new(dir.work / c.file, c, c.label);
            for (const auto& [name, bytes] : old) {
                EXPECT_NE(slurp(dir.work / name), bytes) << c.label << ": a mixed set";
            }
        }
        expect_nothing_left_over(dir.work, c.label);
    }
}

// A SIGTERM after the last write, while the new files are synced to disk
// (before any is put in place): the older output stays, byte for byte.
TEST(OutputPaths, ASignalAfterTheLastWriteKeepsTheOldOutput) {
    for (const PathCase& c : path_cases()) {
        TempDir dir;
        make_sources(dir);
        const auto old = make_old(dir, c);
        const Outcome r = faulty(dir, c.args(c.file), "signal-fsync", ".griv-");
        EXPECT_EQ(r.status, 128 + SIGTERM) << c.label << ": " << r.err;
        expect_old(dir, old, c.label);
        expect_nothing_left_over(dir.work, c.label);
    }
}

// A failure between the files of a Shapefile set (the rename of its .dbf,
// after its .cpg is in): the older set is put back whole.
#ifdef GRIV_HAVE_GDAL
TEST(OutputPaths, AnErrorBetweenTheFilesOfAShapefileSetPutsTheOldSetBack) {
    NEED_GDAL_OR_SKIP();
    TempDir dir;
    make_sources(dir);
    const PathCase shp = path_cases()[5];
    ASSERT_EQ(shp.file, "out.shp");
    const auto old = make_old(dir, shp);
    const Outcome r = faulty(dir, shp.args("out.shp"), "rename", "/out.dbf");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("griv: cannot write ./out.dbf: Input/output error"), std::string::npos) << r.err;
    expect_old(dir, old, "SHP");
    EXPECT_FALSE(fs::exists(dir.work / "out.cpg"));  // the one new file already in: taken back
    expect_nothing_left_over(dir.work, "SHP");
}
#endif
#endif

// A folder where a file of the set goes (a folder named out.shx): nothing of
// the older set changes.
#ifdef GRIV_HAVE_GDAL
TEST(OutputPaths, AFolderInTheWayOfAShapefileSetChangesNothing) {
    NEED_GDAL_OR_SKIP();
    TempDir dir;
    make_sources(dir);
    const PathCase shp = path_cases()[5];
    auto old = make_old(dir, shp);
    fs::remove(dir.work / "out.shx");
    old.erase("out.shx");
    fs::create_directory(dir.work / "out.shx");
    const Outcome r = run_as(dir, shp.args("out.shp"));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("griv: cannot write ./out.shx: Is a directory"), std::string::npos) << r.err;
    expect_old(dir, old, "SHP");
    EXPECT_TRUE(fs::is_directory(dir.work / "out.shx"));
    expect_nothing_left_over(dir.work, "SHP");
}
#endif

// --classic DIR's four files go in as one set.
TEST(OutputPaths, TheClassicFilesAreReplacedAsOneSet) {
    const std::vector<std::string> args = {"convert", "--from", "wgs84", "--to", "gb-west",
                                           "pts.csv", "--classic", "cl"};
    const auto make_old_classic = [](const TempDir& dir) {
        std::map<std::string, std::string> old;
        fs::create_directory(dir.work / "cl");
        for (const char* name : OUTPUT_FILES) {
            old[std::string("cl/") + name] = std::string("old ") + name + "\n";
            spit(dir.work / "cl" / name, old[std::string("cl/") + name]);
        }
        return old;
    };
    {  // a read-only file of an ordinary user
        TempDir dir;
        make_sources(dir);
        const auto old = make_old_classic(dir);
        ::chmod((dir.work / "cl" / "GRIV.DXF").c_str(), 0444);
        if (::geteuid() == 0) {
            ::chown((dir.work / "cl").c_str(), NOBODY, NOBODY);
            for (const char* name : OUTPUT_FILES) ::chown((dir.work / "cl" / name).c_str(), NOBODY, NOBODY);
        }
        const Outcome r = run_as(dir, args, {}, true);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("GRIV.DXF: Permission denied"), std::string::npos) << r.err;
        expect_old(dir, old, "classic, read-only");
        expect_nothing_left_over(dir.work / "cl", "classic");
    }
    {  // a link
        TempDir dir;
        make_sources(dir);
        make_old_classic(dir);
        spit(dir.work / "kept.txt", "old\n");
        fs::remove(dir.work / "cl" / "GRIV.TXT");
        fs::create_symlink("../kept.txt", dir.work / "cl" / "GRIV.TXT");
        const Outcome r = run_as(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir.work / "cl" / "GRIV.TXT"));
        EXPECT_NE(slurp(dir.work / "kept.txt"), "old\n");
        expect_nothing_left_over(dir.work / "cl", "classic");
    }
#ifdef GRIV_FAULT_SHIM
    for (const auto& [fault, match] : std::vector<std::pair<std::string, std::string>>{
             {"write", ".griv-"}, {"fsync", ".griv-"}, {"close", ".griv-"}, {"rename", "/GRIV.LOG"}}) {
        TempDir dir;
        make_sources(dir);
        const auto old = make_old_classic(dir);
        const Outcome r = faulty(dir, args, fault, match);
        EXPECT_EQ(r.status, 2) << fault << ": " << r.err;
        EXPECT_NE(r.err.find("griv: cannot write "), std::string::npos) << fault << ": " << r.err;
        expect_old(dir, old, "classic, " + fault);
        expect_nothing_left_over(dir.work / "cl", "classic, " + fault);
    }
#endif
}

// A staging folder a killed GIS run left (held by no process, an hour old)
// goes at the next run that writes there; a fresh one stays.
TEST(OutputPaths, AStagingFolderOfAKilledRunIsRemovedByTheNext) {
    NEED_GDAL_OR_SKIP();
    TempDir dir;
    make_sources(dir);
    fs::create_directory(dir.work / ".out.gpkg.griv-AbC123");
    spit(dir.work / ".out.gpkg.griv-AbC123" / "out.gpkg", "half a file");
    fs::create_directory(dir.work / ".out.gpkg.griv-NeW456");
    fs::last_write_time(dir.work / ".out.gpkg.griv-AbC123",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    const Outcome r = run_as(dir, gis_args("gb-west", "out.gpkg", ""));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir.work / ".out.gpkg.griv-AbC123"));
    EXPECT_TRUE(fs::exists(dir.work / ".out.gpkg.griv-NeW456"));
}

}  // namespace
}  // namespace griv_e2e
