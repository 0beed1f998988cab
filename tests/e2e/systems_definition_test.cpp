// griv systems --proj KEY / --wkt KEY: the library's definitions on standard
// output, one line each; the usage errors a user can make end with status 2,
// one line, nothing on standard output.
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "griv/griv.hpp"

namespace griv_e2e {
namespace {

Outcome run_args(const TempDir& dir, const std::vector<std::string>& args) {
    return run_griv(dir, std::nullopt, nullptr, args);
}

TEST(SystemsDefinitions, PrintOneLineNamedByKeyEpsgOrLetter) {
    TempDir dir;
    const struct {
        const char* name;
        const char* key;
    } cases[] = {{"cat-siena", "cat-siena"},
                 {"M", "cat-siena"},
                 {"epsg:3003", "gb-west"},
                 {"BESSEL-GENOVA", "bessel-genova"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome proj = run_args(dir, {"systems", "--proj", c.name});
        EXPECT_EQ(proj.status, 0) << proj.err;
        EXPECT_EQ(proj.out, griv::proj_string(*griv::find_system(c.key)) + "\n");
        EXPECT_EQ(proj.err, "");
        const Outcome wkt = run_args(dir, {"systems", "--wkt", c.name});
        EXPECT_EQ(wkt.status, 0) << wkt.err;
        EXPECT_EQ(wkt.out.rfind("BOUNDCRS[", 0), 0u) << wkt.out;
        EXPECT_EQ(wkt.out.find('\n'), wkt.out.size() - 1);
        // The system's name, and the exact shift through Roma 1940.
        std::string name = "\"";
        name.append(c.key).append(": ");
        EXPECT_NE(wkt.out.find(name), std::string::npos);
        EXPECT_NE(wkt.out.find("through Roma 1940"), std::string::npos);
    }
    // Nothing else in the folder.
    EXPECT_TRUE(fs::is_empty(dir.work));
}

TEST(SystemsDefinitions, UsageErrorsEndWithStatusTwo) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"systems", "--proj", "mgrs-ed50"}, "use the UTM system utm32-ed50 or utm33-ed50"},
        {{"systems", "--wkt", "mgrs-wgs84"}, "use the UTM system utm32-wgs84 or utm33-wgs84"},
        {{"systems", "--proj", "no-such"}, "unknown system \"no-such\""},
        {{"systems", "--wkt", "EPSG:4326x"}, "unknown system \"EPSG:4326x\""},
        {{"systems", "--proj", "wgs84", "--wkt", "wgs84"}, "excludes"},
        {{"systems", "--proj"}, "--proj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome r = run_args(dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

}  // namespace
}  // namespace griv_e2e
