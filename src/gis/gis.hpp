// GIS files in and out: any vector source GDAL's OGR reads, converted vertex
// by vertex with the library's conversion, written in any vector format OGR
// writes.
//
// The work is done by a module loaded on demand (griv_gis_ogr.so, linking
// GDAL), so that a run of point lists or of the dialogue never loads GDAL and
// the program runs where GDAL is not installed. Built without GDAL
// (GRIV_GDAL=OFF), a GIS run stops with a usage message and status 2.
//
// Geometries (see "Axis orders at the edges" in griv/griv.hpp): x is the
// eastward coordinate, y the northward, as GIS programs
// draw them: geographic x = longitude, y = latitude (decimal degrees, the
// system's own prime meridian); grid x = easting, y = northing; cadastral
// x = Y, y = X of the report (Y eastward, X northward of the origin). z, when
// a geometry has one, is the height (m) on the system's datum. Sources are
// read in the same order whatever axis order their CRS states.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "intake/row_reader.hpp"
#include "intake/table.hpp"
#include "output/staging.hpp"

namespace griv::gis {

struct GisRequest {
    std::string source;            // path of the vector source
    std::string from;              // source system name; empty: each layer's CRS
    std::vector<std::string> to;   // target system names (one output layer each)
    std::string profile;           // "exact" (empty too) or "classic", any case
    std::string output;            // the file written (replaced whole or not at all)
    std::string format;            // GDAL driver name or extension, any case;
                                   // empty: from output's extension
    bool strict = false;           // first rejected feature: nothing written, status 1
    bool strict_area = false;      // reject a feature with a vertex outside its area
    // A point-list option given that a GIS layer has no use for: a usage
    // error naming it when the source is a layer (a point table, a CSV
    // without a WKT column or a spreadsheet, takes them all).
    std::string misplaced_option;
    // A point-list option no GIS run takes (the dialogue's files, grids, fits,
    // MGRS digits, decimal-comma CSV): a usage error naming it.
    std::string unsupported_option;
    // A point table source: read by the intake's rules, as griv convert
    // reads a point list (its columns, axes, angles, encoding).
    bool point_table = false;  // the source is one (the command line decides)
    intake::TableOptions table;
    bool types = false;        // a CSV layer's attributes typed by GDAL (else text)
    // Makes the OutputFile (output/output_file.hpp, open_staged) the output
    // is written through, for request.output; null with the reason in `why`
    // when it cannot be made.
    std::function<std::unique_ptr<output::Staging>(const std::string& output, std::string& why)>
        stage;
    // Heights above a geoid (--geoid with --height orthometric or --z
    // orthometric), the model the caller's: `geoid` takes a vertex of a
    // source system (its catalogue position; c1, c2, h in the system's own
    // order and units) and turns h into its height above the geoid, or with
    // to_ellipsoidal back into the ellipsoidal height; false outside the
    // model, whose name `geoid_name` is (a feature with such a vertex is
    // rejected "outside the geoid NAME"). Empty: no geoid.
    std::function<bool(int system, double c1, double c2, double& h, bool to_ellipsoidal)> geoid;
    std::string geoid_name;
    bool height_orthometric = false;  // the sources' Z is above the geoid
    bool z_orthometric = false;       // the outputs' Z is above the geoid
    // The systems file the program loaded (griv::load_systems), loaded by
    // the module into its own catalogue before anything is read; empty: none.
    std::string systems_file;
};

// Whether `griv convert` with this input, output (-o, may be empty) and
// --format (may be empty) is a GIS run: an input whose extension names a
// vector format other than a point list (gpkg, shp, kml, dxf, fgb, geojson,
// ...) or a CSV whose header has a WKT column; or an output format or
// extension other than the point-list writers' csv and geojson. Reads at most
// the input's first line; GDAL is not loaded.
bool is_gis_run(const std::string& input, const std::string& output, const std::string& format);

// Converts request.source into request.output. Messages on standard error:
// rejected features as SOURCE:FEATURE_ID: reason, usage and file errors as one
// line. Exit status: 0 every feature converted, 1 features rejected (the
// others written), 2 usage or file error (nothing written).
int convert_gis(const GisRequest& request);

// Whether a path names a spreadsheet (.xlsx, .ods), read as a point table.
bool is_sheet(const std::string& path);

// The first sheet of a spreadsheet as records, one a row, each cell's text a
// field (GDAL's XLSX and ODS drivers, in the module); null with the reason in
// `why` when it cannot be read or GDAL is missing.
std::unique_ptr<intake::RecordSource> open_sheet(const std::string& path, std::string& why);

}  // namespace griv::gis
