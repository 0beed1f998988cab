// The writing half of the GIS module (ogr_output.hpp).
#include "gis/ogr_output.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>

#include <cpl_conv.h>
#include <cpl_string.h>

#include "gis/ogr_common.hpp"

namespace griv::gis {

namespace fs = std::filesystem;

namespace {

bool is_vector_writer(GDALDriver* d) {
    return d->GetMetadataItem(GDAL_DCAP_VECTOR) && d->GetMetadataItem(GDAL_DCAP_CREATE);
}

}  // namespace

// The writer --format names (a driver name or one of its extensions, any
// case), or the one output's extension names.
GDALDriver* writer_for(const std::string& format, const std::string& output) {
    GDALDriverManager* dm = GetGDALDriverManager();
    const std::string wanted = lower(format);
    std::string ext = fs::path(output).extension().string();
    if (!ext.empty()) ext = lower(ext.substr(1));
    const std::string key = wanted.empty() ? ext : wanted;
    // By name first, then by extension: the writer whose own extension it is
    // (KML's before LIBKML's, which reorders rings and drops dates), then the
    // first writer listing it.
    for (int pass = wanted.empty() ? 1 : 0; pass < 3; ++pass) {
        for (int i = 0; i < dm->GetDriverCount(); ++i) {
            GDALDriver* d = dm->GetDriver(i);
            if (!d->GetMetadataItem(GDAL_DCAP_VECTOR)) continue;
            bool match = false;
            if (pass == 0) {
                match = lower(d->GetDescription()) == key;
            } else if (pass == 1) {
                const char* own = d->GetMetadataItem(GDAL_DMD_EXTENSION);
                match = own && lower(own) == key && is_vector_writer(d);
            } else {
                const char* exts = d->GetMetadataItem(GDAL_DMD_EXTENSIONS);
                const CPLStringList list(CSLTokenizeString(exts ? exts : ""));
                for (int k = 0; k < list.size() && !match; ++k) match = lower(list[k]) == key;
                match = match && is_vector_writer(d);
            }
            if (!match) continue;
            if (!is_vector_writer(d))
                usage_error("GDAL reads format " + std::string(d->GetDescription()) +
                            " but cannot write it");
            return d;
        }
    }
    if (!wanted.empty())
        usage_error("unknown format \"" + format +
                    "\": csv, geojson or a vector format of GDAL (ogrinfo --formats), e.g. GPKG, "
                    "\"ESRI Shapefile\", KML, DXF");
    usage_error("cannot tell the format of " + output +
                " from its name: give --format (a vector format of GDAL, e.g. GPKG)");
}

// Formats that hold longitudes and latitudes on WGS84 only (their writers
// reproject anything else on their own).
bool wgs84_only(GDALDriver* d) {
    const std::string n = d->GetDescription();
    return n == "KML" || n == "LIBKML" || n == "GPX";
}

bool holds_layers(GDALDriver* d) {
    // GDAL's DXF writer lists the capability for reading but writes one layer.
    return d->GetMetadataItem(GDAL_DCAP_MULTIPLE_VECTOR_LAYERS) &&
           std::string_view(d->GetDescription()) != "DXF";
}

// The CRS an output layer in `to` declares: its EPSG code, or else its PROJ
// definition bound to WGS84 by one +towgs84 set (the form every format can
// store; griv systems --proj states its centimetre limit).
std::unique_ptr<OGRSpatialReference> crs_of(SystemId to) {
    auto srs = std::make_unique<OGRSpatialReference>();
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (info(to).epsg != 0 && srs->importFromEPSG(info(to).epsg) == OGRERR_NONE) return srs;
    if (srs->importFromProj4(proj_string(to).c_str()) == OGRERR_NONE) return srs;
    return nullptr;
}

// The output written in a private folder next to it, then renamed into place
// (every file of it: a Shapefile's .shp, .shx, .dbf, .prj, .cpg); the folder
// is removed whatever happens.
class GisOutput::Staging {
public:
    explicit Staging(const GisRequest& r) : output_(r.output), gone_(r.staging_gone) {
        const std::string& output = r.output;
        const fs::path out(output);
        std::error_code ec;
        if (fs::is_directory(out, ec)) file_error("cannot write " + output + ": is a directory");
        const fs::path dir = out.has_parent_path() ? out.parent_path() : fs::path(".");
        std::string hidden = ".";
        hidden += out.filename().string();
        hidden += ".griv-XXXXXX";
        std::string pattern = (dir / hidden).string();
        folder_ = r.make_staging ? r.make_staging(pattern)
                  : ::mkdtemp(pattern.data()) ? pattern
                                              : std::string();
        if (folder_.empty()) file_error("cannot write " + output + ": " + std::strerror(errno));
        staged_ = (fs::path(folder_) / out.filename()).string();
    }
    ~Staging() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        if (gone_) gone_();
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    const std::string& path() const { return staged_; }

