// griv.proj_string(key) and griv.wkt(key): a system's PROJ string and WKT2
// definition, for pyproj, GDAL and QGIS.
#include <pybind11/pybind11.h>

#include <string>

#include "griv/griv.hpp"
#include "points.hpp"
#ifdef GRIV_HAVE_PROJ
#include "crs/wkt.hpp"
#endif

namespace py = pybind11;

using griv_python::system_of;

// Registers two Python functions that turn a system's name into a definition string: the name is
// resolved by system_of and the resulting id goes to the library. Both names exist in every build,
// but the second can only produce text when PROJ was compiled in.
void bind_crs(py::module_& m) {
    m.def(
        "proj_string", [](const std::string& key) { return griv::proj_string(system_of(key)); },
        py::arg("system"),
        R"(The system as a PROJ CRS string ("+type=crs"), bound to WGS 84 by one
+towgs84 set: the composite of its datum's shift from Roma 1940 and WGS84's.
Within a few centimetres of griv.convert (PROJ reverses +towgs84 by its
transposed matrix; griv's shifts are left through their exact inverses):
griv.wkt(system) carries the exact shift. Axes: longitude, latitude; easting,
northing; cadastral Y (east), X (north). ValueError for an MGRS system (the
message names the UTM system to use) or an unknown one.)");
    // The build switch sits inside the body, so without PROJ a caller gets a ValueError at the
    // call instead of a missing attribute.
    m.def(
        "wkt",
        [](const std::string& key) -> std::string {
#ifdef GRIV_HAVE_PROJ
            return griv::wkt(system_of(key));
#else
            // Called only for its failure: a name it rejects is reported as such before the
            // message about the build.
            system_of(key);
            throw py::value_error("this griv was built without PROJ: no WKT (proj_string works)");
#endif
        },
        py::arg("system"),
        R"(The system as a WKT2:2019 BOUNDCRS named "<key>: <description>", 3D
(ellipsoidal height third), bound to WGS 84 (EPSG:4979) by the exact datum
shift through Roma 1940 as a PROJ pipeline: PROJ (pyproj, QGIS, cs2cs)
reproduces griv.convert with it to a fraction of a millimetre. ValueError for
an MGRS system or an unknown one.)");
}
