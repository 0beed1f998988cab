// griv.Geoid: a geoid model (griv/geoid.hpp) on NumPy arrays, and the model a
// geoid= argument of convert_all names. Present when the library was built
// with PROJ.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "extra_bindings.hpp"
#include "points.hpp"

#ifdef GRIV_HAVE_PROJ
#include "griv/geoid.hpp"
#endif

namespace py = pybind11;

#ifdef GRIV_HAVE_PROJ
namespace {

using griv_python::at_point;
using griv_python::broadcast_points;

// Marks a point without a value, so the output keeps the shape of the broadcast input.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Errors of opening a model as ValueError, the message without "griv: ".
std::shared_ptr<griv::Geoid> open_geoid(const std::string& path,
                                        const std::optional<std::string>& frame) {
    try {
        // The name is resolved inside the try as well, so a griv::Error from geoid_path is
        // reported in the same way as one from reading the model.
        return std::make_shared<griv::Geoid>(griv::geoid_path(path), frame ? *frame : "");
    } catch (const griv::Error& e) {
        // Must not return: nothing follows it, and the function would end without a value.
        griv_python::raise_error(e);
    }
}

// One number a point of arrays broadcast together; outside ValueError or NaN.
template <class F>
py::object each_point(const py::object& c1, const py::object& c2, const py::object& h,
                      const std::string& errors, const griv::Geoid& g, F f) {
    // The errors word is resolved once, before the loop, and then applies to both ways a point can
    // fail below.
    const bool nan = griv_python::nan_errors(errors);
    const griv_python::Points p = broadcast_points(c1, c2, h);
    griv_python::Doubles out(p.shape);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Declared outside the try so that it is still empty after a caught error; with
        // errors="nan" such a point falls through to the NaN at the end of the loop.
        std::optional<double> v;
        try {
            v = f(p[i]);
        } catch (const griv::Error& e) {
            if (!nan) griv_python::raise_at(e, p.scalar, i);
        }
        // Handles a lookup that returned no value without throwing. A point whose c1 is NaN or
        // infinite is let through even with errors="raise", so gaps in the input stay gaps: if f
        // has no value for the second point of [45, nan], the result is a number and NaN.
        if (!v && !nan && std::isfinite(p[i].c1))
            griv_python::raise_at(griv::OutsideArea("outside the geoid " + g.path()), p.scalar, i);
        out.mutable_data()[i] = v ? *v : NaN;
    }
    // Scalar input gives a plain Python float instead of an array holding one number.
    if (p.scalar) return py::float_(out.data()[0]);
    // The move hands the array's reference to the py::object return value, which is a different
    // type from out.
    return std::move(out);
}

}  // namespace

// Gives back shared ownership, so a model taken from a Python object stays alive for as long as
// the caller holds the pointer, even if Python drops its own reference.
std::shared_ptr<const griv::Geoid> geoid_argument(const py::object& geoid) {
    if (geoid.is_none()) return nullptr;
    if (py::isinstance<griv::Geoid>(geoid)) return geoid.cast<std::shared_ptr<griv::Geoid>>();
    // Each call with a str opens the model again, while a griv.Geoid is reused, which pays for
    // repeated calls. Only a real str is taken: a pathlib.Path ends in the TypeError below.
    if (py::isinstance<py::str>(geoid)) return open_geoid(geoid.cast<std::string>(), std::nullopt);
    throw py::type_error("geoid takes a griv.Geoid, a path or \"egm96\"");
}
#else
// None works in this build too, so calls that use no geoid model behave alike with and without
// PROJ; any other argument gets the ValueError, whatever its type.
std::shared_ptr<const griv::Geoid> geoid_argument(const py::object& geoid) {
    if (geoid.is_none()) return nullptr;
    throw py::value_error("geoid models need a griv built with PROJ");
}
#endif

void bind_geoid(py::module_& m) {
#ifndef GRIV_HAVE_PROJ
    (void)m;
#else
    // The shared_ptr holder is required by geoid_argument, which casts the Python object to a
    // shared_ptr; with pybind11's default holder that cast could not share ownership.
    py::class_<griv::Geoid, std::shared_ptr<griv::Geoid>>(m, "Geoid", R"(A geoid model: the undulation N (m) of the geoid above the ellipsoid and
heights above the geoid H = h - N. path: a GTX or GeoTIFF vertical grid (read
by PROJ's vgridshift, the file named and no other), an ISG or ESRI ASCII text
grid (.isg, .gri, .asc), or "egm96" (PROJ's egm96_15.gtx: about a metre in
Italy, against centimetres for a national model). frame: the datum (or a system
of it) the model is given on, among roma40, ed50, wgs84, rdn2008, etrs89; None:
wgs84 for a name holding "egm", else rdn2008. ValueError for a file that
cannot be read or is damaged (its reason said).)")
        .def(py::init(&open_geoid), py::arg("path"), py::arg("frame") = py::none())
        .def_property_readonly("path", &griv::Geoid::path)
        .def_property_readonly("format", [](const griv::Geoid& g) { return std::string(g.format()); })
        .def_property_readonly("frame",
                               [](const griv::Geoid& g) { return std::string(g.frame_datum()); })
        .def_property_readonly("frame_inferred", &griv::Geoid::frame_inferred)
        .def(
            "undulation",
            [](const griv::Geoid& g, const py::object& lat, const py::object& lon,
               const std::string& errors) {
                // The 0.0 only fills the height that each_point expects; the lambda reads c1 as
                // latitude and c2 as longitude and ignores the rest.
                return each_point(lat, lon, py::float_(0.0), errors, g,
                                  [&](const griv::Coordinates& p) { return g.undulation(p.c1, p.c2); });
            },
            py::arg("lat"), py::arg("lon"), py::arg("errors") = "raise",
            "The undulation N (m) at latitudes, longitudes (degrees) on the model's frame. "
            "Outside the model ValueError, or NaN with errors=\"nan\".")
        .def(
            "orthometric",
            [](const griv::Geoid& g, const std::string& source, const py::object& c1,
               const py::object& c2, const py::object& h, const std::string& errors) {
                // Resolved once for the whole array. The lambda captures it by reference, which
                // holds because each_point has finished with it before this function returns.
                const griv::SystemId from = griv_python::system_of(source);
                return each_point(c1, c2, h, errors, g, [&](const griv::Coordinates& p) {
                    return g.orthometric(from, p);
                });
            },
            py::arg("source"), py::arg("c1"), py::arg("c2"), py::arg("h"),
            py::arg("errors") = "raise",
            "Heights above the geoid (m) of points of `source` whose h is ellipsoidal on its datum.")
        .def(
            "ellipsoidal",
            [](const griv::Geoid& g, const std::string& source, const py::object& c1,
               const py::object& c2, const py::object& h, const std::string& errors) {
                // The counterpart of orthometric, with h now read as a height above the geoid. For
                // a source on the model's own frame and N = 48, orthometric turns 100 into 52 and
                // this turns 52 back into 100.
                const griv::SystemId from = griv_python::system_of(source);
                return each_point(c1, c2, h, errors, g, [&](const griv::Coordinates& p) {
                    return g.ellipsoidal(from, p);
                });
            },
            py::arg("source"), py::arg("c1"), py::arg("c2"), py::arg("h"),
            py::arg("errors") = "raise",
            "Ellipsoidal heights (m) on `source`'s datum of points whose h is above the geoid.");
#endif
}