    // Moves every staged file into place. The sibling files an earlier
    // Shapefile of the same name left and this one does not have (an old .prj
    // or .cpg) are removed, so that they do not describe the new file.
    void commit(bool shapefile) {
        const fs::path out(output_);
        const fs::path dir = out.has_parent_path() ? out.parent_path() : fs::path(".");
        std::set<std::string> written;
        for (const fs::directory_entry& e : fs::directory_iterator(folder_)) {
            const std::string name = e.path().filename().string();
            std::error_code ec;
            fs::rename(e.path(), dir / name, ec);
            if (ec) file_error("cannot write " + (dir / name).string() + ": " + ec.message());
            written.insert(name);
        }
        if (!shapefile) return;
        const std::string stem = out.stem().string();
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx"}) {
            const std::string name = stem + ext;
            std::error_code ec;
            if (!written.count(name)) fs::remove(dir / name, ec);
        }
    }

private:
    std::string output_;
    std::function<void()> gone_;
    std::string folder_, staged_;
};
GisOutput::GisOutput(const GisRequest& request, GDALDriver* writer)
    : request_(request), writer_name_(writer->GetDescription()),
      staging_(std::make_unique<Staging>(request)) {
    CPLStringList dataset_options;
    CPLErrorReset();
    dataset_.reset(writer->Create(staging_->path().c_str(), 0, 0, 0, GDT_Unknown,
                                  dataset_options.List()));
    if (!dataset_) file_error("cannot write " + request_.output + gdal_reason());
}

// The dataset is closed before its staging folder goes.
GisOutput::~GisOutput() {
    dataset_.reset();
    staging_.reset();
}

OutputLayer& GisOutput::add_layer(const std::string& name, SystemId to, OGRLayer* source) {
    const bool shapefile = writer_name_ == "ESRI Shapefile";
    layers_.push_back(std::make_unique<OutputLayer>(OutputLayer{nullptr, to, {}, crs_of(to)}));
    OutputLayer& out = *layers_.back();
    CPLStringList options;
    if (shapefile) options.SetNameValue("ENCODING", "UTF-8");
    if (writer_name_ == "CSV") options.SetNameValue("GEOMETRY", "AS_WKT");
    OGRFeatureDefn* defn = source->GetLayerDefn();
    CPLErrorReset();
    out.layer = dataset_->CreateLayer(name.c_str(), out.crs.get(), source->GetGeomType(),
                                      options.List());
    if (!out.layer) {
        if (dataset_->GetLayerCount() > 0)
            usage_error("format " + writer_name_ + " holds one layer; give one target");
        file_error("cannot write layer " + name + " in " + request_.output + gdal_reason());
    }
    for (int f = 0; f < defn->GetFieldCount(); ++f) {
        OGRFieldDefn* field = defn->GetFieldDefn(f);
        const int before = out.layer->GetLayerDefn()->GetFieldCount();
        CPLErrorReset();
        const OGRErr made = out.layer->CreateField(field, TRUE);
        const int after = out.layer->GetLayerDefn()->GetFieldCount();
        // A field the format has already (DXF's Layer, Text...).
        const int own = out.layer->GetLayerDefn()->GetFieldIndex(field->GetNameRef());
        if (made == OGRERR_NONE && after == before && own >= 0) {
            out.field_map.push_back(own);
            continue;
        }
        if (made != OGRERR_NONE || after == before) {
            std::fprintf(stderr, "griv: %s: format %s cannot hold the field \"%s\": left out\n",
                         request_.output.c_str(), writer_name_.c_str(), field->GetNameRef());
            out.field_map.push_back(-1);
            continue;
        }
        const char* written = out.layer->GetLayerDefn()->GetFieldDefn(after - 1)->GetNameRef();
        if (std::strcmp(written, field->GetNameRef()) != 0)
            std::fprintf(stderr,
                         "griv: %s: field \"%s\" is named \"%s\" (format %s limits field "
                         "names)\n",
                         request_.output.c_str(), field->GetNameRef(), written,
                         writer_name_.c_str());
        out.field_map.push_back(after - 1);
    }
    return out;
}

std::unique_ptr<OGRFeature> GisOutput::feature_from(const OutputLayer& layer,
                                                    OGRFeature* source) const {
    std::unique_ptr<OGRFeature> made(OGRFeature::CreateFeature(layer.layer->GetLayerDefn()));
    made->SetFrom(source, layer.field_map.data(), TRUE);
    return made;
}

void GisOutput::write(OutputLayer& layer, OGRFeature& feature, long long source_fid) {
    CPLErrorReset();
    if (layer.layer->CreateFeature(&feature) != OGRERR_NONE)
        file_error("cannot write feature " + std::to_string(source_fid) + " of " +
                   request_.source + " in " + request_.output + gdal_reason());
}

void GisOutput::finish() {
    CPLErrorReset();
    dataset_.reset();  // closes and flushes
    if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal)
        file_error("cannot write " + request_.output + gdal_reason());
    staging_->commit(writer_name_ == "ESRI Shapefile");
}

}  // namespace griv::gis
