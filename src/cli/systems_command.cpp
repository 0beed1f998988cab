/*
 * Declares the options of the systems command and prints one system's definition, as a PROJ string
 * or as WKT, to standard output. The parser fills the options, wants_definition() tells whether
 * one was asked for, and only then does run_systems() have a key to look up.
 */
#include "cli/systems_command.hpp"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/command_errors.hpp"
#include "griv/griv.hpp"
#ifdef GRIV_HAVE_PROJ
#include "crs/wkt.hpp"
#endif

namespace griv::cli {

// The parser writes into `o` when it parses, after this function has returned, so `o` must outlive
// `systems`.
void add_systems_options(CLI::App& systems, SystemsOptions& o) {
    CLI::Option* proj =
        systems
            .add_option("--proj", o.proj, "Print the system's PROJ string (+towgs84, approximate)")
            ->type_name("KEY");
    systems
        .add_option("--wkt", o.wkt,
                    "Print the system's WKT2 definition, bound to WGS 84 by the exact shift")
        ->type_name("KEY")
        ->excludes(proj);
    systems.footer(
        "\nWithout options: the table of systems. KEY is a key, EPSG:nnnn or a menu letter.\n"
        "The PROJ string binds the datum to WGS 84 by one +towgs84 set (within a few\n"
        "centimetres of griv convert); the WKT carries the exact shift through Roma 1940\n"
        "(cs2cs and QGIS reproduce griv convert with it). MGRS systems have neither.\n"
        "\nExamples:\n"
        "  griv systems --proj cat-siena\n"
        "  griv systems --wkt cat-siena > cat-siena.wkt\n"
        "  cs2cs \"$(griv systems --wkt cat-siena)\" EPSG:4979 < xy.txt\n");
}

bool wants_definition(const SystemsOptions& o) { return !o.proj.empty() || !o.wkt.empty(); }

// The text is complete before anything is written, so a failed lookup or missing WKT support
// leaves standard output empty.
int run_systems(const SystemsOptions& o) {
    return run_reporting_errors("systems", [&] {
        const bool wkt = !o.wkt.empty();
        const std::string& key = wkt ? o.wkt : o.proj;
        const SystemId id = system_named(key);
        std::string text;
        if (wkt) {
#ifdef GRIV_HAVE_PROJ
            text = griv::wkt(id);
#else
            throw Error("griv: this griv was built without PROJ: no WKT (--proj works)");
#endif
        } else {
            text = proj_string(id);
        }
        text.push_back('\n');
        // fwrite may only fill the stream's buffer; flushing here brings out a full disk or closed
        // pipe while it can still be reported.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0)
            throw FileError{"cannot write to standard output"};
        return 0;
    });
}

}  // namespace griv::cli
