// CXF cadastral sheets: the text export of one sheet of the cadastral map
// (one value a line), and the .SUP beside it with the parcels' official
// areas. Read strictly: a record that does not fit its layout, a count the
// lines do not hold, an unknown record or text after EOF is a SheetError
// naming the line; nothing of such a sheet is used.
//
// Layout of a sheet (blank lines are not allowed, trailing blanks and CR are
// ignored):
//   MAPPA | MAPPA FONDIARIO | QUADRO D'UNIONE
//   the sheet's name, 11 characters CCCC S FFFF A V (comune, sezione,
//     foglio, allegato, sviluppo; '_' where a sezione is not used)
//   the original scale
//   then records, each a keyword line and its values:
//   BORDO     code, text height, text angle, label x, y, interior point x, y,
//             number of islands, number of vertices (all rings together),
//             one line per island with its vertex count, then the vertices
//             as x and y on separate lines: the outer ring first (the total
//             less the islands' vertices), then each island's ring
//   TESTO     text, height, angle, position x, y
//   SIMBOLO   symbol code, angle, position x, y
//   FIDUCIALE number, symbol code, position x, y, drawing position x, y
//   LINEA     line type code, number of vertices, the vertices (x, y)
//   EOF       ends the sheet; nothing may follow it
//
// Coordinates: x is the eastward coordinate, y the northward, in metres in
// the sheet's system (for a cadastral Cassini-Soldner system x is its Y, y
// its X). Angles are in the sheet's own unit, kept as read. Texts are kept
// as their bytes (the sheets are written in Windows-1252).
//
// The .SUP: a first line with the sheet's name and a date; the counts
// N.FABBRIC, N.PARTIC, N.STRADE, N.ACQUE (keyword and number on one line);
// then one line per parcel, its code and its official area in square
// metres; then PARTIC and the total. A .SUP that does not fit is a
// SheetError; one that disagrees with its sheet gives warnings.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "griv/griv.hpp"
#include "intake/row_reader.hpp"

namespace griv::intake::cxf {

// A line of a sheet or of its .SUP that does not fit; what() is the reason
// alone, the place is `line` (1-based) of the file being read.
struct SheetError : Error {
    SheetError(long line_, const std::string& reason) : Error(reason), line(line_) {}
    long line;
};

// A point of the sheet: x east, y north, metres.
struct Vertex {
    double x = 0, y = 0;
};

// The parts of a sheet's 11-character name.
struct SheetName {
    std::string code;  // the whole name
    std::string comune, sezione, foglio, allegato, sviluppo;
};
// The name's parts; false when it is not 11 characters.
bool split_name(std::string_view name, SheetName& out);

// What a BORDO outlines, by its code: the sheet's own name is its boundary,
// STRADA a road, ACQUA water, a code ending in '+' a building, any other a
// parcel.
enum class Outline { Parcel, Building, Road, Water, Boundary };

struct Border {
    long line = 0;  // the BORDO keyword's
    std::string code;
    Outline what = Outline::Parcel;
    double text_height = 0, text_angle = 0;
    Vertex label, interior;
    std::vector<std::vector<Vertex>> rings;  // the outer ring, then the islands
    // The area the rings enclose in the sheet's plane (the outer ring's less
    // the islands'), m2.
    double drawn_area() const;
};

struct Text {
    long line = 0;
    std::string text;
    double height = 0, angle = 0;
    Vertex at;
};

struct Symbol {
    long line = 0;
    std::string code;
    double angle = 0;
    Vertex at;
};

struct Fiducial {
    long line = 0;
    std::string number, symbol;
    Vertex at, drawn;
    std::string at_text[2];  // x, y as the sheet writes them
};

struct Polyline {
    long line = 0;
    std::string type;
    std::vector<Vertex> vertices;
};

// The official areas of a .SUP.
struct Areas {
    std::string header;  // the first line: the sheet's name and a date
    long buildings = 0, parcels = 0, roads = 0, waters = 0;  // the counts it states
    struct Parcel {
        long line;
        std::string code;
        double area;  // m2
    };
    std::vector<Parcel> listed;
    double total = 0;  // PARTIC
};

struct Sheet {
    std::string kind;  // MAPPA, MAPPA FONDIARIO, QUADRO D'UNIONE
    SheetName name;
    std::string scale;
    std::vector<Border> borders;
    std::vector<Text> texts;
    std::vector<Symbol> symbols;
    std::vector<Fiducial> fiducials;
    std::vector<Polyline> lines;
    std::optional<Areas> areas;  // from the .SUP, when there is one
};

// Reads a sheet; throws SheetError. `file_name`: the file's base name without
// its extension, which a sheet's name should be (a warning in `warnings`
// when it is not).
Sheet read_sheet(std::istream& in, std::string_view file_name,
                 std::vector<std::string>* warnings = nullptr);

// Reads a .SUP; throws SheetError.
Areas read_areas(std::istream& in);

// How a .SUP disagrees with its sheet, one line each (the counts named).
std::vector<std::string> compare(const Sheet& sheet, const Areas& areas);

// Whether a path names a CXF sheet (.cxf, any case).
bool is_sheet_path(const std::string& path);

// The .SUP beside a sheet (same name, .SUP or .sup), empty when there is none.
std::string areas_path(const std::string& sheet_path);

// A sheet's fiducial points as a point table's records: a header "code, est,
// nord", then one record per FIDUCIALE, its number as the code and its
// position as the sheet writes it, each numbered by its FIDUCIALE line. Read
// by PointTable like any list.
std::unique_ptr<RecordSource> fiducial_records(const Sheet& sheet);

}  // namespace griv::intake::cxf
