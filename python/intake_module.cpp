// The intake's table rules bound for the pandas and Dask front ends
// (griv._griv._table_layout, griv._griv._read_points): a frame's columns are
// chosen and its text fields read by the very rules griv convert reads a
// table by, not by a copy of them in Python.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extra_bindings.hpp"
#include "griv/griv.hpp"
#include "intake/table.hpp"
#include "points.hpp"

namespace py = pybind11;

namespace {

py::object index_or_none(int i) { return i >= 0 ? py::object(py::int_(i)) : py::none(); }

griv::intake::Axes axes_named(const std::string& axes) {
    if (axes.empty()) return griv::intake::Axes::Unset;
    if (axes == "cadastral") return griv::intake::Axes::Cadastral;
    if (axes == "gis") return griv::intake::Axes::Gis;
    throw py::value_error("axes must be \"cadastral\" or \"gis\", not \"" + axes + "\"");
}

// (code, c1, c2, h, said): 0-based positions (None: no such column) of the
// columns the names give by griv convert's rules, and what was chosen;
// `columns` griv convert's --columns text (empty: by name, else by position).
py::tuple table_layout(const std::vector<std::string>& names, const std::string& source,
                       const std::string& columns, bool lonlat, const std::string& axes) {
    const griv::SystemId from = griv_python::system_of(source);
    const griv::Kind kind = griv::info(from).kind;
    const bool mgrs = kind == griv::Kind::Mgrs;
    griv::intake::Layout l;
    std::string said;
    try {
        l = griv::intake::layout_of(columns, mgrs);
        if (!columns.empty()) {
            l.resolve(names);
        } else if (!griv::intake::layout_from_names(names, from, lonlat, axes_named(axes), l,
                                                    said)) {
            const int coords = mgrs ? 1 : 2, n = static_cast<int>(names.size());
            if (n != coords + 1 && n != coords + 2)
                throw py::value_error(
                    "the frame has " + std::to_string(n) + " columns and names no " +
                    (mgrs ? "MGRS reference" : "coordinates") +
                    " by a usual name: name them with columns= " +
                    (mgrs ? "[code,]reference[,height]" : "[code,]first,second[,height]"));
            l = griv::intake::layout_of("", mgrs);
            if (n == coords + 1) l.h.index = griv::intake::Slot::ABSENT;
        } else if (lonlat) {
            // The layout keeps the longitude first; a frame's plan wants the
            // system's order.
            std::swap(l.c1.index, l.c2.index);
        }
    } catch (const griv::intake::ColumnsError& e) {
        throw py::value_error(std::string(e.reason()));
    }
    return py::make_tuple(index_or_none(l.code.index), index_or_none(l.c1.index),
                          index_or_none(l.c2.index), index_or_none(l.h.index), said);
}

// The points of text fields (one list a coordinate, None or "" for a missing
// height) read by the intake: (c1, c2, h) float64 arrays, and the first bad
// row as (row, field 1-based of c1/c2/h, reason) or None. With `nan` every bad
// row holds NaN and the first is still named.
py::tuple read_points(const std::string& source, const std::vector<std::string>& c1,
                      const std::vector<std::string>& c2, const std::vector<std::string>& h,
                      const std::string& angles, bool nan) {
    const griv::SystemId from = griv_python::system_of(source);
    griv::intake::FieldRules rules;
    rules.kind = griv::info(from).kind;
    rules.angles_given = !angles.empty() && angles != "decimal";
    rules.angles = angles == "dms"      ? griv::intake::AngleForm::Dms
                   : angles == "packed" ? griv::intake::AngleForm::Packed
                                        : griv::intake::AngleForm::Decimal;
    const std::size_t n = c1.size();
    if (c2.size() != n || (!h.empty() && h.size() != n))
        throw py::value_error("the coordinate columns differ in length");
    griv::intake::Layout l;
    l.explicit_columns = true;
    l.c1.index = 0;
    l.c2.index = 1;
    l.h.index = h.empty() ? griv::intake::Slot::ABSENT : 2;
    py::array_t<double> a1(static_cast<py::ssize_t>(n)), a2(static_cast<py::ssize_t>(n)),
        ah(static_cast<py::ssize_t>(n));
    double *p1 = a1.mutable_data(), *p2 = a2.mutable_data(), *ph = ah.mutable_data();
    py::object first = py::none();
    std::vector<std::string> f(h.empty() ? 2 : 3);
    const std::vector<bool> quoted;
    bool dms = false;
    for (std::size_t i = 0; i < n; ++i) {
        f[0] = c1[i];
        f[1] = c2[i];
        if (!h.empty()) f[2] = h[i];
        griv::Coordinates c;
        bool has_h = false;
        std::string_view texts[2];
        const auto bad = griv::intake::read_point(f, quoted, l, rules, c, has_h, texts, dms);
        constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
        if (bad) {
            if (first.is_none()) first = py::make_tuple(i, bad->column, bad->reason);
            if (!nan) break;
            c = {NaN, NaN, NaN};
        }
        p1[i] = c.c1;
        p2[i] = c.c2;
        ph[i] = has_h ? c.h : NaN;
    }
    return py::make_tuple(a1, a2, ah, first, dms);
}

}  // namespace

void bind_intake(py::module_& m) {
    m.def("_table_layout", &table_layout, py::arg("names"), py::arg("source"),
          py::arg("columns") = "", py::arg("lonlat") = false, py::arg("axes") = "",
          "The columns of a table by griv convert's rules: (code, c1, c2, h, said).");
    m.def("_read_points", &read_points, py::arg("source"), py::arg("c1"), py::arg("c2"),
          py::arg("h"), py::arg("angles") = "", py::arg("nan") = false,
          "Text fields read as points by griv convert's rules: (c1, c2, h, first_bad, dms).");
}
