// griv.DatumGrid: an NTv2 grid in place of the seven-parameter shift between
// its two datums (griv/datum_grid.hpp), on NumPy arrays. Present when the
// library was built with PROJ.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "points.hpp"

#ifdef GRIV_HAVE_PROJ
#include "griv/datum_grid.hpp"
#endif

namespace py = pybind11;

#ifdef GRIV_HAVE_PROJ
namespace {

using griv_python::at_point;
using griv_python::broadcast_points;
using griv_python::Outputs;

// Fills lat, lon and height of a point that failed when errors asks for NaN, so it keeps its slot
// and the results stay aligned with the input arrays.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The grid; a UserWarning where its header's ellipsoids are not the pair's.
griv::DatumGrid open_grid(const std::string& path,
                          const std::optional<std::pair<std::string, std::string>>& datums) {
    griv::DatumGrid g = datums ? griv::DatumGrid(path, datums->first, datums->second)
                               : griv::DatumGrid(path);
    // PyErr_WarnEx returns nonzero when Python's warning filter turns the warning into an
    // exception, as under -W error. The Python error is then already set, so error_already_set
    // only carries it out, and the constructor fails without handing over a grid.
    if (const std::string m = g.ellipsoid_mismatch(); !m.empty())
        if (PyErr_WarnEx(PyExc_UserWarning, m.c_str(), 1) != 0) throw py::error_already_set();
    return g;
}

// The grid's shift of lat, lon arrays one way; outside the grid ValueError or NaN.
py::tuple shift(const griv::DatumGrid& g, bool inverse, const py::object& lat,
                const py::object& lon, const std::string& errors) {
    const bool nan = griv_python::nan_errors(errors);
    // The grid moves positions only, so a scalar 0.0 fills the height and broadcasts against
    // whatever shape lat and lon have.
    const griv_python::Points p = broadcast_points(lat, lon, py::float_(0.0));
    Outputs out(p.shape);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // A point outside the grid comes back as an empty optional, not as an exception, which is
        // why this loop has no try block while convert has one.
        const auto r = inverse ? g.inverse(p[i]) : g.forward(p[i]);
        // The OutsideGrid error is built here only to give raise_at a message, together with the
        // flat index i of the point. The first outside point ends the call and no partial arrays
        // are returned; with errors="nan" the loop goes on.
        if (!r && !nan) griv_python::raise_at(griv::OutsideGrid("outside the grid " + g.path()), p.scalar, i);
        out.set(i, r ? *r : griv::Coordinates{NaN, NaN, NaN});
    }
    // Outputs holds three columns; the third belongs to the filler height and is dropped from the
    // returned pair.
    const py::tuple t = out.result(p.scalar);
    return py::make_tuple(t[0], t[1]);
}

// Converts one point at a time through convert_some, asking for a single target. Unlike shift it
// returns all three coordinates, and a failure reaches it as a griv::Error.
py::tuple convert(const griv::DatumGrid& g, const std::string& source, const std::string& target,
                  const py::object& c1, const py::object& c2, const py::object& h,
                  const std::string& errors, bool fallback) {
    const bool nan = griv_python::nan_errors(errors);
    const griv::SystemId from = griv_python::system_of(source), to = griv_python::system_of(target);
    const griv_python::Points p = broadcast_points(c1, c2, h);
    Outputs out(p.shape);
    // One slot per system, because results are addressed by SystemId::index: for a target of index
    // 7, all[7] is read. It is allocated once outside the loop and reused by each point, so a slot
    // must be read before the next call.
    std::vector<griv::Result> all(griv::systems().size());
    // Restricts the request to the target, whose slot is the only one read below.
    const griv::SystemId wanted[] = {to};
    for (std::size_t i = 0; i < p.size(); ++i) {
        try {
            // With fallback set, a point outside the grid takes the seven-parameter shift in here
            // and never reaches the catch.
            g.convert_some(from, p[i], wanted, all, griv::MGRS_DIGITS_MAX, fallback);
            out.set(i, all[to.index].coord);
        } catch (const griv::Error& e) {
            // Only griv::Error is tied to a point; another exception, such as a failed allocation,
            // leaves the loop even with errors="nan". With NaN allowed, three points whose second
            // fails give a valid row, a NaN row and a valid row.
            if (!nan) griv_python::raise_at(e, p.scalar, i);
            out.set(i, {NaN, NaN, NaN});
        }
    }
    return out.result(p.scalar);
}

}  // namespace
#endif

