// A CXF sheet turned into OGR layers in memory (ogr_cxf.hpp).
#include "gis/ogr_cxf.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "gis/ogr_common.hpp"
#include "intake/cxf.hpp"
#include "text/utf8.hpp"

namespace griv::gis {
namespace {

namespace fs = std::filesystem;
using namespace intake::cxf;

// A sheet's text made UTF-8 (sheets are written in Windows-1252).
std::string utf8_of(const std::string& s) {
    // The choice is made string by string: plain ASCII is valid UTF-8 and passes untouched, while
    // a lone 0xE0 before an ASCII letter is not, so that string is converted and the byte becomes
    // "à".
    return utf8::valid(s) ? s : utf8::from_code_page(s, utf8::CodePage::Windows1252);
}

// A column to be made in a layer. The name is a borrowed pointer, here always to a string literal,
// so nothing has to free it.
struct Field {
    const char* name;
    OGRFieldType type;
};

// Gives each layer the same five leading columns that feature_of fills, then the layer's own. No
// spatial reference is attached (the nullptr). The dataset owns the layer, so the returned pointer
// must not outlive it.
OGRLayer* make_layer(GDALDataset& ds, const char* name, OGRwkbGeometryType type,
                     std::initializer_list<Field> own) {
    OGRLayer* layer = ds.CreateLayer(name, nullptr, type, nullptr);
    if (!layer) file_error(std::string("cannot hold the sheet's layer ") + name + gdal_reason());
    for (const Field& f : {Field{"comune", OFTString}, Field{"sezione", OFTString},
                           Field{"foglio", OFTString}, Field{"allegato", OFTString},
                           Field{"sviluppo", OFTString}}) {
        OGRFieldDefn d(f.name, f.type);
        layer->CreateField(&d);
    }
    // These follow the shared columns, so in "particelle" the field "particella" has index 5,
    // after "comune" to "sviluppo" at 0 to 4.
    for (const Field& f : own) {
        OGRFieldDefn d(f.name, f.type);
        layer->CreateField(&d);
    }
    return layer;
}

// Starts a feature with the sheet's identity filled in; the caller sets the layer's own fields and
// the geometry, then hands it to add. Fields left alone stay unset.
std::unique_ptr<OGRFeature> feature_of(OGRLayer* layer, const SheetName& n, long line) {
    std::unique_ptr<OGRFeature> f(OGRFeature::CreateFeature(layer->GetLayerDefn()));
    f->SetField("comune", utf8_of(n.comune).c_str());
    f->SetField("sezione", utf8_of(n.sezione).c_str());
    f->SetField("foglio", utf8_of(n.foglio).c_str());
    f->SetField("allegato", utf8_of(n.allegato).c_str());
    f->SetField("sviluppo", utf8_of(n.sviluppo).c_str());
    // The record's line number serves as the feature id, which lets a feature be traced back to
    // its place in the sheet.
    f->SetFID(line);
    return f;
}

// CreateFeature does not take the feature over, so the caller's unique_ptr still frees it
// afterwards.
void add(OGRLayer* layer, OGRFeature& f) {
    if (layer->CreateFeature(&f) != OGRERR_NONE)
        file_error(std::string("cannot hold the sheet's layer ") + layer->GetName() + gdal_reason());
}

// The ring is returned as a bare pointer that the caller must hand on to an owner, as
// addRingDirectly is below.
OGRLinearRing* ring_of(const std::vector<Vertex>& v) {
    auto* ring = new OGRLinearRing;
    for (const Vertex& p : v) ring->addPoint(p.x, p.y);
    // Repeats the first point at the end if the ring is open: three distinct vertices give four
    // points.
    ring->closeRings();
    return ring;
}

}  // namespace

// A malformed sheet or areas file is reported on stderr and gives a result with no dataset and no
// layers, so callers must test ds before using it. Other failures go through usage_error or
// file_error.
SheetLayers read_sheet_layers(const std::string& path, SystemId from) {
    // The system is only checked here; it is not stored in the layers, whose coordinates stay as
    // drawn.
    if (info(from).kind != Kind::Grid && info(from).kind != Kind::Cadastral)
        usage_error("a CXF sheet is drawn in plane coordinates: --from " +
                    std::string(info(from).key) + " is no cadastral or grid system");
    std::ifstream in(path, std::ios::binary);
    if (!in) file_error("cannot open " + path + ": " + std::strerror(errno));
    SheetLayers out;
    Sheet sheet;
    std::vector<std::string> warnings;
    // Names the file being parsed at the moment, so that the handler below pairs the error's line
    // number with the right one.
    std::string place = path;
    try {
        sheet = read_sheet(in, fs::path(path).stem().string(), &warnings);
        for (const std::string& w : warnings) std::fprintf(stderr, "griv: %s: %s\n", path.c_str(), w.c_str());
        const std::string sup = areas_path(path);
        // An empty path means there is no areas file to read, and the sheet is loaded without one.
        if (!sup.empty()) {
            place = sup;
            std::ifstream s(sup, std::ios::binary);
            if (!s) file_error("cannot open " + sup + ": " + std::strerror(errno));
            sheet.areas = read_areas(s);
            // Differences between the drawing and the areas file are only warned about; loading
            // goes on.
            for (const std::string& w : compare(sheet, *sheet.areas))
                std::fprintf(stderr, "griv: %s: warning: %s\n", sup.c_str(), w.c_str());
        }
    } catch (const SheetError& e) {
        std::fprintf(stderr, "%s:%ld: %s\n", place.c_str(), e.line, e.what());
        return out;
    }
    // A read error can end input just as the end of the file does, so a sheet that parsed might
    // still be cut short; the stream's state tells the two apart.
    if (in.bad()) file_error("cannot read " + path);

    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("Memory");
    if (!memory) file_error("GDAL has no Memory driver");
    out.ds.reset(memory->Create("", 0, 0, 0, GDT_Unknown, nullptr));
    if (!out.ds) file_error("cannot hold the sheet " + path + gdal_reason());
    GDALDataset& ds = *out.ds;
    // A named list keeps its array alive until the function ends, so the four outline layers can
    // share it. Parcels have a list of their own, with "particella" in place of "codice".
    const std::initializer_list<Field> outline = {{"codice", OFTString},
                                                  {"area_disegno", OFTReal}};
    OGRLayer* parcels = make_layer(ds, "particelle", wkbPolygon,
                                   {{"particella", OFTString},
                                    {"area_sup", OFTReal},
                                    {"area_disegno", OFTReal},
                                    {"altezza_testo", OFTReal},
                                    {"angolo_testo", OFTReal}});
    OGRLayer* buildings = make_layer(ds, "fabbricati", wkbPolygon, outline);
    OGRLayer* roads = make_layer(ds, "strade", wkbPolygon, outline);
    OGRLayer* waters = make_layer(ds, "acque", wkbPolygon, outline);
    OGRLayer* boundary = make_layer(ds, "confine", wkbPolygon, outline);
    OGRLayer* lines = make_layer(ds, "linee", wkbLineString, {{"tipo", OFTString}});
    OGRLayer* texts = make_layer(ds, "testi", wkbPoint,
                                 {{"testo", OFTString}, {"altezza", OFTReal}, {"angolo", OFTReal}});
    OGRLayer* symbols =
        make_layer(ds, "simboli", wkbPoint, {{"codice", OFTString}, {"angolo", OFTReal}});
    OGRLayer* fiducials =
        make_layer(ds, "fiduciali", wkbPoint, {{"numero", OFTString}, {"simbolo", OFTString}});
    // These pointers are borrowed from out.ds and stay good only while it lives.
    out.layers = {parcels, buildings, roads, waters, boundary, lines, texts, symbols, fiducials};

    std::map<std::string, double> official;
    // emplace keeps the first entry for a code: if 12 is listed with 350 and again with 360, 350
    // stands. Keys are the raw codes, matched below against the equally raw b.code, before any
    // conversion to UTF-8.
    if (sheet.areas)
        for (const Areas::Parcel& p : sheet.areas->listed) official.emplace(p.code, p.area);
    const SheetName& name = sheet.name;
    for (const Border& b : sheet.borders) {
        // Whatever is not a parcel, building, road or water goes to "confine".
        OGRLayer* layer = b.what == Outline::Parcel     ? parcels
                          : b.what == Outline::Building ? buildings
                          : b.what == Outline::Road     ? roads
                          : b.what == Outline::Water    ? waters
                                                        : boundary;
        std::unique_ptr<OGRFeature> f = feature_of(layer, name, b.line);
        f->SetField(b.what == Outline::Parcel ? "particella" : "codice", utf8_of(b.code).c_str());
        f->SetField("area_disegno", b.drawn_area());
        if (b.what == Outline::Parcel) {
            const auto it = official.find(b.code);
            // A parcel missing from the list keeps "area_sup" unset, which readers can tell from
            // an area of 0. Without an areas file that holds for all parcels.
            if (it != official.end()) f->SetField("area_sup", it->second);
            f->SetField("altezza_testo", b.text_height);
            f->SetField("angolo_testo", b.text_angle);
        }
        auto* polygon = new OGRPolygon;
        // OGR takes the first ring added as the exterior and later ones as holes, so the order of
        // b.rings matters. The polygon takes ownership of each ring.
        for (const std::vector<Vertex>& r : b.rings) polygon->addRingDirectly(ring_of(r));
        // The feature now owns the polygon, and with it the rings; deleting it here would free it
        // twice.
        f->SetGeometryDirectly(polygon);
        add(layer, *f);
    }
    for (const Polyline& l : sheet.lines) {
        std::unique_ptr<OGRFeature> f = feature_of(lines, name, l.line);
        f->SetField("tipo", utf8_of(l.type).c_str());
        auto* line = new OGRLineString;
        // Unlike the rings, lines are left as drawn, with no closing point added.
        for (const Vertex& v : l.vertices) line->addPoint(v.x, v.y);
        f->SetGeometryDirectly(line);
        add(lines, *f);
    }
    for (const Text& t : sheet.texts) {
        std::unique_ptr<OGRFeature> f = feature_of(texts, name, t.line);
        f->SetField("testo", utf8_of(t.text).c_str());
        f->SetField("altezza", t.height);
        f->SetField("angolo", t.angle);
        f->SetGeometryDirectly(new OGRPoint(t.at.x, t.at.y));
        add(texts, *f);
    }
    for (const Symbol& s : sheet.symbols) {
        std::unique_ptr<OGRFeature> f = feature_of(symbols, name, s.line);
        f->SetField("codice", utf8_of(s.code).c_str());
        f->SetField("angolo", s.angle);
        f->SetGeometryDirectly(new OGRPoint(s.at.x, s.at.y));
        add(symbols, *f);
    }
    for (const Fiducial& p : sheet.fiducials) {
        std::unique_ptr<OGRFeature> f = feature_of(fiducials, name, p.line);
        f->SetField("numero", utf8_of(p.number).c_str());
        f->SetField("simbolo", utf8_of(p.symbol).c_str());
        f->SetGeometryDirectly(new OGRPoint(p.at.x, p.at.y));
        add(fiducials, *f);
    }
    return out;
}

}  // namespace griv::gis
