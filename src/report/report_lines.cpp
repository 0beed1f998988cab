/*
 * Builds the fixed-width text records of a point in two ways that keep the same column widths. The
 * SCRIVI writers append one record piece by piece; REPORT_LINES adds up the lengths of the
 * selected lines, grows the string once and fills it through a moving pointer. The second way
 * holds only while the lengths and the pieces written agree byte for byte, so a changed width has
 * to be changed in the length constants and in the switch that fills the record alike.
 */
#include "report/report_lines.hpp"

#include <algorithm>
#include <cstring>

#include "format/fixed_field.hpp"
#include "geodesy/angles.hpp"
#include "grid/mgrs_tables.hpp"
#include "report/dialogue_texts.hpp"
#include "report/print_selection.hpp"

namespace griv {

namespace {

// Arrays rather than pointers: put_label reads each length from the type, and sizeof can check it
// at compile time.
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

void SCRIVIG(std::string& out, const char* label34, const std::string& lon14, const char* latLabel5,
             const std::string& lat14, const char* hLabel3, double h) {
    append_text(out, label34, 34);
    append_text(out, lon14, 14);
    append_text(out, latLabel5, 5);
    append_text(out, lat14, 14);
    append_text(out, hLabel3, 3);
    // A height too wide for its column becomes asterisks, so the record keeps its length:
    // 12345.678 needs 9 characters and gives 8 asterisks.
    APPEND_F(out, h, 8, 3);
    out.push_back('\n');
}

void SCRIVIP(std::string& out, const char* label19, double east, const char* nLabel3, double north,
             const char* gLabel7, const std::string& gamma14, const char* tLabel5, double tau) {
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

namespace {

// Every report label cut or blank-padded to the widest label field, built
// once at compile time: a line copies the first 19, 34 or 36 characters.
constexpr std::size_t LABEL_ROOM = 36;
struct PaddedLabels {
    char text[SYSTEM_COUNT][LABEL_ROOM];
};
constexpr PaddedLabels PADDED = [] {
    PaddedLabels t{};
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const char* l = REPORT_LABELS[i];
        std::size_t k = 0;
        // A row without a label becomes all blanks; printed() keeps such a row out of the report.
        if (l != nullptr)
            for (; k < LABEL_ROOM && l[k] != '\0'; ++k) t.text[i][k] = l[k];
        for (; k < LABEL_ROOM; ++k) t.text[i][k] = ' ';
    }
    return t;
}();

template <std::size_t N>
char* put_label(char* at, const char (&label)[N]) {
    // N counts the terminating null, which must not reach the record: " Q=" has N = 4 and copies 3
    // characters.
    std::memcpy(at, label, N - 1);
    return at + (N - 1);
}

char* put_row_label(char* at, int system, std::size_t width) {
    // The padded text has no terminating null, so width decides where the copy stops and may not
    // exceed LABEL_ROOM.
    std::memcpy(at, PADDED.text[system], width);
    return at + width;
}

// Lengths of the four records, line feed included.
constexpr std::size_t GEO_LEN = 34 + 14 + 5 + 14 + 3 + 8 + 1;
// The sum is 77 bytes; a geographic record takes 79 and a cadastral one 62.
constexpr std::size_t GRID_LEN = 19 + 10 + 3 + 10 + 7 + 14 + 5 + 8 + 1;
constexpr std::size_t CAD_LEN = 36 + 11 + 3 + 11 + 1;
constexpr std::size_t MGRS_LEN = 36 + MGRS_REF_WIDTH + 1;
// The lengths above count the labels as plain numbers while put_label copies their real size; a
// label of another length would shift every later column and the end of the record.
static_assert(sizeof LAT_LABEL - 1 == 5 && sizeof Q_LABEL - 1 == 3 && sizeof N_LABEL - 1 == 3 &&
              sizeof GAMMA_LABEL - 1 == 7 && sizeof TAU_LABEL - 1 == 5 && sizeof Y_LABEL - 1 == 3);

constexpr std::size_t record_length(Kind kind) {
    switch (kind) {
    case Kind::Geographic: return GEO_LEN;
    case Kind::Grid: return GRID_LEN;
    case Kind::Cadastral: return CAD_LEN;
    case Kind::Mgrs: return MGRS_LEN;
    }
    return 0;
}

// Both passes of REPORT_LINES ask this same question, so the rows measured are exactly the rows
// written.
bool printed(int system, const PrintSelection& sel) {
    return REPORT_LABELS[system] != nullptr && sel.PRINT[system];
}

}  // namespace

// The records SCRIVIG, SCRIVIP, SCRIVIU and SCRIVIC write, sized together
// once and filled in place.
void REPORT_LINES(std::string& out, const PointResult& p, const PrintSelection& sel) {
    PointFields fields(p);
    REPORT_LINES(out, fields, sel);
}

void REPORT_LINES(std::string& out, PointFields& fields, const PrintSelection& sel) {
    const PointResult& p = fields.result();
    std::size_t length = 0;
    // First pass, lengths only: one geographic and one cadastral line give 79 + 62 = 141 bytes.
    for (int i = 0; i < SYSTEM_COUNT; ++i)
        if (printed(i, sel)) length += record_length(SYSTEMS[i].kind);
    const std::size_t at = out.size();
    out.resize(at + length);
    // Taken after the resize, which may move the string's memory; text already in out stays in
    // front of at.
    char* c = out.data() + at;
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        if (!printed(i, sel)) continue;
        const double* v = p.at[i].v;
        switch (SYSTEMS[i].kind) {
        case Kind::Geographic:
            c = put_row_label(c, i, 34);
            c = PUT_R2G(c, v[0], fields.angle(i, 0));
            c = put_label(c, LAT_LABEL);
            c = PUT_R2G(c, v[1], fields.angle(i, 1));
            c = put_label(c, Q_LABEL);
            c = fields.put<8, 3>(c, i, 2);
            break;
        case Kind::Grid:
            c = put_row_label(c, i, 19);
            c = fields.put<10, 2>(c, i, 0);
            c = put_label(c, N_LABEL);
            c = fields.put<10, 2>(c, i, 1);
            c = put_label(c, GAMMA_LABEL);
            c = PUT_R2G(c, v[2], fields.angle(i, 2));
            c = put_label(c, TAU_LABEL);
            // Tau bypasses the shared fields: PointFields keeps three values per system, indexes 0
            // to 2, and this is index 3.
            c = put_f_compile_time<8, 5>(c, v[3]);
            break;
        case Kind::Mgrs: {
            c = put_row_label(c, i, 36);
            // A short reference is padded with blanks and a long one cut, so the pointer advances
            // by the full width either way.
            const std::size_t n = std::min(p.MGRS_ED50.size(), MGRS_REF_WIDTH);
            std::memcpy(c, p.MGRS_ED50.data(), n);
            std::memset(c + n, ' ', MGRS_REF_WIDTH - n);
            c += MGRS_REF_WIDTH;
            break;
        }
        case Kind::Cadastral:
            c = put_row_label(c, i, 36);
            // The width and decimals must match those other writers request for this value,
            // because PointFields keeps the text of the first request.
            c = fields.put<11, 2>(c, i, 0);
            c = put_label(c, Y_LABEL);
            c = fields.put<11, 2>(c, i, 1);
            break;
        }
        *c++ = '\n';
    }
}

}  // namespace griv
