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
#include <fstream>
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
#include "intake/row_reader.hpp"
#include "intake/table.hpp"
#include "text/utf8.hpp"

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

// GDAL's messages during a run: warnings said on standard error with the
// source and the feature read; a failure (a read error, a damaged file) kept
// so that the run stops with nothing written.
struct GdalMessages {
    std::string source;
    long long feature = -1;  // the feature last read, -1 before the first
    bool reading = false;    // inside the source's GetNextFeature
    std::string failure;

    OGRFeature* next(OGRLayer* layer) {
        reading = true;
        OGRFeature* f = layer->GetNextFeature();
        reading = false;
        return f;
    }

    static void CPL_STDCALL handler(CPLErr level, CPLErrorNum, const char* message) {
        auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
        if (!self || !message) return;
        if (level == CE_Warning) {
            if (self->feature >= 0)
                std::fprintf(stderr, "griv: %s: feature %lld: GDAL: %s\n", self->source.c_str(),
                             self->feature, message);
            else
                std::fprintf(stderr, "griv: %s: GDAL: %s\n", self->source.c_str(), message);
        } else if (level >= CE_Failure && self->reading && self->failure.empty()) {
            self->failure = message;
        }
    }
};

// A sheet of a spreadsheet as records: every row, the first included, each
// cell's text a field (GDAL's XLSX and ODS drivers with every cell a string
// and no header taken, so that the intake finds the header as in a text
// table). Records are numbered as the sheet's rows.
class SheetRows final : public intake::RecordSource {
public:
    SheetRows(std::unique_ptr<GDALDataset> ds, OGRLayer* layer)
        : ds_(std::move(ds)), layer_(layer) {}
    bool next(intake::Record& record, std::string& error) override {
        error.clear();
        std::unique_ptr<OGRFeature> f(layer_->GetNextFeature());
        if (!f) return false;
        record.fields.clear();
        record.quoted.clear();
        for (int i = 0; i < f->GetFieldCount(); ++i)
            record.fields.emplace_back(f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : "");
        record.line = ++row_;
        return true;
    }
    intake::Delimiter delimiter() const override { return intake::Delimiter::Unknown; }

private:
    std::unique_ptr<GDALDataset> ds_;
    OGRLayer* layer_;
    long row_ = 0;
};

std::unique_ptr<intake::RecordSource> open_sheet_rows(const std::string& path, std::string& why) {
    GDALAllRegister();
    static const char* const DRIVERS[] = {"XLSX", "ODS", nullptr};
    // The drivers take these as configuration options, read at the open.
    for (const char* driver : {"XLSX", "ODS"}) {
        CPLSetThreadLocalConfigOption((std::string("OGR_") + driver + "_HEADERS").c_str(), "DISABLE");
        CPLSetThreadLocalConfigOption((std::string("OGR_") + driver + "_FIELD_TYPES").c_str(),
                                      "STRING");
    }
    CPLErrorReset();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(
        path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, DRIVERS, nullptr, nullptr));
    if (!ds || ds->GetLayerCount() == 0) {
        why = "cannot read " + path + " as a spreadsheet" + gdal_reason();
        return nullptr;
    }
    OGRLayer* layer = ds->GetLayer(0);
    return std::make_unique<SheetRows>(std::move(ds), layer);
}

// The string fields of a feature made UTF-8: Windows-1252 (or Latin-1) where
// the encoding says so, or where a field is not UTF-8 and the encoding is
// detected; said once.
void recode_text_fields(OGRFeature& f, long long fid, intake::Encoding encoding,
                        const std::string& source, bool& said) {
    for (int i = 0; i < f.GetFieldCount(); ++i) {
        if (!f.IsFieldSetAndNotNull(i) || f.GetFieldDefnRef(i)->GetType() != OFTString) continue;
        const std::string text = f.GetFieldAsString(i);
        std::string made;
        switch (encoding) {
        case intake::Encoding::Utf8: continue;
        case intake::Encoding::Latin1:
            made = utf8::from_code_page(text, utf8::CodePage::Latin1);
            break;
        case intake::Encoding::Windows1252:
            made = utf8::from_code_page(text, utf8::CodePage::Windows1252);
            break;
        case intake::Encoding::Detect:
            if (utf8::valid(text)) continue;
            made = utf8::from_code_page(text, utf8::CodePage::Windows1252);
            if (!said) {
                said = true;
                std::fprintf(stderr,
                             "griv: %s: feature %lld: not UTF-8: read as Windows-1252 (--encoding "
                             "to say which)\n",
                             source.c_str(), fid);
            }
            break;
        }
        f.SetField(i, made.c_str());
    }
}

