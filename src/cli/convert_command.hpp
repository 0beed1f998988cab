// griv convert: rows of points in, one row of every target system out.
#pragma once

#include <string>
#include <vector>

namespace griv::cli {

struct ConvertOptions {
    std::string systems;  // the systems file loaded (--systems or GRIV_SYSTEMS); empty: none
    std::string from;
    std::vector<std::string> to;  // empty: every system
    std::string input = "-";
    std::string output;          // empty: standard output
    std::string format;          // csv or geojson, any case; empty: from -o's extension, else csv
    std::string encoding;        // utf-8, windows-1252 or latin-1; empty: detected
    std::string delimiter;       // empty: detected
    bool header = false, no_header = false;
    std::string columns;
    std::string keep = "all";  // the input's other columns kept: all, none, or a list
    bool lonlat = false;
    std::string angles;  // decimal, dms or packed; empty: decimal, DMS where a field has its marks
    std::string axes;    // a cadastral x/y pair: cadastral or gis; empty: cadastral, said
    int mgrs_digits = 5;
    bool decimal_comma = false;
    bool strict = false;
    std::string profile;  // exact or classic; empty: exact, classic with --classic
    bool strict_area = false;  // reject rows outside their source system's area
    bool quiet = false;
    std::string classic;  // empty: no dialogue files
    std::string fit;      // FIT.json of griv fit: its target corrected; empty: none
    std::string grid;         // NTv2 file: the shift between its datums; empty: none
    std::string grid_datums;  // "FROM,TO" in place of the grid's header; empty: the header's
    bool grid_fallback = false;  // outside the grid: the seven parameters, warned
    std::string geoid;         // geoid model file, or "egm96"; empty: none
    std::string geoid_frame;   // the model's datum or system; empty: from its name
    bool geoid_fallback = false;  // outside the model: converted, warned, no _H
    std::string height;        // ellipsoidal (empty too) or orthometric: the input's heights
    std::string z;             // GIS output Z: ellipsoidal (empty too) or orthometric
    bool types = false;          // a GIS CSV layer's attributes typed by GDAL (else text)
};

// What a run that read its input to the end did: every record read was the
// header, converted or rejected.
struct ConvertCounts {
    bool header = false;
    long converted = 0, rejected = 0;
};

// Exit status 0, 1 or 2 (see cli.hpp); messages on standard error. `counts`,
// when given, receives the counts of a run that got to its end (status 0 or 1).
int run_convert(const ConvertOptions& options, ConvertCounts* counts = nullptr);

}  // namespace griv::cli