void bind_datum_grid(py::module_& m) {
#ifndef GRIV_HAVE_PROJ
    (void)m;
#else
    // The constructor is open_grid, so the ellipsoid check runs each time Python opens a grid. In
    // convert, fallback comes after kw_only and cannot be passed by position.
    py::class_<griv::DatumGrid>(m, "DatumGrid", R"(An NTv2 grid (.gsb) the user owns, in place of the
seven-parameter shift between its two datums for the positions (heights
follow the seven parameters). The datums come from the file's SYSTEM_F and
SYSTEM_T (R40, MM1940, Roma40; E50, ED50; F00, ETRF2000, RDN2008; F89,
ETRF89, ETRS89, IGM95; WGS84) or from datums=(FROM, TO), datum keys or any
system of the datum. Reading and interpolation are PROJ's hgridshift.)")
        .def(py::init(&open_grid), py::arg("path"), py::arg("datums") = py::none())
        .def_property_readonly("path", &griv::DatumGrid::path)
        .def_property_readonly("from_datum",
                               [](const griv::DatumGrid& g) { return std::string(g.from_datum()); })
        .def_property_readonly("to_datum",
                               [](const griv::DatumGrid& g) { return std::string(g.to_datum()); })
        .def_property_readonly("header", [](const griv::DatumGrid& g) {
            return py::make_tuple(g.overview().system_from, g.overview().system_to);
        }, "SYSTEM_F and SYSTEM_T as the file writes them.")
        .def_property_readonly("subgrids",
                               [](const griv::DatumGrid& g) { return g.overview().subgrids; })
        .def_property_readonly("ellipsoid_mismatch", &griv::DatumGrid::ellipsoid_mismatch,
                               "Where the header's MAJOR_F or MAJOR_T is not the semi-major axis "
                               "of the pair's ellipsoid, a sentence saying so (also given as a "
                               "UserWarning when the grid is opened); \"\" otherwise.")
        .def(
            "forward",
            [](const griv::DatumGrid& g, const py::object& lat, const py::object& lon,
               const std::string& errors) { return shift(g, false, lat, lon, errors); },
            py::arg("lat"), py::arg("lon"), py::arg("errors") = "raise",
            "The grid's shift from its first datum to its second: latitude, longitude in degrees "
            "(Greenwich). Outside the grid ValueError, or NaN with errors=\"nan\".")
        .def(
            "inverse",
            [](const griv::DatumGrid& g, const py::object& lat, const py::object& lon,
               const std::string& errors) { return shift(g, true, lat, lon, errors); },
            py::arg("lat"), py::arg("lon"), py::arg("errors") = "raise",
            "The shift back, iterated as PROJ iterates it.")
        .def(
            "shifts",
            [](const griv::DatumGrid& g, const std::string& source, const std::string& target) {
                // Needs no points: the answer depends on the two systems alone, so a caller can
                // ask before converting.
                return g.shifts(griv_python::system_of(source), griv_python::system_of(target));
            },
            py::arg("source"), py::arg("target"),
            "Whether a conversion from source to target goes through the grid.")
        .def("convert", &convert, py::arg("source"), py::arg("target"), py::arg("c1"),
             py::arg("c2"), py::arg("h") = 0.0, py::arg("errors") = "raise", py::kw_only(),
             py::arg("fallback") = false,
             R"(As griv.convert (exact profile), through the grid where the source's and the
target's datums are its pair. A point outside the grid raises ValueError, is NaN
with errors="nan", or takes the seven-parameter shift with fallback=True.)");
#endif
}