bool is_sheet_path(const std::string& path) {
    const std::string ext = lower(fs::path(path).extension().string());
    return ext == ".xlsx" || ext == ".ods";
}

// A point table read by the intake into a layer of points in `from`, in
// GIS order (x east, y north), with the code and the kept columns as text
// fields; each feature's id is its record's line. Rejected records are said
// and counted.
struct TableLayer {
    std::unique_ptr<GDALDataset> ds;
    OGRLayer* layer = nullptr;
};

TableLayer read_point_table(const GisRequest& r, SystemId from, long& rejected) {
    std::unique_ptr<intake::RecordSource> rows;
    std::ifstream file;
    if (is_sheet_path(r.source)) {
        std::string why;
        rows = open_sheet_rows(r.source, why);
        if (!rows) file_error(why);
    } else {
        file.open(r.source, std::ios::binary);
        if (!file) file_error("cannot open " + r.source + ": " + std::strerror(errno));
        rows = std::make_unique<intake::RowReader>(file, r.table.delimiter, r.table.encoding);
    }
    intake::PointTable table(std::move(rows), from, r.table);
    const auto say = [&] {
        for (const intake::PointTable::Note& n : table.take_notes()) {
            if (n.line > 0)
                std::fprintf(stderr, "griv: %s:%ld: %s\n", r.source.c_str(), n.line, n.text.c_str());
            else
                std::fprintf(stderr, "griv: %s: %s\n", r.source.c_str(), n.text.c_str());
        }
    };
    bool header = false;
    try {
        header = table.read_header();
    } catch (const intake::ColumnsError& e) {
        usage_error(r.source + (e.line > 0 ? ":" + std::to_string(e.line) : std::string()) + ": " +
                    std::string(e.reason()));
    }
    say();
    const intake::Layout& l = table.layout();
    // The code, then the kept columns, by the intake's rule.
    intake::KeptColumns k;
    try {
        k = intake::kept_columns(r.table, l, header ? &table.header() : nullptr, {});
    } catch (const intake::ColumnsError& e) {
        usage_error(std::string(e.reason()));
    }
    std::vector<int> kept = {l.code.index};
    kept.insert(kept.end(), k.columns.begin(), k.columns.end());
    const std::vector<std::string>& names = k.names;
    // The rows read first: the layer has heights when a row has one.
    struct Point {
        long line;
        std::vector<std::string> texts;
        Coordinates c;
        bool has_h;
    };
    std::vector<Point> points;
    bool heights = false;
    long number = 0;
    intake::PointTable::Row row;
    while (table.next(row)) {
        say();
        ++number;
        if (row.bad) {
            ++rejected;
            std::fprintf(stderr, "%s:%ld:%d: %s\n", r.source.c_str(), row.line, row.bad->column,
                         row.bad->reason.c_str());
            if (r.strict) {
                std::fprintf(stderr,
                             "griv: stopped at the first rejected row (--strict): nothing written\n");
                throw Stop{"", false};
            }
            continue;
        }
        Point p{row.line, {}, row.point, row.has_h};
        const std::vector<std::string>& fields = table.record().fields;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const int i = kept[k];
            p.texts.push_back(k == 0 && i < 0 ? std::to_string(number)
                              : i >= 0 && i < static_cast<int>(fields.size())
                                  ? fields[static_cast<std::size_t>(i)]
                                  : std::string());
        }
        heights = heights || row.has_h;
        points.push_back(std::move(p));
    }
    say();
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("Memory");
    if (!memory) file_error("GDAL has no Memory driver");
    TableLayer t;
    t.ds.reset(memory->Create("", 0, 0, 0, GDT_Unknown, nullptr));
    t.layer = t.ds->CreateLayer(fs::path(r.source).stem().string().c_str(), nullptr,
                                heights ? wkbPoint25D : wkbPoint, nullptr);
    if (!t.layer) file_error("cannot hold the points of " + r.source + gdal_reason());
    for (const std::string& n : names) {
        OGRFieldDefn field(n.c_str(), OFTString);
        t.layer->CreateField(&field);
    }
    const Kind kind = info(from).kind;
    for (const Point& p : points) {
        std::unique_ptr<OGRFeature> f(OGRFeature::CreateFeature(t.layer->GetLayerDefn()));
        for (std::size_t k = 0; k < p.texts.size(); ++k)
            f->SetField(static_cast<int>(k), p.texts[k].c_str());
        double x = 0, y = 0;
        to_gis(kind, p.c, x, y);
        // A row without a height among rows with one: z is the NaN that
        // griv reads as no height.
        f->SetGeometryDirectly(heights ? new OGRPoint(x, y, p.c.h)
                                       : new OGRPoint(x, y));
        f->SetFID(p.line);
        if (t.layer->CreateFeature(f.get()) != OGRERR_NONE)
            file_error("cannot hold the points of " + r.source + gdal_reason());
    }
    return t;
}

