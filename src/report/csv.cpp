#include "report/csv.hpp"

#include <string_view>

#include "geodesy/angles.hpp"
#include "geodesy/fixed_field.hpp"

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

constexpr std::size_t CODICE_WIDTH = 64;

enum class Angle { None, Sexagesimal, Degrees };

// The 45 numeric columns after CODICE.
struct Column {
    double PointResult::*v;
    Angle angle;
    int w, d;
};

using P = PointResult;
constexpr Angle N = Angle::None, SS = Angle::Sexagesimal, DD = Angle::Degrees;

const Column COLUMNS[] = {
    {&P::Long_Roma40, SS, 11, 3},        {&P::Lat_Roma40, SS, 11, 3},
    {&P::Q_Roma40, N, 8, 3},             {&P::Long_ED50, SS, 11, 3},
    {&P::Lat_ED50, SS, 11, 3},           {&P::Q_ED50, N, 8, 3},
    {&P::Long_WGS84, SS, 11, 3},         {&P::Lat_WGS84, SS, 11, 3},
    {&P::Q_WGS84, N, 8, 3},              {&P::Est_Roma40_FO, N, 10, 2},
    {&P::Nord_Roma40_FO, N, 10, 2},      {&P::Conv_merid_Roma40_FO, SS, 11, 3},
    {&P::Est_Roma40_FE, N, 10, 2},       {&P::Nord_Roma40_FE, N, 10, 2},
    {&P::Conv_merid_Roma40_FE, SS, 11, 3}, {&P::Est_ED50_F32, N, 10, 2},
    {&P::Nord_ED50_F32, N, 10, 2},       {&P::Conv_merid_ED50_F32, SS, 11, 3},
    {&P::Est_ED50_F33, N, 10, 2},        {&P::Nord_ED50_F33, N, 10, 2},
    {&P::Conv_merid_ED50_F33, SS, 11, 3}, {&P::Est_WGS84_F32, N, 10, 2},
    {&P::Nord_WGS84_F32, N, 10, 2},      {&P::Conv_merid_WGS84_F32, SS, 11, 3},
    {&P::Est_WGS84_F33, N, 10, 2},       {&P::Nord_WGS84_F33, N, 10, 2},
    {&P::Conv_merid_WGS84_F33, SS, 11, 3}, {&P::X_Cat_SIENA, N, 12, 2},
    {&P::Y_Cat_SIENA, N, 12, 2},         {&P::X_Cat_ELBA, N, 12, 2},
    {&P::Y_Cat_ELBA, N, 12, 2},          {&P::X_Cat_GENOVA, N, 12, 2},
    {&P::Y_Cat_GENOVA, N, 12, 2},        {&P::X_Cat_OCRE, N, 12, 2},
    {&P::Y_Cat_OCRE, N, 12, 2},          {&P::X_Cat_ROMA, N, 12, 2},
    {&P::Y_Cat_ROMA, N, 12, 2},          {&P::X_Cat_V_PALOMBO, N, 12, 2},
    {&P::Y_Cat_V_PALOMBO, N, 12, 2},     {&P::Long_Roma40, DD, 11, 3},
    {&P::Lat_Roma40, DD, 11, 3},         {&P::Long_ED50, DD, 11, 3},
    {&P::Lat_ED50, DD, 11, 3},           {&P::Long_WGS84, DD, 11, 3},
    {&P::Lat_WGS84, DD, 11, 3},
};

// The code as 64 characters; one quoted field when it holds a comma or a
// double-quote mark, so that a reader still finds 47 fields in the row.
void append_codice(std::string& out, const std::string& codice) {
    std::string_view c(codice);
    if (c.size() > CODICE_WIDTH) c = c.substr(0, CODICE_WIDTH);
    const std::size_t pad = CODICE_WIDTH - c.size();
    if (c.find_first_of(",\"") == std::string_view::npos) {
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

void CSV_ROW(std::string& out, const PointResult& p) {
    append_codice(out, p.CODICE);
    for (const Column& c : COLUMNS) {
        const double x = p.*c.v;
        out.push_back(',');
        APPEND_F(out, c.angle == Angle::Sexagesimal ? SESSANG(x)
                      : c.angle == Angle::Degrees   ? DSANG(x)
                                                    : x,
                 c.w, c.d);
    }
    out.append(",\n");
}

}  // namespace griv
