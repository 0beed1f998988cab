// The writing half of the GIS module (ogr_output.hpp).
#include "gis/ogr_output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi_virtual.h>
#ifdef GRIV_HAVE_PROJ
#include <proj.h>
#include <proj_experimental.h>  // proj_crs_demote_to_2D
#endif

#include "gis/ogr_common.hpp"
#ifdef GRIV_HAVE_PROJ
#include "crs/wkt.hpp"
#endif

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


bool declares_crs(GDALDriver* d, SystemId to) {
    const std::string n = d->GetDescription();
    // A "crs" member, an srsName: an EPSG code only.
    if (n == "GeoJSON" || n == "GML") return info(to).epsg != 0;
    if (n == "GeoJSONSeq") return info(to).epsg == 4326;
    return true;
}

namespace {

#ifdef GRIV_HAVE_PROJ
struct PjFree {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjFree>;

// The WKT2 of the CRS a BOUNDCRS is bound from, in two dimensions: what a
// WKT1 file (a Shapefile's .prj) can hold of it.
std::string source_crs_2d(const std::string& bound) {
    PJ_CONTEXT* ctx = proj_context_create();
    std::string out;
    {
        const Pj all(proj_create(ctx, bound.c_str()));
        const Pj source(all ? proj_get_source_crs(ctx, all.get()) : nullptr);
        const Pj flat(source ? proj_crs_demote_to_2D(ctx, nullptr, source.get()) : nullptr);
        const char* const options[] = {"MULTILINE=NO", nullptr};
        const char* w = flat ? proj_as_wkt(ctx, flat.get(), PJ_WKT2_2019, options) : nullptr;
        if (w) out = w;
    }
    proj_context_destroy(ctx);
    return out;
}
#endif

}  // namespace

std::unique_ptr<OGRSpatialReference> crs_of(SystemId to, GDALDriver* writer) {
    auto srs = std::make_unique<OGRSpatialReference>();
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (info(to).epsg != 0 && srs->importFromEPSG(info(to).epsg) == OGRERR_NONE) return srs;
#ifdef GRIV_HAVE_PROJ
    try {
        const std::string exact = griv::wkt(to);
        const bool wkt1_only =
            writer && std::string_view(writer->GetDescription()) == "ESRI Shapefile";
        const std::string text = wkt1_only ? source_crs_2d(exact) : exact;
        if (!text.empty() && srs->importFromWkt(text.c_str()) == OGRERR_NONE) return srs;
    } catch (const griv::Error&) {
        // PROJ could not build it: the PROJ string below.
    }
#else
    (void)writer;
#endif
    if (srs->importFromProj4(proj_string(to).c_str()) == OGRERR_NONE) return srs;
    return nullptr;
}

// ---- every write checked ------------------------------------------------------
//
// GDAL's writers do not all look at what their writes and closes return (a
// full disk gives a truncated GeoJSON). The output is therefore written
// through a file system of ours, /vsigrivout/PATH, that passes every call on
// to PATH and keeps the first failure of a write, a flush or a close.

namespace {

const std::string CHECKED_PREFIX = "/vsigrivout";

std::string g_write_failure;  // "reason" of the first failed write, close or flush

void note_failure(int err) {
    if (g_write_failure.empty()) g_write_failure = std::strerror(err != 0 ? err : EIO);
}

class CheckedHandle final : public VSIVirtualHandle {
public:
    explicit CheckedHandle(VSIVirtualHandle* inner) : inner_(inner) {}
    ~CheckedHandle() override {
        if (inner_) Close();
    }
    int Seek(vsi_l_offset offset, int whence) override { return inner_->Seek(offset, whence); }
    vsi_l_offset Tell() override { return inner_->Tell(); }
    size_t Read(void* buffer, size_t size, size_t count) override {
        return inner_->Read(buffer, size, count);
    }
    size_t Write(const void* buffer, size_t size, size_t count) override {
        errno = 0;
        const size_t n = inner_->Write(buffer, size, count);
        if (n != count && size > 0) note_failure(errno != 0 ? errno : ENOSPC);
        return n;
    }
    int Eof() override { return inner_->Eof(); }
    int Flush() override {
        errno = 0;
        const int r = inner_->Flush();
        if (r != 0) note_failure(errno);
        return r;
    }
    int Close() override {
        if (!inner_) return 0;
        errno = 0;
        const int r = inner_->Close();
        if (r != 0) note_failure(errno);
        delete inner_;
        inner_ = nullptr;
        return r;
    }
    int Truncate(vsi_l_offset size) override {
        errno = 0;
        const int r = inner_->Truncate(size);
        if (r != 0) note_failure(errno);
        return r;
    }

private:
    VSIVirtualHandle* inner_;
};

class CheckedFilesystem final : public VSIFilesystemHandler {
public:
    static std::string real(const char* name) {
        const std::string n(name);
        return n.compare(0, CHECKED_PREFIX.size(), CHECKED_PREFIX) == 0 ? n.substr(CHECKED_PREFIX.size())
                                                                        : n;
    }
    VSIVirtualHandle* Open(const char* name, const char* access, bool set_error,
                           CSLConstList options) override {
        VSILFILE* f = VSIFOpenEx2L(real(name).c_str(), access, set_error, options);
        if (!f) return nullptr;
        return new CheckedHandle(reinterpret_cast<VSIVirtualHandle*>(f));
    }
    int Stat(const char* name, VSIStatBufL* buf, int flags) override {
        return VSIStatExL(real(name).c_str(), buf, flags);
    }
    int Unlink(const char* name) override { return VSIUnlink(real(name).c_str()); }
    int Mkdir(const char* name, long mode) override { return VSIMkdir(real(name).c_str(), mode); }
    int Rmdir(const char* name) override { return VSIRmdir(real(name).c_str()); }
    char** ReadDirEx(const char* name, int max) override {
        return VSIReadDirEx(real(name).c_str(), max);
    }
    int Rename(const char* from, const char* to) override {
        const int r = VSIRename(real(from).c_str(), real(to).c_str());
        if (r != 0) note_failure(errno);
        return r;
    }
};

// The reason of a failure: the failed write's own (errno's text) when there
// was one, else GDAL's message.
std::string failure_reason() {
    return !g_write_failure.empty() ? ": " + g_write_failure : gdal_reason();
}

std::string checked_path(const std::string& path) {
    static const bool installed = [] {
        VSIFileManager::InstallHandler(CHECKED_PREFIX + "/", new CheckedFilesystem);
        return true;
    }();
    (void)installed;
    return CHECKED_PREFIX + fs::absolute(path).string();
}

// Formats that drop a feature without geometry (FlatGeobuf) or write an
// empty one as a point at 0,0 (DXF): such features are rejected.
bool holds_no_empty_geometry(const std::string& writer) {
    return writer == "FlatGeobuf" || writer == "DXF";
}

// Every this many features a transaction is committed (as ogr2ogr's -gt).
constexpr long FEATURES_PER_TRANSACTION = 100000;

}  // namespace

void tune_sqlite() {
    // The page cache SQLite's default leaves the source and the output
    // GeoPackage reading pages back from disk: 32 MB of it, unless the user
    // set one. No fsync in SQLite: the staged file is private, and put in
    // place only once fsync'ed as a whole.
    if (!CPLGetConfigOption("OGR_SQLITE_CACHE", nullptr)) CPLSetConfigOption("OGR_SQLITE_CACHE", "32");
    if (!CPLGetConfigOption("OGR_SQLITE_SYNCHRONOUS", nullptr))
        CPLSetConfigOption("OGR_SQLITE_SYNCHRONOUS", "OFF");
}

GisOutput::GisOutput(const GisRequest& request, GDALDriver* writer, bool in_place)
    : request_(request), writer_name_(writer->GetDescription()) {
    if (!request.stage) file_error("cannot write " + request.output + ": no output file given");
    std::string why;
    staging_ = request.stage(request.output, why);
    if (!staging_) file_error(why.empty() ? "cannot write " + request.output : why);
    g_write_failure.clear();
    // A stream's staged file is named with the format's own extension
    // (/dev/null has none, and some writers then make a folder).
    std::string staged = staging_->path();
    const char* own_ext = writer->GetMetadataItem(GDAL_DMD_EXTENSION);
    if (staging_->stream() && own_ext && *own_ext)
        staged = (fs::path(staged).parent_path() / (std::string("stream.") + own_ext)).string();
    const std::string path = checked_path(staged);
    CPLErrorReset();
    if (in_place) {
        // The GeoPackage itself, copied, then its layers replaced one by one:
        // its other tables (rasters, attributes, styles) stay.
        std::error_code ec;
        // Changes still in its write-ahead log would not be in the copy.
        const fs::path wal = request.source + "-wal";
        if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0)
            file_error("cannot convert " + request.source + " onto itself: its " + wal.string() +
                       " holds changes not yet in it (open and close it in GDAL or SQLite first)");
        fs::copy_file(request.source, staged, ec);
        if (ec) file_error("cannot write " + request.output + ": " + ec.message());
        dataset_.reset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr,
                                         nullptr, nullptr));
    } else {
        CPLStringList dataset_options;
        dataset_.reset(writer->Create(path.c_str(), 0, 0, 0, GDT_Unknown, dataset_options.List()));
    }
    if (!dataset_) file_error("cannot write " + request_.output + failure_reason());
    // A layer creation option FID: the source's feature ids can be kept.
    const char* lco = writer->GetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST);
    keeps_fids_ = lco && std::strstr(lco, "name='FID'") != nullptr;
}

