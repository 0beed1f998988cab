#include "report/report_lines.hpp"

#include <cstring>

#include "app/print_selection.hpp"
#include "geodesy/angles.hpp"
#include "geodesy/fixed_field.hpp"

namespace griv {

namespace {

constexpr std::size_t CODICE_WIDTH = 64;

const char LAT_LABEL[] = " Lat.";
const char Q_LABEL[] = " Q=";
const char N_LABEL[] = " N=";
const char GAMMA_LABEL[] = " Gamma=";
const char TAU_LABEL[] = " Tau=";
const char Y_LABEL[] = " Y=";

enum class Writer { G, P, U, C };

// One report line: its selection, writer, label and values (geographic:
// longitude, latitude, height; plane: east, north, convergence, scale factor;
// cadastral: X, Y; MGRS takes the reference text).
struct ReportLine {
    bool PrintSelection::*print;
    Writer writer;
    const char* label;
    double PointResult::*v[4];
};

using P = PointResult;
using S = PrintSelection;

const ReportLine LINES[] = {
    {&S::PRINT_Roma40, Writer::G, " Geog.ROMA40-ROMA M.MARIO    Long.",
     {&P::Long_Roma40, &P::Lat_Roma40, &P::Q_Roma40, nullptr}},
    {&S::PRINT_ED50, Writer::G, " Geog.ED50  -GREENWICH       Long.",
     {&P::Long_ED50, &P::Lat_ED50, &P::Q_ED50, nullptr}},
    {&S::PRINT_WGS84, Writer::G, " Geog.WGS84 -GREENWICH       Long.",
     {&P::Long_WGS84, &P::Lat_WGS84, &P::Q_WGS84, nullptr}},
    {&S::PRINT_Bessel_GENOVA, Writer::G, " Geog.BESSEL-GENOVA OSSERV.  Long.",
     {&P::Long_Bessel_GENOVA, &P::Lat_Bessel_GENOVA, &P::Q_Bessel_GENOVA, nullptr}},
    {&S::PRINT_Bessel_ROMA, Writer::G, " Geog.BESSEL-ROMA (RESPIGHI) Long.",
     {&P::Long_Bessel_ROMA, &P::Lat_Bessel_ROMA, &P::Q_Bessel_ROMA, nullptr}},
    {&S::PRINT_Bessel_CASTANEA, Writer::G, " Geog.BESSEL-CASTANEA D.F.   Long.",
     {&P::Long_Bessel_CASTANEA, &P::Lat_Bessel_CASTANEA, &P::Q_Bessel_CASTANEA, nullptr}},
    {&S::PRINT_Roma40_FO, Writer::P, " GAUSS-BOAGA f.O E=",
     {&P::Est_Roma40_FO, &P::Nord_Roma40_FO, &P::Conv_merid_Roma40_FO, &P::Tau_Roma40_FO}},
    {&S::PRINT_Roma40_FE, Writer::P, " GAUSS-BOAGA f.E E=",
     {&P::Est_Roma40_FE, &P::Nord_Roma40_FE, &P::Conv_merid_Roma40_FE, &P::Tau_Roma40_FE}},
    {&S::PRINT_ED50_F32, Writer::P, " UTM-ED50  f.32  E=",
     {&P::Est_ED50_F32, &P::Nord_ED50_F32, &P::Conv_merid_ED50_F32, &P::Tau_ED50_F32}},
    {&S::PRINT_ED50_F33, Writer::P, " UTM-ED50  f.33  E=",
     {&P::Est_ED50_F33, &P::Nord_ED50_F33, &P::Conv_merid_ED50_F33, &P::Tau_ED50_F33}},
    {&S::PRINT_WGS84_F32, Writer::P, " UTM-WGS84 f.32  E=",
     {&P::Est_WGS84_F32, &P::Nord_WGS84_F32, &P::Conv_merid_WGS84_F32, &P::Tau_WGS84_F32}},
    {&S::PRINT_WGS84_F33, Writer::P, " UTM-WGS84 f.33  E=",
     {&P::Est_WGS84_F33, &P::Nord_WGS84_F33, &P::Conv_merid_WGS84_F33, &P::Tau_WGS84_F33}},
    {&S::PRINT_MGRS, Writer::U, " Coord.univoca UTM-ED50 M.G.R.S.    ", {}},
    {&S::PRINT_Cat_SIENA, Writer::C, " Catastali SIENA TORRE DEL MANGIA X=",
     {&P::X_Cat_SIENA, &P::Y_Cat_SIENA, nullptr, nullptr}},
    {&S::PRINT_Cat_ELBA, Writer::C, " Catastali ELBA MONTE ORELLO      X=",
     {&P::X_Cat_ELBA, &P::Y_Cat_ELBA, nullptr, nullptr}},
    {&S::PRINT_Cat_GENOVA, Writer::C, " Catastali GENOVA FORTE DIAMANTE  X=",
     {&P::X_Cat_GENOVA, &P::Y_Cat_GENOVA, nullptr, nullptr}},
    {&S::PRINT_Cat_GORGONA, Writer::C, " Catastali SEMAFORO-ISOLA GORGONA X=",
     {&P::X_Cat_GORGONA, &P::Y_Cat_GORGONA, nullptr, nullptr}},
    {&S::PRINT_Cat_MONTECRISTO, Writer::C, " Catastali M.FORTEZZA-MONTECRISTO X=",
     {&P::X_Cat_MONTECRISTO, &P::Y_Cat_MONTECRISTO, nullptr, nullptr}},
    {&S::PRINT_Cat_CAPRAIA, Writer::C, " Catastali TORRE FORTEZZA-CAPRAIA X=",
     {&P::X_Cat_CAPRAIA, &P::Y_Cat_CAPRAIA, nullptr, nullptr}},
    {&S::PRINT_Cat_OCRE, Writer::C, " Catastali M.OCRE-L'AQUILA        X=",
     {&P::X_Cat_OCRE, &P::Y_Cat_OCRE, nullptr, nullptr}},
    {&S::PRINT_Cat_ROMA, Writer::C, " Catastali MONTE MARIO-ROMA       X=",
     {&P::X_Cat_ROMA, &P::Y_Cat_ROMA, nullptr, nullptr}},
    {&S::PRINT_Cat_V_PALOMBO, Writer::C, " Catastali VALLE PALOMBO-ISERNIA  X=",
     {&P::X_Cat_V_PALOMBO, &P::Y_Cat_V_PALOMBO, nullptr, nullptr}},
};

// A text piece of exactly `width` characters: cut or padded with blanks.
void append_text(std::string& out, const char* s, std::size_t width) {
    std::size_t n = std::strlen(s);
    if (n >= width) {
        out.append(s, width);
    } else {
        out.append(s, n);
        out.append(width - n, ' ');
    }
}

void append_text(std::string& out, const std::string& s, std::size_t width) {
    if (s.size() >= width) {
        out.append(s, 0, width);
    } else {
        out.append(s);
        out.append(width - s.size(), ' ');
    }
}

}  // namespace

void SCRIVIG(std::string& out, const char* label34, const std::string& lon14,
             const char* latLabel5, const std::string& lat14, const char* hLabel3, double h) {
    append_text(out, label34, 34);
    append_text(out, lon14, 14);
    append_text(out, latLabel5, 5);
    append_text(out, lat14, 14);
    append_text(out, hLabel3, 3);
    APPEND_F(out, h, 8, 3);
    out.push_back('\n');
}

void SCRIVIP(std::string& out, const char* label19, double east, const char* nLabel3,
             double north, const char* gLabel7, const std::string& gamma14,
             const char* tLabel5, double tau) {
    append_text(out, label19, 19);
    APPEND_F(out, east, 10, 2);
    append_text(out, nLabel3, 3);
    APPEND_F(out, north, 10, 2);
    append_text(out, gLabel7, 7);
    append_text(out, gamma14, 14);
    append_text(out, tLabel5, 5);
    APPEND_F(out, tau, 8, 5);
    out.push_back('\n');
}

void SCRIVIU(std::string& out, const char* label36, const std::string& ref13) {
    append_text(out, label36, 36);
    append_text(out, ref13, 13);
    out.push_back('\n');
}

void SCRIVIC(std::string& out, const char* label36, double X, const char* yLabel3, double Y) {
    append_text(out, label36, 36);
    APPEND_F(out, X, 11, 2);
    append_text(out, yLabel3, 3);
    APPEND_F(out, Y, 11, 2);
    out.push_back('\n');
}

void REPORT_HEADING(std::string& out, const PointResult& p) {
    out.append("\n codice ");
    append_text(out, p.CODICE, CODICE_WIDTH);
    out.push_back('\n');
}

void REPORT_LINES(std::string& out, const PointResult& p, const PrintSelection& sel) {
    for (const ReportLine& l : LINES) {
        if (!(sel.*l.print)) continue;
        switch (l.writer) {
            case Writer::G:
                SCRIVIG(out, l.label, R2G(p.*l.v[0]), LAT_LABEL, R2G(p.*l.v[1]), Q_LABEL,
                        p.*l.v[2]);
                break;
            case Writer::P:
                SCRIVIP(out, l.label, p.*l.v[0], N_LABEL, p.*l.v[1], GAMMA_LABEL,
                        R2G(p.*l.v[2]), TAU_LABEL, p.*l.v[3]);
                break;
            case Writer::U:
                SCRIVIU(out, l.label, p.MGRS_ED50);
                break;
            case Writer::C:
                SCRIVIC(out, l.label, p.*l.v[0], Y_LABEL, p.*l.v[1]);
                break;
        }
    }
}

void REPORT_RECORDS(std::string& out, const PointResult& p, const PrintSelection& sel) {
    REPORT_HEADING(out, p);
    REPORT_LINES(out, p, sel);
}

}  // namespace griv
