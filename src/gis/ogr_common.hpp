// What the two halves of the GIS module (ogr_convert.cpp reads and converts,
// ogr_output.cpp writes) share: how a run stops early, and GDAL's reason.
// Internal to the module griv_gis_ogr.so.
#pragma once

#include <string>
#include <string_view>

#include <cpl_error.h>

namespace griv::gis {

// How a run ends early: status 2, a usage mistake (with the --help hint) or a
// file that cannot be read or written.
struct Stop {
    std::string message;
    bool usage;
};
[[noreturn]] inline void usage_error(const std::string& m) { throw Stop{m, true}; }
[[noreturn]] inline void file_error(const std::string& m) { throw Stop{m, false}; }

inline std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// GDAL's last error message, for the reason of a failure: ": message", or
// nothing when GDAL gave none.
inline std::string gdal_reason() {
    const char* m = CPLGetLastErrorMsg();
    return m && *m ? std::string(": ") + m : std::string();
}

}  // namespace griv::gis