int run(const GisRequest& r, GdalMessages& messages) {
    const bool table_source = r.point_table;
    if (!r.unsupported_option.empty())
        usage_error(r.unsupported_option + " applies to point lists, not to GIS files");
    if (!r.misplaced_option.empty() && !table_source)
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
        if (!id) {
            try {
                system_of(name);
            } catch (const UnknownSystem& e) {
                usage_error(std::string(e.reason()));
            }
        }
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

    // A CSV layer: geometry from its WKT column, not kept as an attribute;
    // the attributes text as written (leading zeros, trailing words) unless
    // --types asks GDAL to type them. A CSV without a WKT column is a point
    // table, read by the intake below.
    static const char* const CSV_TEXT[] = {"KEEP_GEOM_COLUMNS=NO", "AUTODETECT_TYPE=NO", nullptr};
    static const char* const CSV_TYPED[] = {"KEEP_GEOM_COLUMNS=NO", "AUTODETECT_TYPE=YES",
                                            nullptr};
    const char* const* CSV_OPTIONS = r.types ? CSV_TYPED : CSV_TEXT;
    std::error_code ec;
    if (fs::is_directory(r.source, ec) || ::access(r.source.c_str(), R_OK) != 0)
        file_error("cannot read " + r.source + ": " +
                   (fs::is_directory(r.source, ec) ? std::string("is a directory")
                                                   : std::string(std::strerror(errno))));
    long rejected = 0;
    std::vector<SourceLayer> sources;
    TableLayer table;
    std::unique_ptr<GDALDataset> src;
    bool csv_layer = false;
    if (table_source) {
        if (!from) usage_error("a point table (" + r.source + ") needs --from");
        table = read_point_table(r, *from, rejected);
        sources.push_back({table.layer, *from});
    } else {
    CPLErrorReset();
    messages.reading = true;  // a failure from here to the layers' list: a damaged source
    src.reset(GDALDataset::Open(
        r.source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (src && std::string_view(src->GetDriver()->GetDescription()) == "CSV") {
        csv_layer = true;
        src.reset();
        static const char* const CSV_ONLY[] = {"CSV", nullptr};
        src.reset(GDALDataset::Open(r.source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                    CSV_ONLY, CSV_OPTIONS, nullptr));
    }
    if (!src) file_error("cannot read " + r.source + " as a GIS file" + gdal_reason());
    if (src->GetLayerCount() == 0) file_error("cannot read " + r.source + ": it holds no layer");

    if (!csv_layer && r.table.encoding != intake::Encoding::Detect)
        usage_error("--encoding applies to point lists and CSV files, not to " +
                    std::string(src->GetDriver()->GetDescription()) + " sources");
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
    messages.reading = false;
    if (!messages.failure.empty()) file_error("cannot read " + r.source + ": " + messages.failure);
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
                        (writer_name == "GeoJSONSeq" ? " (it holds WGS84 only)" : " (it has no EPSG code)") +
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

    long converted = 0, outside = 0;
    bool said_recoded = false;
    for (const SourceLayer& s : sources) {
        for (SystemId to : targets) {
            const std::string name = targets.size() == 1 ? std::string(s.layer->GetName())
                                                         : std::string(s.layer->GetName()) + "_" +
                                                               std::string(info(to).key);
            OutputLayer& out = output.add_layer(name, to, s.layer, writer);
            GrivTransform transform(s.from, to, profile, r.strict_area, out.crs.get(), r);
            s.layer->ResetReading();
            messages.feature = -1;
            for (std::unique_ptr<OGRFeature> feature(messages.next(s.layer)); feature;
                 feature.reset(messages.next(s.layer))) {
                messages.feature = static_cast<long long>(feature->GetFID());
                if (!messages.failure.empty()) break;
                std::unique_ptr<OGRFeature> made = output.feature_from(out, feature.get());
                // A CSV layer's text is bytes as saved: what is not UTF-8 is
                // read as Windows-1252 (as a point list's line is), so that
                // every output holds UTF-8.
                if (csv_layer) recode_text_fields(*made, static_cast<long long>(feature->GetFID()), r.table.encoding,
                                   r.source, said_recoded);
                transform.reset();
                bool ok = true;
                // A CSV row whose WKT GDAL could not read has no geometry: a
                // rejected row, as a point list's unreadable coordinates are.
                std::string unreadable;
                if (csv_layer) {
                    bool any = false;
                    for (int g = 0; g < feature->GetGeomFieldCount(); ++g)
                        any = any || feature->GetGeomFieldRef(g) != nullptr;
                    if (!any) unreadable = "no readable geometry in the WKT column";
                }
                for (int g = 0; g < made->GetGeomFieldCount() && ok; ++g) {
                    OGRGeometry* geom = made->GetGeomFieldRef(g);
                    if (!geom || geom->IsEmpty()) continue;  // nothing to convert: kept
                    transform.heights_in(geom->Is3D());
                    ok = geom->transform(&transform) == OGRERR_NONE;
                    if (ok && !out.crs) geom->assignSpatialReference(nullptr);
                }
                const std::string unheld = !unreadable.empty() ? unreadable
                                           : ok                ? output.cannot_hold(*made)
                                                               : std::string();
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
            // A source GDAL could not read to its end: nothing is written.
            if (!messages.failure.empty())
                file_error("cannot read " + r.source + ": " + messages.failure +
                           (messages.feature >= 0
                                ? " (after feature " + std::to_string(messages.feature) + ")"
                                : std::string()));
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
    // GDAL's warnings are said with the source and feature; its failures
    // are kept for the reasons griv gives.
    griv::gis::GdalMessages messages{request->source, -1, false, {}};
    CPLPushErrorHandlerEx(griv::gis::GdalMessages::handler, &messages);
    int status = 2;
    try {
        if (!request->systems_file.empty()) griv::load_systems(request->systems_file);
        status = griv::gis::run(*request, messages);
    } catch (const griv::gis::Stop& e) {
        if (e.message.empty())
            status = 1;  // --strict: said where it stopped
        else if (e.usage)
            std::fprintf(stderr, "griv: %s; try 'griv convert --help'\n", e.message.c_str());
        else
            std::fprintf(stderr, "griv: %s\n", e.message.c_str());
    } catch (const griv::Error& e) {
        std::fprintf(stderr, "griv: %.*s\n", static_cast<int>(e.reason().size()), e.reason().data());
    }
    CPLPopErrorHandler();
    return status;
}

// The rows of a spreadsheet for griv convert's point lists (gis_entry.cpp's
// open_sheet); null with the reason in *why.
extern "C" __attribute__((visibility("default"))) griv::intake::RecordSource* griv_gis_ogr_sheet(
    const std::string* path, std::string* why) {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    std::unique_ptr<griv::intake::RecordSource> rows = griv::gis::open_sheet_rows(*path, *why);
    CPLPopErrorHandler();
    return rows.release();
}
