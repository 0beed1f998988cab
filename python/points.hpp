// Points and system names for the bindings of datum grids, fits and the
// conversions: numbers broadcast by NumPy's rules into contiguous float64
// arrays, results given back as floats (all inputs scalar) or arrays of the
// broadcast shape.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <exception>
#include <string>
#include <vector>

#include "griv/griv.hpp"

namespace griv_python {

namespace py = pybind11;

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// c1, c2, h broadcast together.
struct Points {
    Doubles c1, c2, h;
    std::vector<py::ssize_t> shape;
    bool scalar = true;
    std::size_t size() const { return static_cast<std::size_t>(c1.size()); }
    griv::Coordinates operator[](std::size_t i) const {
        return {c1.data()[i], c2.data()[i], h.data()[i]};
    }
};

inline Points broadcast_points(const py::object& c1, const py::object& c2, const py::object& h) {
    const py::module_ np = py::module_::import("numpy");
    Points p;
    for (const py::object* o : {&c1, &c2, &h}) p.scalar = p.scalar && np.attr("ndim")(*o).cast<int>() == 0;
    const py::list b = np.attr("broadcast_arrays")(np.attr("asarray")(c1, "float64"),
                                                   np.attr("asarray")(c2, "float64"),
                                                   np.attr("asarray")(h, "float64"));
    p.c1 = Doubles::ensure(np.attr("ascontiguousarray")(b[0]));
    p.c2 = Doubles::ensure(np.attr("ascontiguousarray")(b[1]));
    p.h = Doubles::ensure(np.attr("ascontiguousarray")(b[2]));
    p.shape.assign(p.c1.shape(), p.c1.shape() + p.c1.ndim());
    return p;
}

// Three outputs of a broadcast shape, filled by index.
struct Outputs {
    Doubles c1, c2, h;
    explicit Outputs(const std::vector<py::ssize_t>& shape) : c1(shape), c2(shape), h(shape) {}
    void set(std::size_t i, const griv::Coordinates& c) {
        c1.mutable_data()[i] = c.c1;
        c2.mutable_data()[i] = c.c2;
        h.mutable_data()[i] = c.h;
    }
    py::tuple result(bool scalar) const {
        if (scalar) return py::make_tuple(c1.data()[0], c2.data()[0], h.data()[0]);
        return py::make_tuple(c1, c2, h);
    }
};

// The index of a point for a message: "point 3" of an array, nothing for a scalar.
inline std::string at_point(bool scalar, std::size_t i) {
    return scalar ? std::string() : "point " + std::to_string(i) + ": ";
}

// The system a name gives (key, alias, "EPSG:nnnn" or menu letter); else
// griv.UnknownSystemError (a ValueError) with the name, the nearest keys
// (.nearest) and the valid keys in its message.
inline griv::SystemId system_of(const std::string& name) {
    if (const auto id = griv::find_system(name)) return *id;
    std::string keys;
    for (const griv::SystemInfo& i : griv::systems()) {
        if (!keys.empty()) keys += ", ";
        keys += i.key;
    }
    py::list nearest;
    std::string near;
    for (std::string_view k : griv::nearest_systems(name)) {
        nearest.append(std::string(k));
        near += (near.empty() ? "" : ", ") + std::string(k);
    }
    const std::string message =
        "unknown system '" + name + "'" + (near.empty() ? "" : " (did you mean " + near + "?)") +
        "; valid keys: " + keys + " (or \"EPSG:nnnn\" where EPSG has the system, or a menu letter)";
    const py::object cls = py::module_::import("griv._frames").attr("UnknownSystemError");
    const py::object e = cls(message, name, nearest);
    PyErr_SetObject(cls.ptr(), e.ptr());
    throw py::error_already_set();
}

// A griv::Error raised as the Python class of its type (griv._frames):
// FieldError, OutsideAreaError, NotConvergentError, FileFailureError, else
// GrivError (all ValueErrors), with `message` (empty: the reason), the
// point's `position` (None: none), the BadField's field and the reason
// alone. The type decides, never the words.
[[noreturn]] inline void raise_error(const griv::Error& e, const std::string& message = {},
                                     py::object position = py::none()) {
    const std::string reason(e.reason());
    const char* name = dynamic_cast<const griv::OutsideArea*>(&e)     ? "OutsideAreaError"
                       : dynamic_cast<const griv::BadField*>(&e)      ? "FieldError"
                       : dynamic_cast<const griv::NotConvergent*>(&e) ? "NotConvergentError"
                       : dynamic_cast<const griv::FileFailure*>(&e)   ? "FileFailureError"
                                                                      : "GrivError";
    py::object field = py::none();
    if (const auto* b = dynamic_cast<const griv::BadField*>(&e); b && b->field > 0)
        field = py::int_(b->field);
    const py::object cls = py::module_::import("griv._frames").attr(name);
    const py::object x = cls(message.empty() ? reason : message, py::none(), position, field, reason);
    PyErr_SetObject(cls.ptr(), x.ptr());
    throw py::error_already_set();
}

// raise_error for point i of an array (none for a scalar): the message
// names it as at_point does.
[[noreturn]] inline void raise_at(const griv::Error& e, bool scalar, std::size_t i) {
    raise_error(e, at_point(scalar, i) + std::string(e.reason()),
                scalar ? py::object(py::none()) : py::object(py::int_(i)));
}

// errors="raise" -> false, errors="nan" -> true.
inline bool nan_errors(const std::string& errors) {
    if (errors == "raise") return false;
    if (errors == "nan") return true;
    throw py::value_error("errors must be \"raise\" or \"nan\", not \"" + errors + "\"");
}

}  // namespace griv_python
