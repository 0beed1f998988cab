#include "report/report_lines.hpp"

#include <cstring>

#include "report/print_selection.hpp"
#include "geodesy/angles.hpp"
#include "geodesy/fixed_field.hpp"

namespace griv {

namespace {


const char LAT_LABEL[] = " Lat.";
const char Q_LABEL[] = " Q=";
const char N_LABEL[] = " N=";
const char GAMMA_LABEL[] = " Gamma=";
const char TAU_LABEL[] = " Tau=";
const char Y_LABEL[] = " Y=";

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
    append_text(out, p.CODICE, CODE_WIDTH);
    out.push_back('\n');
}

void REPORT_LINES(std::string& out, const PointResult& p, const PrintSelection& sel) {
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& row = SYSTEMS[i];
        if (row.reportLabel == nullptr || !sel.PRINT[i]) continue;
        const double* v = p.at[i].v;
        switch (row.kind) {
            case Kind::Geographic:
                SCRIVIG(out, row.reportLabel, R2G(v[0]), LAT_LABEL, R2G(v[1]), Q_LABEL, v[2]);
                break;
            case Kind::Grid:
                SCRIVIP(out, row.reportLabel, v[0], N_LABEL, v[1], GAMMA_LABEL, R2G(v[2]),
                        TAU_LABEL, v[3]);
                break;
            case Kind::Mgrs:
                SCRIVIU(out, row.reportLabel, p.MGRS_ED50);
                break;
            case Kind::Cadastral:
                SCRIVIC(out, row.reportLabel, v[0], Y_LABEL, v[1]);
                break;
        }
    }
}

void REPORT_RECORDS(std::string& out, const PointResult& p, const PrintSelection& sel) {
    REPORT_HEADING(out, p);
    REPORT_LINES(out, p, sel);
}

}  // namespace griv
