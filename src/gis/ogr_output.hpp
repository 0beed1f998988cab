// The writing half of the GIS module: the choice of GDAL's writer, the
// output staged beside its target and moved into place at the end, the
// output layers (their CRS and fields) and the sink features are written to.
// Internal to the module griv_gis_ogr.so.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "gis/gis.hpp"
#include "griv/griv.hpp"

namespace griv::gis {

// The writer --format names (a driver name or one of its extensions, any
// case), or the one output's extension names; a usage error when none.
GDALDriver* writer_for(const std::string& format, const std::string& output);

// Formats that hold longitudes and latitudes on WGS84 only (their writers
// reproject anything else on their own).
bool wgs84_only(GDALDriver* d);

// Whether the writer holds more than one layer in a file.
bool holds_layers(GDALDriver* d);

// Whether the writer's files can name the CRS of `to` (GeoJSON names EPSG
// codes only; GeoJSONSeq holds WGS84 only).
bool declares_crs(GDALDriver* d, SystemId to);

// The CRS an output layer in `to` declares: its EPSG code; else the exact
// WKT2 BOUNDCRS of griv systems --wkt (a Shapefile's .prj, WKT1, holds the
// bound system's CRS without its datum shift); else, in a build without
// PROJ, the PROJ string. Null when none can be made. `writer` may be null.
std::unique_ptr<OGRSpatialReference> crs_of(SystemId to, GDALDriver* writer);

// GDAL's SQLite settings for a run (GeoPackage sources and outputs): a page
// cache, no fsync of its own. Called before the source is opened.
void tune_sqlite();

// One layer of the output, in the system `to`.
struct OutputLayer {
    OGRLayer* layer;
    SystemId to;
    std::vector<int> field_map;  // source field -> output field, -1: dropped
    std::unique_ptr<OGRSpatialReference> crs;
    bool keeps_fids;  // the source's feature ids kept (GeoPackage)
};

// The output of a run, written through the OutputFile request.stage makes
// (output/output_file.hpp): in its private folder, every write, flush and
// close checked, then put in place by finish(); removed whatever happens
// otherwise. Features go in transactions of 100000 where the format has
// them. `in_place`: the output is the source GeoPackage itself, copied and
// its converted layers replaced, its other tables kept.
class GisOutput {
public:
    GisOutput(const GisRequest& request, GDALDriver* writer, bool in_place);
    ~GisOutput();
    GisOutput(const GisOutput&) = delete;
    GisOutput& operator=(const GisOutput&) = delete;

    // A new layer `name` in `to`, with the fields of `source` (those the
    // format cannot hold are left out, with a word on standard error).
    OutputLayer& add_layer(const std::string& name, SystemId to, OGRLayer* source,
                           GDALDriver* writer);
    // A feature of `layer` holding `source`'s fields and geometries, to be
    // converted then given to write().
    std::unique_ptr<OGRFeature> feature_from(const OutputLayer& layer, OGRFeature* source) const;
    // Why the format cannot hold `feature` (a feature without geometry in
    // FlatGeobuf, which drops it, or DXF, which makes it a point at 0,0);
    // empty when it can.
    std::string cannot_hold(const OGRFeature& feature) const;
    // Writes one feature; a file error naming the source feature when GDAL
    // cannot.
    void write(OutputLayer& layer, OGRFeature& feature, long long source_fid);
    // Closes the dataset, checks it and moves the output into place.
    void finish();

private:
    void start_transaction();
    void end_transaction();

    const GisRequest& request_;
    std::string writer_name_;
    std::unique_ptr<output::Staging> staging_;
    bool keeps_fids_ = false;
    bool in_transaction_ = false;
    long in_batch_ = 0;
    std::unique_ptr<GDALDataset> dataset_;
    std::vector<std::unique_ptr<OutputLayer>> layers_;
};

}  // namespace griv::gis
