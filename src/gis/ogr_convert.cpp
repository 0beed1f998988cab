// The GIS run on GDAL's OGR: a module (griv_gis_ogr.so) that the program loads
// only for GIS files (gis_entry.cpp). This half reads the source and converts
// its features; ogr_output.cpp writes them. Every vertex goes through griv::convert
// by way of an OGRCoordinateTransformation, so points, lines, polygons, their
// multi- and curve forms are all handled by OGRGeometry::transform.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "gis/gis.hpp"
#include "gis/ogr_common.hpp"
#include "gis/ogr_output.hpp"
#include "griv/griv.hpp"
#include "text/column_names.hpp"

namespace griv::gis {
namespace {

namespace fs = std::filesystem;

// The system a layer's CRS names by its EPSG code, when the catalogue has it.
std::optional<SystemId> system_of_crs(const OGRSpatialReference* srs) {
    if (!srs) return std::nullopt;
    const char* auth = srs->GetAuthorityName(nullptr);
    const char* code = srs->GetAuthorityCode(nullptr);
    if (auth && code && EQUAL(auth, "EPSG")) return find_system(std::string("EPSG:") + code);
    // A CRS without its code (a Shapefile's .prj): the EPSG entry it matches.
    int count = 0;
    int* confidence = nullptr;
    OGRSpatialReferenceH* matches =
        OSRFindMatches(OGRSpatialReference::ToHandle(const_cast<OGRSpatialReference*>(srs)),
                       nullptr, &count, &confidence);
    std::optional<SystemId> found;
    for (int i = 0; i < count && !found; ++i) {
        const OGRSpatialReference* m = OGRSpatialReference::FromHandle(matches[i]);
        const char* a = m->GetAuthorityName(nullptr);
        const char* c = m->GetAuthorityCode(nullptr);
        if (confidence[i] >= 90 && a && c && EQUAL(a, "EPSG"))
            found = find_system(std::string("EPSG:") + c);
    }
    OSRFreeSRSArray(matches);
    CPLFree(confidence);
    return found;
}

// A vertex as the library takes it, from GIS order (x east, y north):
// latitude, longitude; easting, northing; X northward, Y eastward.
Coordinates from_gis(Kind kind, double x, double y, double z) {
    return kind == Kind::Grid ? Coordinates{x, y, z} : Coordinates{y, x, z};
}

void to_gis(Kind kind, const Coordinates& c, double& x, double& y) {
    x = kind == Kind::Grid ? c.c1 : c.c2;
    y = kind == Kind::Grid ? c.c2 : c.c1;
}

// griv::convert as OGR sees a transformation: every vertex of a geometry in
// one call. The first failure's reason is kept for the rejection message.
class GrivTransform final : public OGRCoordinateTransformation {
public:
    GrivTransform(SystemId from, SystemId to, Profile profile, bool strict_area,
                  OGRSpatialReference* target, const GisRequest& heights)
        : from_(from), to_(to), profile_(profile), strict_area_(strict_area), target_(target),
          heights_(&heights) {}

    OGRSpatialReference* GetSourceCS() override { return nullptr; }
    OGRSpatialReference* GetTargetCS() override { return target_; }

