/*
 * Builds the command-line parser, lets it fill plain option structures, and hands those to the
 * function that does the chosen command's work. Parsing runs no command: first come the values,
 * then the split of the target names, then the loading of user-defined systems, and last the
 * dispatch. That order matters, because a command looks systems up by name and must find the
 * user's own among them. The fit command exists in builds with GRIV_HAVE_FIT, so its declaration,
 * its error hint and its dispatch each sit under that condition.
 */
#include "cli/cli.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/convert_command.hpp"
#include "cli/systems_command.hpp"
#ifdef GRIV_HAVE_FIT
#include "cli/fit_command.hpp"
#endif
#include "griv/griv.hpp"

namespace griv::cli {
namespace {

// Prints one row per system under a heading. The heading and the rows have separate format
// strings, so a column width changed in one must be changed in the other.
int print_systems() {
    std::printf("%-16s %-15s %-6s %-11s %s\n", "KEY", "EPSG", "LETTER", "KIND", "DESCRIPTION");
    for (const SystemInfo& s : systems()) {
        // A zero code means none and shows as "-". With a code of 3003 and a nonzero alias N the
        // cell reads "EPSG:3003,N".
        std::string epsg = s.epsg ? "EPSG:" + std::to_string(s.epsg) : "-";
        if (s.epsg_alias) epsg += "," + std::to_string(s.epsg_alias);
        const std::string letter = s.letter ? std::string(1, s.letter) : "-";
        const std::string_view kind = kind_name(s.kind);
        // The key, kind and description are string views, which need not end in a null character,
        // so each is printed with its length as the precision.
        std::printf("%-16.*s %-15s %-6s %-11.*s %.*s\n", static_cast<int>(s.key.size()), s.key.data(),
                    epsg.c_str(), letter.c_str(), static_cast<int>(kind.size()), kind.data(),
                    static_cast<int>(s.description.size()), s.description.data());
    }
    // Standard output is buffered, so a write error may show up no earlier than this flush; it
    // turns the status into 2.
    return std::fflush(stdout) == 0 ? 0 : 2;
}

// The statuses promised here are produced elsewhere: convert_stream returns 1 when a row was
// rejected or --strict stopped the run, and run_reporting_errors returns 2 for the errors it
// catches. A change there must be carried into this text.
const char* const CONVERT_FOOTER =
    "\nInput: rows of code, first coordinate, second coordinate and optional height in the\n"
    "system's own order (latitude, longitude in decimal degrees; easting, northing; X, Y;\n"
    "for MGRS code, reference, height). Delimiter (comma, semicolon, tab, blanks) and header\n"
    "are detected. Each bad row is named FILE:LINE:COLUMN on standard error and left out.\n"
    "GIS files (GeoPackage, Shapefile, KML, DXF, ... through GDAL) are converted vertex by\n"
    "vertex with their attributes, one layer per target; see 'GIS files' in the manual.\n"
    "Exit status: 0 all rows converted, 1 rows rejected, 2 usage or file error.\n"
    "\nExamples:\n"
    "  griv convert --from wgs84 --to gb-west,cat-siena points.csv -o out.csv\n"
    "  griv convert --from EPSG:3003 --to wgs84 --format geojson sheet.csv > sheet.geojson\n"
    "  griv convert --from wgs84 --lonlat --columns name,X,Y qgis.csv\n"
    "  griv convert --from mgrs-wgs84 --to utm33-wgs84 refs.txt\n"
    "  griv convert --from cat-siena --to rdn2008-utm32 fogli.shp -o fogli.gpkg\n"
    "  griv convert --from A --angles packed vertici.txt -o all.csv --classic dialogue\n";

}  // namespace

// The options are bound by reference to locals of this function, so those locals must stay alive
// until parse has returned. A return value of 2 covers a command line that does not parse, a
// systems file that does not load, and no command at all.
int run(int argc, char** argv) {
    CLI::App app{
        "griv: survey point coordinates between the reference systems of central Italy.\n"
        "Without arguments griv runs its interactive dialogue (batch answers from GRIV.INP).",
        "griv"};
    app.set_version_flag("--version", "griv " + std::string(version()));
    // With a minimum of zero, a line without a command still parses and gets the message at the
    // end of this function instead of the parser's own.
    app.require_subcommand(0, 1);
    app.footer("\nRun 'griv COMMAND --help' for a command's options; 'man griv' for the manual.");

    // User-defined systems, for every command: --systems FILE, else the
    // file GRIV_SYSTEMS names.
    std::string systems_file;
    // Each command gets its own --systems option, but they all write the same string. That works
    // because at most one command is accepted per run. The environment variable is looked at after
    // parsing, so an option given here wins over it.
    const auto add_systems_file = [&](CLI::App& command) {
        command
            .add_option("--systems", systems_file,
                        "Add the user-defined systems of this JSON file (default: $GRIV_SYSTEMS)")
            ->type_name("FILE");
    };
    SystemsOptions so;
    CLI::App* systems_app =
        app.add_subcommand("systems", "List the reference systems, or print one as PROJ or WKT");
    add_systems_options(*systems_app, so);
    add_systems_file(*systems_app);

    ConvertOptions o;
    CLI::App* convert =
        app.add_subcommand("convert", "Convert a list of points or a GIS file");
    // Not marked as required, since a GIS file can supply its own CRS. For a point table in a GIS
    // run, gis_request_of makes the missing name a usage error.
    convert->add_option("--from", o.from,
                        "Source system: key, EPSG:nnnn or menu letter (GIS file: its CRS by "
                        "default)");
    // Split here, not by the parser: an empty name ("--to ,,") must be an
    // error, not a reason to take the next argument as the list.
    std::vector<std::string> to_lists;
    // Without allow_extra_args(false) a vector option goes on taking arguments, and "--to wgs84
    // points.csv" would swallow the input file as a second list. The option may still be repeated;
    // its lists are then joined in order.
    convert->add_option("--to", to_lists, "Target systems, comma-separated (default: all)")
        ->allow_extra_args(false);
    convert->add_option("INPUT", o.input, "Input file; standard input when absent or -");
    convert->add_option("-o,--output", o.output, "Output file (written whole or not at all)");
    convert->add_option("--format", o.format,
                        "Output format: csv, geojson or a vector format of GDAL (GPKG, "
                        "\"ESRI Shapefile\", KML, DXF...; any case; default: -o's extension, "
                        "else csv)");
    convert->add_option("--encoding", o.encoding,
                        "Input text: utf-8, windows-1252 or latin-1 (default: UTF-8; a line "
                        "that is not UTF-8 is read as Windows-1252)");
    convert->add_option("--delimiter", o.delimiter,
                        "Input delimiter: comma, semicolon, tab, blanks (default: detected)");
    // Two flags rather than one, because there are three cases: a header, no header, and neither
    // flag, which leaves it to detection.
    convert->add_flag("--header", o.header, "The first row is a header");
    convert->add_flag("--no-header", o.no_header, "There is no header row");
    convert->add_option(
        "--columns", o.columns,
        "Input columns [code,]first,second[,height] by header name or 1-based number");
    // gis_request_of takes any value other than "all" as a sign that the option was given, so the
    // default has to remain "all".
    convert->add_option("--keep", o.keep,
                        "The input's other columns kept in the output: all (default), none, or "
                        "a list of header names or 1-based numbers");
    convert->add_flag("--lonlat", o.lonlat, "Geographic columns are longitude, latitude");
    // No ignore_case here, so "DMS" is refused while "dms" is accepted, unlike the values of
    // --axes or --profile.
    convert
        ->add_option("--angles", o.angles,
                     "Geographic angles: decimal, dms or packed (GGPPSS.SSS); default decimal, "
                     "and DMS where a field holds degree, minute or second marks")
        ->check(CLI::IsMember({"decimal", "dms", "packed"}));
    convert
        ->add_option("--axes", o.axes,
                     "A cadastral source's columns named x and y: cadastral (x is X, north; "
                     "the default, said) or gis (x is east, as GIS exports write it)")
        ->check(CLI::IsMember({"cadastral", "gis"}, CLI::ignore_case));
    // A GIS run does not take this option and recognises it by a value other than 5, so an
    // explicit 5 counts as not given. The default and that test must change together.
    convert
        ->add_option("--mgrs-digits", o.mgrs_digits, "Digits per coordinate of MGRS output, 1 to 5")
        ->check(CLI::Range(1, 5));
    convert->add_flag("--decimal-comma", o.decimal_comma,
                      "CSV output with ';' between fields and ',' in numbers");
    // When this stops a run, the -o file is discarded, but rows already sent to standard output
    // stay there.
    convert->add_flag("--strict", o.strict, "Stop at the first bad row (status 1, no output file)");
    // check() tests the value without rewriting it: "CLASSIC" passes and is stored as "CLASSIC".
    // Code that compares the value must lower it first, as add_geoid does.
    convert
        ->add_option("--profile", o.profile,
                     "Formulas: exact (default) or classic (the dialogue's, bit for bit)")
        ->check(CLI::IsMember({"exact", "classic"}, CLI::ignore_case));
    convert->add_flag("--strict-area", o.strict_area,
                      "Reject rows outside their source system's area of use");
    convert->add_flag("-q,--quiet", o.quiet, "No progress line on a terminal");
    // The -o file is put in place before these four are installed, so an error while installing
    // them leaves the new -o file standing.
    convert
        ->add_option("--classic", o.classic,
                     "Also write the dialogue's GRIV.TXT, GRIV.CSV, GRIV.DXF, GRIV.LOG in DIR "
                     "(created when missing)")
        ->type_name("DIR");
    convert->add_option("--fit", o.fit,
                        "Correct the target system of a fit (griv fit -o FIT.json) on its columns")
        ->type_name("FIT.json");
    convert
        ->add_option("--grid", o.grid,
                     "NTv2 grid for the shift between its two datums (exact profile)")
        ->type_name("FILE.gsb");
    convert
        ->add_option("--grid-datums", o.grid_datums,
                     "The grid's datums when its header names none griv knows")
        ->type_name("FROM,TO");
    convert->add_flag("--types", o.types,
                      "A GIS CSV source's attributes typed by GDAL (default: kept as text)");
    convert->add_flag("--grid-fallback", o.grid_fallback,
                      "Outside the grid: the seven-parameter shift, with a warning");
    // A point list can take this option alone. In a GIS run add_geoid also demands --height
    // orthometric or --z orthometric, and refuses the classic profile.
    convert
        ->add_option("--geoid", o.geoid,
                     "Geoid model (GTX, GeoTIFF, ISG, ESRI ASCII; egm96: PROJ's data): every "
                     "target also gets <key>_H, the height above the geoid")
        ->type_name("FILE");
    convert
        ->add_option("--geoid-frame", o.geoid_frame,
                     "The model's datum or system (default: wgs84 for EGM files, else rdn2008)")
        ->type_name("DATUM");
    convert->add_flag("--geoid-fallback", o.geoid_fallback,
                      "Outside the model: converted with a warning and an empty _H");
    convert
        ->add_option("--height", o.height,
                     "The input's heights: ellipsoidal (default) or orthometric (above the "
                     "--geoid)")
        ->check(CLI::IsMember({"ellipsoidal", "orthometric"}, CLI::ignore_case));
    convert
        ->add_option("--z", o.z,
                     "GIS output Z: ellipsoidal (default) or orthometric (above the --geoid)")
        ->check(CLI::IsMember({"ellipsoidal", "orthometric"}, CLI::ignore_case));
    add_systems_file(*convert);
    convert->footer(CONVERT_FOOTER);

#ifdef GRIV_HAVE_FIT
    FitOptions fo;
    CLI::App* fit = app.add_subcommand(
        "fit", "Fit a correction of a conversion to control points known in two systems");
    fit->add_option("--from", fo.from, "System of SOURCE_LIST: key, EPSG:nnnn or menu letter")
        ->required();
    fit->add_option("--to", fo.to, "System of TARGET_LIST")->required();
    fit->add_option("SOURCE_LIST", fo.source, "Points in --from: code, coordinates[, height]")
        ->required();
    fit->add_option("TARGET_LIST", fo.target, "The same points (by code) in --to")->required();
    fit->add_option("--axes", fo.axes,
                    "A cadastral list's columns named x and y: cadastral (x is X, north; "
                    "default) or gis (x is east)")
        ->check(CLI::IsMember({"cadastral", "gis"}, CLI::ignore_case));
    fit->add_option("--model", fo.model, "rigid, similarity (default), affine or helmert7")
        ->check(CLI::IsMember({"rigid", "similarity", "affine", "helmert7"}));
    fit->add_option("--vertical", fo.vertical, "Heights: none (default), offset or plane")
        ->check(CLI::IsMember({"none", "offset", "plane"}));
    fit->add_option("--tolerance", fo.tolerance,
                    "Flag points whose horizontal leave-one-out residual exceeds M metres "
                    "(default 3 sigma0)")
        ->type_name("M")
        ->check(CLI::NonNegativeNumber);
    fit->add_option("-o,--output", fo.output, "Write the fit as JSON (for griv convert --fit)")
        ->type_name("FIT.json");
    fit->add_option("--residuals", fo.residuals, "Write the residual vectors as GeoJSON")
        ->type_name("FILE.geojson");
    fit->add_option("--plot", fo.plot, "Draw the residuals as an SVG picture")
        ->type_name("FILE.svg");
    fit->add_option("--report", fo.report,
                    "Write the report as an HTML page for printing (parameters, tests, "
                    "residuals, picture)")
        ->type_name("FILE.html");
    fit->add_option("--sigma", fo.sigma,
                    "A priori sd of a horizontal coordinate [,of a height] in metres, for the "
                    "global test and the w-tests (default: the data's sigma0)")
        ->type_name("M[,MH]");
    // The test is two-sided: 0.001 leaves 0.0005 in each tail of the normal distribution, hence
    // 3.29. The lower bound keeps the value above zero, where the limit would be infinite.
    fit->add_option("--alpha", fo.alpha, "Significance of each w-test (default 0.001: |w| > 3.29)")
        ->type_name("A")
        ->check(CLI::Range(1e-12, 0.5));
    // Here the parser does the splitting, so "12,15" arrives as two codes.
    fit->add_option("--exclude", fo.exclude,
                    "Leave these codes out of the fit: check points, with residuals against it")
        ->type_name("CODE,...")
        ->delimiter(',');
    fit->add_flag("--strict", fo.strict, "A code in one list only is an error (default: warned, left out)");
    add_systems_file(*fit);
    fit->add_option("--lang", fo.lang, "Language of the report: it or en (default: from the locale)")
        ->check(CLI::IsMember({"it", "en"}));
    fit->footer(
        "\nBoth lists are read as griv convert reads its input (code, first, second coordinate\n"
        "in the system's own order, optional height; delimiter and header detected), joined by\n"
        "code. The fit corrects griv's own conversion from --from to --to: residuals are known\n"
        "minus fitted, in metres. Exit status: 0 fitted, 1 points rejected or unusable for the\n"
        "model, 2 usage or file error.\n"
        "\nExample:\n"
        "  griv fit --from cat-siena --to rdn2008-utm32 --model rigid --vertical offset \\\n"
        "      cadastral.csv gnss.csv -o fit.json --plot fit.svg\n"
        "  griv convert --from cat-siena --to rdn2008-utm32 --fit fit.json survey.csv\n");
#endif

    // Help and version requests are thrown as exceptions derived from ParseError, so their
    // handlers must come before its own; otherwise --help would end as an error with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Prints the help of the command being parsed, or the general help when there is none, and
        // gives status 0.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion&) {
        std::printf("griv %.*s\n", static_cast<int>(version().size()), version().data());
        return 0;
    } catch (const CLI::ParseError& e) {
        // The leading space belongs to the word, so that the hint reads 'griv convert --help' with
        // a command and 'griv --help' without one.
        const char* command = convert->parsed() ? " convert" : "";
#ifdef GRIV_HAVE_FIT
        if (fit->parsed()) command = " fit";
#endif
        std::fprintf(stderr, "griv: %s (try 'griv%s --help')\n", e.what(), command);
        return 2;
    }
    // "wgs84,gb-west" gives "wgs84" from position 0 and "gb-west" from position 6. Empty names are
    // kept, so ",," adds three of them for the later name check to refuse. Without --to the list
    // stays empty, which stands for all systems.
    for (const std::string& list : to_lists) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = list.find(',', start);
            // When no comma is left, comma is npos and the length is huge; substr cuts it at the
            // end of the text. A start equal to the text's size is also valid and gives an empty
            // name.
            o.to.push_back(list.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    // An empty variable counts the same as an unset one: the string stays empty and nothing is
    // loaded.
    if (systems_file.empty())
        if (const char* env = std::getenv("GRIV_SYSTEMS")) systems_file = env;
    if (!systems_file.empty()) {
        try {
            load_systems(systems_file);
        } catch (const SystemsFileError& e) {
            // This reason is printed as it is, without the "griv:" prefix that the handler below
            // adds.
            std::fprintf(stderr, "%.*s\n", static_cast<int>(e.reason().size()), e.reason().data());
            return 2;
        } catch (const Error& e) {
            std::fprintf(stderr, "griv: %.*s\n", static_cast<int>(e.reason().size()), e.reason().data());
            return 2;
        }
        // Passes on the path actually used, whether from the option or the environment, because
        // gis_request_of copies it into the GIS module's request.
        o.systems = systems_file;
    }
    if (convert->parsed()) return run_convert(o);
#ifdef GRIV_HAVE_FIT
    if (fit->parsed()) return run_fit(fo);
#endif
    // The same command has two outputs: a definition when the options ask for one, otherwise the
    // table.
    if (app.got_subcommand("systems")) return wants_definition(so) ? run_systems(so) : print_systems();
    std::fprintf(stderr, "griv: a command is needed: convert or systems (try 'griv --help')\n");
    return 2;
}

}  // namespace griv::cli
