// MGRS reference of an ED50 position: UTM zone of the point, band from the
// latitude, 100-km square and 10-m digits from the Hayford UTM easting and
// northing rounded to the nearest ten metres before the square is chosen.
#include "grid/mgrs_encoder.hpp"

#include <cmath>

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/gauss.hpp"
#include "grid/mgrs_tables.hpp"

namespace griv {

namespace {

constexpr int FIRST_ZONE = 31;  // zone of 0 to 6 degrees east
constexpr int LAST_ZONE = 60;
constexpr int ZONE_WIDTH = 6;   // degrees
constexpr int BAND_HEIGHT = 8;  // degrees
constexpr int BANDS = sizeof BAND_LETTERS - 1;
constexpr int COLUMNS = 8;
constexpr int ROW_CYCLE = 20;
constexpr double SQUARE = 100000.0;  // m
constexpr double CELL = 10.0;        // m
// False easting plus half a cell: the later cut to tens of metres rounds.
constexpr double FALSE_EASTING_HALF_CELL = 500005.0;
constexpr double HALF_CELL = 5.0;

const char* column_letters(int set) {
    return set == 1 ? COLUMN_LETTERS_1 : set == 2 ? COLUMN_LETTERS_2 : COLUMN_LETTERS_3;
}

// v (0 <= v < 10^width) in width digits with leading zeros.
void put_digits(std::string& s, int v, int width) {
    s.append(width, '0');
    for (auto p = s.end(); v > 0; v /= 10) *--p = static_cast<char>('0' + v % 10);
}

}  // namespace

std::string MGRS(double lon, double lat) {
    // Negative angles would alias onto the zone and band of their magnitude;
    // the bounds also keep IG within its 16 bits. NaN fails every comparison.
    if (!(lon >= 0.0 && lon <= 2.0 * PI && lat >= 0.0 && lat <= PI)) return MGRS_NONE;

    const int k = IG(lon) / ZONE_WIDTH;
    const int zone = k + FIRST_ZONE;
    if (zone > LAST_ZONE) return MGRS_NONE;
    const double lam0 = RADIAN(30000.) + k * RADIAN(60000.);

    const int band = IG(lat) / BAND_HEIGHT + 1;
    if (band > BANDS) return MGRS_NONE;
    const char band_letter = BAND_LETTERS[band - 1];

    double Ep = 0, Np = 0, gamma = 0, kp = 0;
    GGAUSS(HAYFORD.a, HAYFORD.b, lon - lam0, lat, Ep, Np, gamma, kp);
    const double E = std::trunc(Ep + FALSE_EASTING_HALF_CELL);
    const double N = std::trunc(Np + HALF_CELL);

    const double col = std::trunc(E / SQUARE);
    if (!(col >= 1 && col <= COLUMNS)) return MGRS_NONE;
    const double steps = std::trunc(N / SQUARE);
    if (!(steps >= 0 && steps < 100)) return MGRS_NONE;

    const int parity = k % 2 + 1;
    const char row_letter = (parity == 1 ? ROW_LETTERS_1 : ROW_LETTERS_2)
        [static_cast<int>(steps) % ROW_CYCLE];
    const int B = ROW_SEARCH(parity, band_letter, row_letter);
    // A band that does not hold the northing's row: north of 64 degrees, band X.
    if (B < 0 || B - 1 != static_cast<int>(steps)) return MGRS_NONE;

    const int n_digits = static_cast<int>(std::trunc((N - (B - 1) * SQUARE) / CELL));
    const char col_letter = column_letters(k % 3 + 1)[static_cast<int>(col) - 1];
    const int e_digits = static_cast<int>(std::trunc((E - col * SQUARE) / CELL));

    std::string ref;
    put_digits(ref, zone, 2);
    ref += band_letter;
    ref += col_letter;
    ref += row_letter;
    put_digits(ref, e_digits, 4);
    put_digits(ref, n_digits, 4);
    return ref;
}

}  // namespace griv