    int Transform(int count, double* x, double* y, double* z, double* /*t*/,
                  int* success) override {
        bool all = true;
        for (int i = 0; i < count; ++i) {
            bool ok = true;
            try {
                // A geometry without heights comes with z = 0: the horizontal
                // result is the one of a point without height.
                Coordinates in = from_gis(info(from_).kind, x[i], y[i],
                                          z ? z[i] : std::numeric_limits<double>::quiet_NaN());
                // With a geoid: the Z read above it made ellipsoidal, or the
                // height above it of the Z read.
                double above = std::numeric_limits<double>::quiet_NaN();
                if (heights_->geoid && has_z_ && !std::isnan(in.h)) {
                    double h = in.h;
                    if (!heights_->geoid(from_.index, in.c1, in.c2, h,
                                         heights_->height_orthometric))
                        throw Error("outside the geoid " + heights_->geoid_name);
                    above = heights_->height_orthometric ? in.h : h;
                    if (heights_->height_orthometric) in.h = h;
                }
                if (!in_area(from_, in)) {
                    if (strict_area_)
                        throw Error("a vertex outside the area of " + std::string(info(from_).key) +
                                    " (--strict-area)");
                    outside_ = true;
                }
                const Coordinates out = convert(from_, in, to_, profile_);
                to_gis(info(to_).kind, out, x[i], y[i]);
                if (z) z[i] = heights_->z_orthometric && has_z_ ? above : out.h;
            } catch (const Error& e) {
                ok = false;
                if (reason_.empty()) reason_ = e.reason();
            }
            if (success) success[i] = ok ? TRUE : FALSE;
            all = all && ok;
        }
        return all ? TRUE : FALSE;
    }

    OGRCoordinateTransformation* Clone() const override { return new GrivTransform(*this); }
    OGRCoordinateTransformation* GetInverse() const override { return nullptr; }

    // Before each geometry: whether it has heights (a 2D one comes with z = 0,
    // which is no height above the geoid).
    void heights_in(bool has_z) { has_z_ = has_z; }

