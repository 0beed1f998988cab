// The 22 report lines as the test reads them: the selection that governs each
// line, its exact label, its record length, and the fields it shows
// (geographic: longitude, latitude, height; plane: east, north, convergence,
// scale factor; cadastral: X, Y).
#pragma once

#include <cstddef>

#include "chains/point_result.hpp"
#include "point_field.hpp"
#include "report/print_selection.hpp"

namespace griv_test {

// Decides which columns a reader cuts from a line and how many entries of v it uses: three for
// Geographic, four for Plane, two for Cadastral and none for Mgrs.
enum class Kind { Geographic, Plane, Mgrs, Cadastral };

// One entry ties a printed line to the switch that turns it on and to the fields behind its
// numbers. The same table therefore serves for checking written lines and for reading them back.
struct LabelledLine {
    // Key into PrintSelection. The view does not own its text; the entries below point it at
    // string literals, which live as long as the program.
    std::string_view print;
    // Runs from the leading blank up to the first value, padding included, so its length is the
    // column where that value starts: 34 for geographic lines, 19 for plane lines and 36 for the
    // rest. Lines are recognised by this prefix, so no label may be the start of another.
    const char* label;
    std::size_t length;
    Kind kind;
    // In the order in which the values stand on the line. Entries beyond the number the kind uses
    // are left empty and must not be called. The MGRS line has none at all, since its value is the
    // text in MGRS_ED50 and not a number.
    griv_test::Field v[4];
};

using S = griv::PrintSelection;
using P = griv::PointResult;

// The order is the print order: tests expect entry i at record 2 + i of a point, after the empty
// record and the heading. A new line needs its place here and a larger array size; a size larger
// than the list would leave entries with a null label.
inline const LabelledLine LINES[22] = {
    {"roma40-mm",
     " Geog.ROMA40-ROMA M.MARIO    Long.",
     78,
     Kind::Geographic,
     {griv_test::Field{"roma40-mm", 0}, griv_test::Field{"roma40-mm", 1},
      griv_test::Field{"roma40-mm", 2}}},
    {"ed50",
     " Geog.ED50  -GREENWICH       Long.",
     78,
     Kind::Geographic,
     {griv_test::Field{"ed50", 0}, griv_test::Field{"ed50", 1}, griv_test::Field{"ed50", 2}}},
    {"wgs84",
     " Geog.WGS84 -GREENWICH       Long.",
     78,
     Kind::Geographic,
     {griv_test::Field{"wgs84", 0}, griv_test::Field{"wgs84", 1}, griv_test::Field{"wgs84", 2}}},
    {"bessel-genova",
     " Geog.BESSEL-GENOVA OSSERV.  Long.",
     78,
     Kind::Geographic,
     {griv_test::Field{"bessel-genova", 0}, griv_test::Field{"bessel-genova", 1},
      griv_test::Field{"bessel-genova", 2}}},
    {"bessel-roma",
     " Geog.BESSEL-ROMA (RESPIGHI) Long.",
     78,
     Kind::Geographic,
     {griv_test::Field{"bessel-roma", 0}, griv_test::Field{"bessel-roma", 1},
      griv_test::Field{"bessel-roma", 2}}},
    {"bessel-castanea",
     " Geog.BESSEL-CASTANEA D.F.   Long.",
     78,
     Kind::Geographic,
     {griv_test::Field{"bessel-castanea", 0}, griv_test::Field{"bessel-castanea", 1},
      griv_test::Field{"bessel-castanea", 2}}},
    {"gb-west",
     " GAUSS-BOAGA f.O E=",
     76,
     Kind::Plane,
     {griv_test::Field{"gb-west", 0}, griv_test::Field{"gb-west", 1},
      griv_test::Field{"gb-west", 2}, griv_test::Field{"gb-west", 3}}},
    {"gb-east",
     " GAUSS-BOAGA f.E E=",
     76,
     Kind::Plane,
     {griv_test::Field{"gb-east", 0}, griv_test::Field{"gb-east", 1},
      griv_test::Field{"gb-east", 2}, griv_test::Field{"gb-east", 3}}},
    {"utm32-ed50",
     " UTM-ED50  f.32  E=",
     76,
     Kind::Plane,
     {griv_test::Field{"utm32-ed50", 0}, griv_test::Field{"utm32-ed50", 1},
      griv_test::Field{"utm32-ed50", 2}, griv_test::Field{"utm32-ed50", 3}}},
    {"utm33-ed50",
     " UTM-ED50  f.33  E=",
     76,
     Kind::Plane,
     {griv_test::Field{"utm33-ed50", 0}, griv_test::Field{"utm33-ed50", 1},
      griv_test::Field{"utm33-ed50", 2}, griv_test::Field{"utm33-ed50", 3}}},
    {"utm32-wgs84",
     " UTM-WGS84 f.32  E=",
     76,
     Kind::Plane,
     {griv_test::Field{"utm32-wgs84", 0}, griv_test::Field{"utm32-wgs84", 1},
      griv_test::Field{"utm32-wgs84", 2}, griv_test::Field{"utm32-wgs84", 3}}},
    {"utm33-wgs84",
     " UTM-WGS84 f.33  E=",
     76,
     Kind::Plane,
     {griv_test::Field{"utm33-wgs84", 0}, griv_test::Field{"utm33-wgs84", 1},
      griv_test::Field{"utm33-wgs84", 2}, griv_test::Field{"utm33-wgs84", 3}}},
    {"mgrs-ed50", " Coord.univoca UTM-ED50 M.G.R.S.    ", 49, Kind::Mgrs, {}},
    {"cat-siena",
     " Catastali SIENA TORRE DEL MANGIA X=",
     61,
     Kind::Cadastral,
     {griv_test::Field{"cat-siena", 0}, griv_test::Field{"cat-siena", 1}}},
    {"cat-elba",
     " Catastali ELBA MONTE ORELLO      X=",
     61,
     Kind::Cadastral,
     {griv_test::Field{"cat-elba", 0}, griv_test::Field{"cat-elba", 1}}},
    {"cat-genova",
     " Catastali GENOVA FORTE DIAMANTE  X=",
     61,
     Kind::Cadastral,
     {griv_test::Field{"cat-genova", 0}, griv_test::Field{"cat-genova", 1}}},
    {"cat-gorgona",
     " Catastali SEMAFORO-ISOLA GORGONA X=",
     61,
     Kind::Cadastral,
     {griv_test::Field{"cat-gorgona", 0}, griv_test::Field{"cat-gorgona", 1}}},
    {"cat-montecristo",
     " Catastali M.FORTEZZA-MONTECRISTO X=",
     61,
     Kind::Cadastral,
     {griv_test::Field{"cat-montecristo", 0}, griv_test::Field{"cat-montecristo", 1}}},
    {"cat-capraia",
     " Catastali TORRE FORTEZZA-CAPRAIA X=",
     61,
     Kind::Cadastral,
     {griv_test::Field{"cat-capraia", 0}, griv_test::Field{"cat-capraia", 1}}},
    {"cat-ocre",
     " Catastali M.OCRE-L'AQUILA        X=",
     61,
     Kind::Cadastral,
     {griv_test::Field{"cat-ocre", 0}, griv_test::Field{"cat-ocre", 1}}},
    {"cat-roma",
     " Catastali MONTE MARIO-ROMA       X=",
     61,
     Kind::Cadastral,
     {griv_test::Field{"cat-roma", 0}, griv_test::Field{"cat-roma", 1}}},
    {"cat-v-palombo",
     " Catastali VALLE PALOMBO-ISERNIA  X=",
     61,
     Kind::Cadastral,
     {griv_test::Field{"cat-v-palombo", 0}, griv_test::Field{"cat-v-palombo", 1}}},
};

// Every selection set to `on`.
inline griv::PrintSelection all_selections(bool on) {
    // Built from LINES, so a selection that has no line in the table keeps the value it has in a
    // new PrintSelection.
    griv::PrintSelection s;
    for (const LabelledLine& l : LINES) s[l.print] = on;
    return s;
}

}  // namespace griv_test