// The dataset is closed before its staging folder goes.
GisOutput::~GisOutput() {
    if (dataset_ && in_transaction_) dataset_->RollbackTransaction();
    dataset_.reset();
    staging_.reset();
}

void GisOutput::end_transaction() {
    if (!in_transaction_) return;
    in_transaction_ = false;
    CPLErrorReset();
    if (dataset_->CommitTransaction() != OGRERR_NONE)
        file_error("cannot write " + request_.output + failure_reason());
}

void GisOutput::start_transaction() {
    in_transaction_ = dataset_->StartTransaction(FALSE) == OGRERR_NONE;
    in_batch_ = 0;
}

OutputLayer& GisOutput::add_layer(const std::string& name, SystemId to, OGRLayer* source,
                                  GDALDriver* writer) {
    end_transaction();
    const bool shapefile = writer_name_ == "ESRI Shapefile";
    layers_.push_back(
        std::make_unique<OutputLayer>(OutputLayer{nullptr, to, {}, crs_of(to, writer), false}));
    OutputLayer& out = *layers_.back();
    CPLStringList options;
    if (shapefile) options.SetNameValue("ENCODING", "UTF-8");
    if (writer_name_ == "CSV") options.SetNameValue("GEOMETRY", "AS_WKT");
    const char* fid_column = source->GetFIDColumn();
    if (keeps_fids_ && fid_column && *fid_column) {
        options.SetNameValue("FID", fid_column);
        out.keeps_fids = true;
    }
    // In place, the layer the converted one replaces.
    for (int i = 0; i < dataset_->GetLayerCount(); ++i)
        if (EQUAL(dataset_->GetLayer(i)->GetName(), name.c_str())) {
            CPLErrorReset();
            if (dataset_->DeleteLayer(i) != OGRERR_NONE)
                file_error("cannot write layer " + name + " in " + request_.output + failure_reason());
            break;
        }
    OGRFeatureDefn* defn = source->GetLayerDefn();
    CPLErrorReset();
    out.layer = dataset_->CreateLayer(name.c_str(), out.crs.get(), source->GetGeomType(),
                                      options.List());
    if (!out.layer) {
        if (dataset_->GetLayerCount() > 0)
            usage_error("format " + writer_name_ + " holds one layer; give one target");
        file_error("cannot write layer " + name + " in " + request_.output + failure_reason());
    }
    // The fields --keep keeps (a point table's are the ones it kept).
    std::vector<int> kept;
    if (request_.point_table) {
        for (int f = 0; f < defn->GetFieldCount(); ++f) kept.push_back(f);
    } else {
        std::vector<std::string> names;
        for (int f = 0; f < defn->GetFieldCount(); ++f)
            names.emplace_back(defn->GetFieldDefn(f)->GetNameRef());
        try {
            kept = intake::kept_fields(request_.table, names);
        } catch (const intake::ColumnsError& e) {
            usage_error("layer " + std::string(source->GetName()) + " of " + request_.source +
                        ": " + std::string(e.reason()));
        }
    }
    out.field_map.assign(static_cast<std::size_t>(defn->GetFieldCount()), -1);
    for (int f : kept) {
        OGRFieldDefn* field = defn->GetFieldDefn(f);
        const int before = out.layer->GetLayerDefn()->GetFieldCount();
        CPLErrorReset();
        const OGRErr made = out.layer->CreateField(field, TRUE);
        const int after = out.layer->GetLayerDefn()->GetFieldCount();
        // A field the format has already (DXF's Layer, Text...).
        const int own = out.layer->GetLayerDefn()->GetFieldIndex(field->GetNameRef());
        if (made == OGRERR_NONE && after == before && own >= 0) {
            out.field_map[static_cast<std::size_t>(f)] = own;
            continue;
        }
        if (made != OGRERR_NONE || after == before) {
            std::fprintf(stderr, "griv: %s: format %s cannot hold the field \"%s\": left out\n",
                         request_.output.c_str(), writer_name_.c_str(), field->GetNameRef());
            continue;
        }
        const char* written = out.layer->GetLayerDefn()->GetFieldDefn(after - 1)->GetNameRef();
        if (std::strcmp(written, field->GetNameRef()) != 0)
            std::fprintf(stderr,
                         "griv: %s: field \"%s\" is named \"%s\" (format %s limits field "
                         "names)\n",
                         request_.output.c_str(), field->GetNameRef(), written,
                         writer_name_.c_str());
        out.field_map[static_cast<std::size_t>(f)] = after - 1;
    }
    start_transaction();
    return out;
}