    // Before each feature.
    void reset() {
        reason_.clear();
        outside_ = false;
    }
    const std::string& reason() const { return reason_; }
    bool outside() const { return outside_; }

private:
    SystemId from_, to_;
    Profile profile_;
    bool strict_area_;
    OGRSpatialReference* target_;
    const GisRequest* heights_;
    bool has_z_ = true;
    std::string reason_;
    bool outside_ = false;
};


struct SourceLayer {
    OGRLayer* layer;
    SystemId from;
};

int run(const GisRequest& r) {
    if (!r.misplaced_option.empty())
        usage_error(r.misplaced_option + " applies to point lists, not to GIS files");
    GDALAllRegister();
    tune_sqlite();
    if (r.output.empty() || r.output == "-")
        usage_error(std::string(r.format.empty() ? "a GIS source" : "--format " + r.format) +
                    " is written to a file: give -o FILE");
    GDALDriver* writer = writer_for(r.format, r.output);
    const std::string writer_name = writer->GetDescription();
    if (r.to.empty())
        usage_error("a GIS file needs --to: each target system gives one output layer");
    // A system of numbers a name gives, or a usage error.
    const auto numeric_system = [](const std::string& name) {
        const auto id = find_system(name);
        if (!id) usage_error("unknown system \"" + name + "\" (the list: griv systems)");
        if (info(*id).kind == Kind::Mgrs)
            usage_error(std::string(info(*id).key) + " is an MGRS system: GIS geometries need numbers");
        return *id;
    };
    std::vector<SystemId> targets;
    for (const std::string& name : r.to) {
        const SystemId id = numeric_system(name);
        bool seen = false;
        for (SystemId t : targets) seen = seen || t == id;
        if (!seen) targets.push_back(id);
    }
    std::optional<SystemId> from;
    if (!r.from.empty()) from = numeric_system(r.from);
    const std::string profile_name = lower(r.profile);
    if (!profile_name.empty() && profile_name != "exact" && profile_name != "classic")
        usage_error("unknown profile \"" + r.profile + "\" (exact or classic)");
    const Profile profile = profile_name == "classic" ? Profile::Classic : Profile::Exact;

    if (r.source.empty() || r.source == "-")
        usage_error(writer_name + " output needs a GIS file as input, not standard input");

    // A CSV source: geometry from a WKT column or from X/Y (longitude,
    // latitude, east, north) columns, which are then not kept as attributes.
    // The names are those of griv convert's point lists.
    namespace names = column_names;
    static const std::string X_NAMES =
        "X_POSSIBLE_NAMES=" + names::joined({names::LONGITUDE, names::EAST});
    static const std::string Y_NAMES =
        "Y_POSSIBLE_NAMES=" + names::joined({names::LATITUDE, names::NORTH});
    static const std::string Z_NAMES = "Z_POSSIBLE_NAMES=" + names::joined({names::HEIGHT});
    static const char* const CSV_OPTIONS[] = {
        X_NAMES.c_str(),
        Y_NAMES.c_str(),
        Z_NAMES.c_str(),
        "KEEP_GEOM_COLUMNS=NO",
        "AUTODETECT_TYPE=YES",
        nullptr};
    std::error_code ec;
    if (fs::is_directory(r.source, ec) || ::access(r.source.c_str(), R_OK) != 0)
        file_error("cannot read " + r.source + ": " +
                   (fs::is_directory(r.source, ec) ? std::string("is a directory")
                                                   : std::string(std::strerror(errno))));
    CPLErrorReset();
    std::unique_ptr<GDALDataset> src(GDALDataset::Open(
        r.source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (src && std::string_view(src->GetDriver()->GetDescription()) == "CSV") {
        src.reset();
        static const char* const CSV_ONLY[] = {"CSV", nullptr};
        src.reset(GDALDataset::Open(r.source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                    CSV_ONLY, CSV_OPTIONS, nullptr));
    }
    if (!src) file_error("cannot read " + r.source + " as a GIS file" + gdal_reason());
    if (src->GetLayerCount() == 0) file_error("cannot read " + r.source + ": it holds no layer");

    std::vector<SourceLayer> sources;
    for (int i = 0; i < src->GetLayerCount(); ++i) {
        OGRLayer* layer = src->GetLayer(i);
        const std::optional<SystemId> declared = system_of_crs(layer->GetSpatialRef());
        std::optional<SystemId> system = from ? from : declared;
        if (from && declared && !(*declared == *from))
            std::fprintf(stderr, "griv: layer %s of %s declares %s; read as %s (--from)\n",
                         layer->GetName(), r.source.c_str(), std::string(info(*declared).key).c_str(),
                         std::string(info(*from).key).c_str());
        if (!system)
            usage_error("layer " + std::string(layer->GetName()) + " of " + r.source +
                        " declares no CRS griv knows: give --from");
        if (info(*system).kind == Kind::Mgrs)
            usage_error(std::string(info(*system).key) + " is an MGRS system: GIS geometries need numbers");
        sources.push_back({layer, *system});
    }
    const std::size_t layers = sources.size() * targets.size();
    if (layers > 1 && !holds_layers(writer))
        usage_error("format " + writer_name + " holds one layer, and " + std::to_string(layers) +
                    " are needed (" + std::to_string(sources.size()) + " source layer(s) x " +
                    std::to_string(targets.size()) +
                    " targets): give one target, or a format with layers (GPKG)");
    if (wgs84_only(writer))
        for (SystemId t : targets)
            if (info(t).epsg != 4326)
                usage_error("format " + writer_name +
                            " holds WGS84 longitudes and latitudes only: --to wgs84");

    for (SystemId t : targets)
        if (!declares_crs(writer, t))
            usage_error("format " + writer_name + " cannot declare the CRS of " +
                        std::string(info(t).key) +
                        (writer_name == "GeoJSON" ? " (it has no EPSG code)" : " (WGS84 only)") +
                        ": write a GeoPackage (-o FILE.gpkg), which holds its exact definition");
    // The source itself as output: a GeoPackage keeps its other tables and
    // ids; other formats of several tables are not rewritten.
    struct stat in_st {}, out_st {};
    const bool in_place = ::stat(r.source.c_str(), &in_st) == 0 &&
                          ::stat(r.output.c_str(), &out_st) == 0 && in_st.st_dev == out_st.st_dev &&
                          in_st.st_ino == out_st.st_ino;
    if (in_place && writer_name == "SQLite")
        usage_error("converting " + r.source + " onto itself would lose the tables griv does not " +
                    "convert: give another -o (a GeoPackage is converted in place)");
    GisOutput output(r, writer, in_place && writer_name == "GPKG");

    long converted = 0, rejected = 0, outside = 0;
    for (const SourceLayer& s : sources) {
        for (SystemId to : targets) {
            const std::string name = targets.size() == 1 ? std::string(s.layer->GetName())
                                                         : std::string(s.layer->GetName()) + "_" +
                                                               std::string(info(to).key);
            OutputLayer& out = output.add_layer(name, to, s.layer, writer);
            GrivTransform transform(s.from, to, profile, r.strict_area, out.crs.get(), r);
            s.layer->ResetReading();
            for (std::unique_ptr<OGRFeature> feature(s.layer->GetNextFeature()); feature;
                 feature.reset(s.layer->GetNextFeature())) {
                std::unique_ptr<OGRFeature> made = output.feature_from(out, feature.get());
                transform.reset();
                bool ok = true;
                for (int g = 0; g < made->GetGeomFieldCount() && ok; ++g) {
                    OGRGeometry* geom = made->GetGeomFieldRef(g);
                    if (!geom || geom->IsEmpty()) continue;  // nothing to convert: kept
                    transform.heights_in(geom->Is3D());
                    ok = geom->transform(&transform) == OGRERR_NONE;
                    if (ok && !out.crs) geom->assignSpatialReference(nullptr);
                }
                const std::string unheld = ok ? output.cannot_hold(*made) : std::string();
                if (!ok || !unheld.empty()) {
                    ++rejected;
                    const std::string reason = !unheld.empty()              ? unheld
                                               : transform.reason().empty() ? "the geometry cannot be converted"
                                                                            : transform.reason();
                    std::fprintf(stderr, "%s:%lld: %s%s\n", r.source.c_str(),
                                 static_cast<long long>(feature->GetFID()), reason.c_str(),
                                 targets.size() > 1 ? (" (" + std::string(info(to).key) + ")").c_str()
                                                    : "");
                    if (r.strict) {
                        std::fprintf(stderr,
                                     "griv: stopped at the first rejected feature (--strict): "
                                     "nothing written\n");
                        return 1;
                    }
                    continue;
                }
                if (transform.outside()) ++outside;
                output.write(out, *made, static_cast<long long>(feature->GetFID()));
                ++converted;
            }
        }
    }
    output.finish();
    std::string note =
        outside > 0 ? "; " + std::to_string(outside) +
                          " with vertices outside their source system's area"
                    : std::string();
    if (r.geoid)  // which heights the Z are
        note += std::string("; Z read ") + (r.height_orthometric ? "above the geoid" : "ellipsoidal") +
                ", written " + (r.z_orthometric ? "above the geoid" : "ellipsoidal") + " (" +
                r.geoid_name + ")";
    std::fprintf(stderr, "griv: %ld features converted, %ld rejected%s\n", converted, rejected,
                 note.c_str());
    return rejected > 0 ? 1 : 0;
}

}  // namespace
}  // namespace griv::gis

// The module's one entry point (gis_entry.cpp looks it up by this name).
extern "C" __attribute__((visibility("default"))) int griv_gis_ogr_convert(
    const griv::gis::GisRequest* request) {
    // GDAL's own messages are kept for the reasons griv gives, not printed.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    int status = 2;
    try {
        status = griv::gis::run(*request);
    } catch (const griv::gis::Stop& e) {
        if (e.usage)
            std::fprintf(stderr, "griv: %s; try 'griv convert --help'\n", e.message.c_str());
        else
            std::fprintf(stderr, "griv: %s\n", e.message.c_str());
    } catch (const griv::Error& e) {
        std::fprintf(stderr, "griv: %.*s\n", static_cast<int>(e.reason().size()), e.reason().data());
    }
    CPLPopErrorHandler();
    return status;
}
