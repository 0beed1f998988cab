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

// The CRS an output layer in `to` declares (null when none can be made).
std::unique_ptr<OGRSpatialReference> crs_of(SystemId to);

// One layer of the output, in the system `to`.
struct OutputLayer {
    OGRLayer* layer;
    SystemId to;
    std::vector<int> field_map;  // source field -> output field, -1: dropped
    std::unique_ptr<OGRSpatialReference> crs;
};

// The output of a run: made in a staging folder beside request.output, then
// moved into place by finish(); removed whatever happens otherwise.
class GisOutput {
public:
    GisOutput(const GisRequest& request, GDALDriver* writer);
    ~GisOutput();
    GisOutput(const GisOutput&) = delete;
    GisOutput& operator=(const GisOutput&) = delete;

    // A new layer `name` in `to`, with the fields of `source` (those the
    // format cannot hold are left out, with a word on standard error).
    OutputLayer& add_layer(const std::string& name, SystemId to, OGRLayer* source);
    // A feature of `layer` holding `source`'s fields and geometries, to be
    // converted then given to write().
    std::unique_ptr<OGRFeature> feature_from(const OutputLayer& layer, OGRFeature* source) const;
    // Writes one feature; a file error naming the source feature when GDAL
    // cannot.
    void write(OutputLayer& layer, OGRFeature& feature, long long source_fid);
    // Closes the dataset, checks it and moves the output into place.
    void finish();

private:
    class Staging;
    const GisRequest& request_;
    std::string writer_name_;
    std::unique_ptr<Staging> staging_;
    std::unique_ptr<GDALDataset> dataset_;
    std::vector<std::unique_ptr<OutputLayer>> layers_;
};

}  // namespace griv::gis
