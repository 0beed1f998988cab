// The GIS run's decision and the loading of the module that does it.
#include "gis/gis.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace griv::gis {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Extensions of vector formats that are not point lists, lower case; cxf: a
// cadastral sheet, read by the intake (intake/cxf.hpp) and converted as a GIS source.
constexpr std::string_view GIS_EXTENSIONS[] = {
    "gpkg", "shp", "dbf", "kml",    "kmz", "dxf",      "fgb",     "gml",
    "gpx",  "tab", "mif", "sqlite", "gdb", "geojsonl", "geojson", "json",
    "cxf"};
// Of those, the ones the point-list writers write (--format geojson).
constexpr std::string_view ROW_OUTPUT_EXTENSIONS[] = {"geojson", "json"};

std::string extension_of(const std::string& path) {
    std::string e = fs::path(path).extension().string();
    if (!e.empty()) e.erase(0, 1);
    return lower(e);
}

template <std::size_t N>
bool one_of(std::string_view x, const std::string_view (&list)[N]) {
    for (std::string_view e : list)
        if (x == e) return true;
    return false;
}

// A CSV header naming a WKT column ("WKT", quoted or not): a table of
// geometries. The header is read by the point tables' own reader.
bool csv_has_wkt_column(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    intake::RowReader reader(in);
    intake::Record header;
    std::string error;
    if (!reader.next(header, error)) return false;
    for (std::size_t i = 0; i < header.fields.size(); ++i)
        if (lower(header.fields[i]) == "wkt") return true;
    return false;
}

#ifdef GRIV_HAVE_GDAL
const char* const MODULE_NAME = "griv_gis_ogr.so";

std::string self_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}
#endif

}  // namespace

bool is_gis_run(const std::string& input, const std::string& output, const std::string& format) {
    const std::string f = lower(format);
    if (!f.empty() && f != "csv" && f != "geojson") return true;
    const std::string out_ext = extension_of(output);
    if (!output.empty() && output != "-" && one_of(out_ext, GIS_EXTENSIONS) &&
        !one_of(out_ext, ROW_OUTPUT_EXTENSIONS))
        return true;
    if (input.empty() || input == "-") return false;
    const std::string in_ext = extension_of(input);
    if (one_of(in_ext, GIS_EXTENSIONS)) return true;
    // A named pipe is not looked into: its first bytes are the reader's.
    std::error_code ec;
    return in_ext == "csv" && fs::is_regular_file(input, ec) && csv_has_wkt_column(input);
}

bool is_sheet(const std::string& path) {
    const std::string e = extension_of(path);
    return e == "xlsx" || e == "ods";
}

#ifdef GRIV_HAVE_GDAL
namespace {

// The module's entry point `name`, the module loaded once; null with the
// reason in `why`.
void* module_entry(const char* name, std::string& why) {
    // Next to the program (the build folder), in the library folder of the
    // prefix it is installed in, in the one it was configured for.
    const std::string self = self_folder();
    const std::string installed = self.empty() ? self : self + "/../" GRIV_GIS_MODULE_LIBDIR "/griv";
    for (const std::string& dir : {self, installed, std::string(GRIV_GIS_MODULE_DIR)}) {
        if (dir.empty()) continue;
        const std::string path = dir + "/" + MODULE_NAME;
        if (::access(path.c_str(), F_OK) != 0) continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* e = ::dlerror();
            why = e ? e : path;
            continue;
        }
        if (void* entry = ::dlsym(module, name)) return entry;  // stays loaded until exit
        why = path + " has no entry point " + name;
    }
    why = std::string("GIS files need the module ") + MODULE_NAME + ", which cannot be loaded" +
          (why.empty() ? " (not installed)" : ": " + why);
    return nullptr;
}

}  // namespace
#endif

int convert_gis(const GisRequest& request) {
#ifdef GRIV_HAVE_GDAL
    using Entry = int (*)(const GisRequest*);
    std::string why;
    if (void* entry = module_entry("griv_gis_ogr_convert", why))
        return reinterpret_cast<Entry>(entry)(&request);
    std::fprintf(stderr, "griv: %s\n", why.c_str());
#else
    const std::string what = !request.format.empty() ? "--format " + request.format
                             : is_gis_run("", request.output, "") ? request.output
                                                                  : request.source;
    std::fprintf(stderr,
                 "griv: %s: GIS files need GDAL, and griv was built without it (GRIV_GDAL=OFF)\n",
                 what.c_str());
#endif
    return 2;
}

std::unique_ptr<intake::RecordSource> open_sheet(const std::string& path, std::string& why) {
#ifdef GRIV_HAVE_GDAL
    using Entry = intake::RecordSource* (*)(const std::string*, std::string*);
    if (void* entry = module_entry("griv_gis_ogr_sheet", why))
        return std::unique_ptr<intake::RecordSource>(reinterpret_cast<Entry>(entry)(&path, &why));
    return nullptr;
#else
    why = path + ": spreadsheets are read through GDAL, and griv was built without it "
                 "(GRIV_GDAL=OFF)";
    return nullptr;
#endif
}

}  // namespace griv::gis
