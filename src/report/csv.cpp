#include "report/csv.hpp"

#include <algorithm>
#include <string_view>

#include "format/fixed_field.hpp"
#include "geodesy/angles.hpp"

namespace griv {

// Irregular blanks (none after "Q_Roma40,", one before a comma, one at the
// end) are part of the header that existing spreadsheets read.
const char CSV_HEADER[] =
    "CODICE, Long_Roma40, Lat_Roma40, Q_Roma40,"
    "Long_ED50, Lat_ED50, Q_ED50, Long_WGS84, Lat_WGS84, Q_WGS84, "
    "Est_Roma40_FO, Nord_Roma40_FO, Conv_merid_Roma40_FO, "
    "Est_Roma40_FE, Nord_Roma40_FE, Conv_merid_Roma40_FE, "
    "Est_ED50_F32, Nord_ED50_F32, Conv_merid_ED50_F32, "
    "Est_ED50_F33, Nord_ED50_F33, Conv_merid_ED50_F33, "
    "Est_WGS84_F32, Nord_WGS84_F32, Conv_merid_WGS84_F32, "
    "Est_WGS84_F33, Nord_WGS84_F33, Conv_merid_WGS84_F33, "
    "X_Cat_SIENA, Y_Cat_SIENA, X_Cat_ELBA, Y_Cat_ELBA, "
    "X_Cat_GENOVA, Y_Cat_GENOVA , "
    "X_Cat_OCRE, Y_Cat_OCRE, X_Cat_ROMA, Y_Cat_ROMA, "
    "X_Cat_V_PALOMBO, Y_Cat_V_PALOMBO, Lodd_Roma40, Ladd_Roma40, "
    "Lodd_ED50, Ladd_ED50, Lodd_WGS84, Ladd_WGS84 ";

namespace {

constexpr std::size_t GEO_COLUMNS = 1 + 11 + 1 + 11 + 1 + 8;
constexpr std::size_t GRID_COLUMNS = 1 + 10 + 1 + 10 + 1 + 11;
constexpr std::size_t CAD_COLUMNS = 1 + 12 + 1 + 12;
constexpr std::size_t DEGREE_COLUMNS = 1 + 11 + 1 + 11;
// Characters of all the columns after the code.
constexpr std::size_t COLUMNS_LEN = [] {
    std::size_t n = 0;
    for (const SystemRow& row : SYSTEMS) {
        if (!row.classicCsv) continue;
        switch (row.kind) {
        case Kind::Geographic: n += GEO_COLUMNS + DEGREE_COLUMNS; break;
        case Kind::Grid: n += GRID_COLUMNS; break;
        case Kind::Cadastral: n += CAD_COLUMNS; break;
        case Kind::Mgrs: break;
        }
    }
    return n;
}();

template <int W, int D>
char* put_column(char* c, double v) {
    *c++ = ',';
    return put_f_compile_time<W, D>(c, v);
}

// The classic table's columns, in catalogue order: sexagesimal longitude,
// latitude and height of each geographic system, east, north and sexagesimal
// convergence of each grid, X and Y of each cadastral system, then decimal
// degrees of the geographic systems' longitude and latitude.
void append_columns(std::string& out, PointFields& fields) {
    const PointResult& p = fields.result();
    const std::size_t at = out.size();
    out.resize(at + COLUMNS_LEN);
    char* c = out.data() + at;
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& row = SYSTEMS[i];
        if (!row.classicCsv) continue;
        const double* v = p.at[i].v;
        switch (row.kind) {
        case Kind::Geographic:
            c = put_column<11, 3>(c, SESSANG(v[0], fields.angle(i, 0)));
            c = put_column<11, 3>(c, SESSANG(v[1], fields.angle(i, 1)));
            *c++ = ',';
            c = fields.put<8, 3>(c, i, 2);
            break;
        case Kind::Grid:
            *c++ = ',';
            c = fields.put<10, 2>(c, i, 0);
            *c++ = ',';
            c = fields.put<10, 2>(c, i, 1);
            c = put_column<11, 3>(c, SESSANG(v[2], fields.angle(i, 2)));
            break;
        case Kind::Cadastral:
            *c++ = ',';
            c = fields.put_wider<11, 2>(c, i, 0);
            *c++ = ',';
            c = fields.put_wider<11, 2>(c, i, 1);
            break;
        case Kind::Mgrs: break;
        }
    }
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        if (!SYSTEMS[i].classicCsv || SYSTEMS[i].kind != Kind::Geographic) continue;
        c = put_column<11, 3>(c, DSANG(p.at[i].v[0]));
        c = put_column<11, 3>(c, DSANG(p.at[i].v[1]));
    }
}

// The code as 64 characters; one quoted field when it holds a comma or a
// double-quote mark, so that a reader still finds 47 fields in the row.
void append_codice(std::string& out, const std::string& codice) {
    std::string_view c(codice);
    if (c.size() > CODE_WIDTH) c = c.substr(0, CODE_WIDTH);
    const std::size_t pad = CODE_WIDTH - c.size();
    // One pass over the code (find_first_of would search the set once a character).
    const bool plain =
        std::none_of(c.begin(), c.end(), [](char ch) { return ch == ',' || ch == '"'; });
    if (plain) {
        out.append(c);
        out.append(pad, ' ');
        return;
    }
    out.push_back('"');
    for (char ch : c) {
        if (ch == '"') out.push_back('"');
        out.push_back(ch);
    }
    out.append(pad, ' ');
    out.push_back('"');
}

}  // namespace

void CSV_ROW(std::string& out, PointFields& fields) {
    append_codice(out, fields.result().CODICE);
    append_columns(out, fields);
    out.append(",\n");
}

void CSV_ROW(std::string& out, const PointResult& p) {
    PointFields fields(p);
    CSV_ROW(out, fields);
}

}  // namespace griv
