// The usual header names of a point list's columns, lower case: what a GIS
// export, a spreadsheet or a surveyor's list calls a coordinate, a height or
// a point's code. The intake's rules (intake/table.hpp) and the GIS sources read them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace griv::column_names {

using Names = std::span<const std::string_view>;

inline constexpr std::string_view LATITUDE[] = {"lat", "latitude", "latitudine", "y", "phi"};
inline constexpr std::string_view LONGITUDE[] = {"lon",  "long", "lng",   "longitude",
                                                 "longitudine", "x", "lambda"};
inline constexpr std::string_view EAST[] = {"x", "e", "est", "east", "easting", "este"};
inline constexpr std::string_view NORTH[] = {"y", "n", "nord", "north", "northing"};
// A cadastral system's own X (northward) and Y (eastward).
inline constexpr std::string_view CADASTRAL_X[] = {"x", "n", "nord", "north", "northing"};
inline constexpr std::string_view CADASTRAL_Y[] = {"y", "e", "est", "east", "easting"};
inline constexpr std::string_view HEIGHT[] = {"h",         "z",        "q",   "quota",
                                              "height",    "elevation", "altitude", "alt",
                                              "altezza"};
inline constexpr std::string_view MGRS[] = {"mgrs", "ref", "reference", "riferimento"};
// In order of preference, not of the columns.
inline constexpr std::string_view CODE[] = {"code", "codice", "cod", "punto", "point",
                                            "name", "nome",   "id",  "fid"};

// The names of the lists, each once, in their order, between commas.
inline std::string joined(std::initializer_list<Names> lists) {
    std::string out;
    for (Names list : lists)
        for (std::string_view name : list) {
            const std::string n(name);
            if (("," + out + ",").find("," + n + ",") != std::string::npos) continue;
            if (!out.empty()) out += ',';
            out += n;
        }
    return out;
}

}  // namespace griv::column_names
