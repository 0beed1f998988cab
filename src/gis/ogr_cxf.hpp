// A CXF sheet (intake/cxf.hpp) as an in-memory GDAL dataset, the layers a GIS
// run converts like any source's. Internal to the module griv_gis_ogr.so.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "griv/griv.hpp"

namespace griv::gis {

// The sheet's layers, in this order: particelle, fabbricati, strade, acque,
// confine (polygons with their islands as holes), linee (lines), testi,
// simboli, fiduciali (points); every one made, an empty one too. Geometries
// in GIS order (x east, y north) of the sheet's system; each feature's id is
// the line of its record. Every feature carries comune, sezione, foglio,
// allegato, sviluppo; the outlines their code and drawn area (m2, in the
// sheet's plane), parcels their official area from the .SUP (null when the
// sheet has none, or does not list the parcel).
struct SheetLayers {
    std::unique_ptr<GDALDataset> ds;
    std::vector<OGRLayer*> layers;
};

// Reads `path` and the .SUP beside it. A sheet or .SUP that does not fit
// is said on standard error as FILE:LINE: reason and `ds` is left null; a
// .SUP that disagrees with its sheet is said as warnings. Throws Stop for a
// file that cannot be read or a system the sheet cannot be drawn in.
SheetLayers read_sheet_layers(const std::string& path, SystemId from);

}  // namespace griv::gis
