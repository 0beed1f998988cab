// The parts of the module bound in files of their own: NTv2 grids (with
// PROJ) and fits (with Eigen); each binds nothing when the library lacks it.
#pragma once

#include <pybind11/pybind11.h>

void bind_datum_grid(pybind11::module_& m);
void bind_fit(pybind11::module_& m);
void bind_intake(pybind11::module_& m);  // the table rules of the intake
