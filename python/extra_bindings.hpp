// The parts of the module bound in files of their own: NTv2 grids and geoid
// models (with PROJ) and fits (with Eigen); each binds nothing when the library lacks it.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

namespace griv {
class Geoid;
}

void bind_datum_grid(pybind11::module_& m);
void bind_geoid(pybind11::module_& m);
// The model a geoid= argument names: None (nullptr), a griv.Geoid, or a str
// (a path or "egm96"); ValueError for a model that cannot be read, or when
// the library was built without PROJ.
std::shared_ptr<const griv::Geoid> geoid_argument(const pybind11::object& geoid);
void bind_fit(pybind11::module_& m);
void bind_intake(pybind11::module_& m);  // the table rules of the intake