std::unique_ptr<OGRFeature> GisOutput::feature_from(const OutputLayer& layer,
                                                    OGRFeature* source) const {
    std::unique_ptr<OGRFeature> made(OGRFeature::CreateFeature(layer.layer->GetLayerDefn()));
    made->SetFrom(source, layer.field_map.data(), TRUE);
    if (layer.keeps_fids) made->SetFID(source->GetFID());
    return made;
}

std::string GisOutput::cannot_hold(const OGRFeature& feature) const {
    if (!holds_no_empty_geometry(writer_name_)) return {};
    for (int g = 0; g < feature.GetGeomFieldCount(); ++g) {
        const OGRGeometry* geom = feature.GetGeomFieldRef(g);
        if (geom && !geom->IsEmpty()) return {};
    }
    return "format " + writer_name_ + " cannot hold a feature without geometry";
}

void GisOutput::write(OutputLayer& layer, OGRFeature& feature, long long source_fid) {
    CPLErrorReset();
    if (layer.layer->CreateFeature(&feature) != OGRERR_NONE || !g_write_failure.empty())
        file_error("cannot write " + request_.output +
                   (!failure_reason().empty() ? failure_reason()
                                              : ": feature " + std::to_string(source_fid) + " of " +
                                                    request_.source + " cannot be written"));
    if (in_transaction_ && ++in_batch_ >= FEATURES_PER_TRANSACTION) {
        end_transaction();
        start_transaction();
    }
}

void GisOutput::finish() {
    end_transaction();
    CPLErrorReset();
    for (const auto& layer : layers_) layer->layer->SyncToDisk();
    dataset_->FlushCache();
    const bool flush_failed = CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal;
    const std::string flush_reason = failure_reason();
    CPLErrorReset();
    dataset_.reset();  // closes
    const bool close_failed = CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal;
    if (!g_write_failure.empty()) file_error("cannot write " + request_.output + ": " + g_write_failure);
    if (flush_failed) file_error("cannot write " + request_.output + flush_reason);
    if (close_failed) file_error("cannot write " + request_.output + failure_reason());
    // The older Shapefile's siblings the new one lacks (an old .prj or .cpg)
    // go with it, so that they do not describe the new file.
    std::vector<std::string> also;
    if (writer_name_ == "ESRI Shapefile") {
        // Named as the staged file is: the file a link leads to.
        const std::string stem = fs::path(staging_->path()).stem().string();
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx"})
            also.push_back(stem + ext);
    }
    const std::string why = staging_->commit(also);
    staging_.reset();
    if (!why.empty()) file_error(why);
}

}  // namespace griv::gis
