// MGRS reference of a position: UTM zone of the point, band from the
// latitude, 100-km square and digits from the UTM easting and northing, cut
// to the cell size (after adding half a cell when rounding) before the square
// is chosen.
#include "grid/mgrs_encoder.hpp"

#include <cmath>

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/gauss.hpp"
#include "grid/mgrs_tables.hpp"

namespace griv {

namespace {

// v (0 <= v < 10^width) in width digits with leading zeros.
void put_digits(std::string& s, int v, int width) {
    s.append(width, '0');
    for (auto p = s.end(); v > 0; v /= 10) *--p = static_cast<char>('0' + v % 10);
}

// The zone index k (zone - FIRST_ZONE) and band letter of a position;
// false outside the domain.
bool zone_band(double lon, double lat, int& k, char& band_letter) {
    // Negative angles would alias onto the zone and band of their magnitude;
    // the bounds also keep IG within its 16 bits. NaN fails every comparison.
    if (!(lon >= 0.0 && lon <= 2.0 * PI && lat >= 0.0 && lat <= PI)) return false;
    k = IG(lon) / ZONE_WIDTH;
    if (k + FIRST_ZONE > LAST_ZONE) return false;
    const int band = IG(lat) / BAND_HEIGHT + 1;
    if (band > BANDS) return false;
    band_letter = BAND_LETTERS[band - 1];
    return true;
}

// The text from the UTM coordinates of zone k (Ep without false easting);
// cell: size of the last digit (m); half: added before the cut (cell / 2 to
// round, 0 to truncate). Empty outside the domain.
std::string text(int k, char band_letter, double Ep, double Np, double cell, double half,
                 int digits) {
    const double E = std::trunc(Ep + (MGRS_FALSE_EASTING + half));
    const double N = std::trunc(Np + half);

    const double col = std::trunc(E / SQUARE);
    if (!(col >= 1 && col <= COLUMNS)) return {};
    const double steps = std::trunc(N / SQUARE);
    if (!(steps >= 0 && steps < 100)) return {};

    const int parity = k % 2 + 1;
    const char row_letter =
        (parity == 1 ? ROW_LETTERS_1 : ROW_LETTERS_2)[static_cast<int>(steps) % ROW_CYCLE];
    const int B = ROW_SEARCH(parity, band_letter, row_letter);
    // A band that does not hold the northing's row: north of 64 degrees, band X.
    if (B < 0 || B - 1 != static_cast<int>(steps)) return {};

    const int n_digits = static_cast<int>(std::trunc((N - (B - 1) * SQUARE) / cell));
    const char col_letter = COLUMN_LETTERS[k % 3][static_cast<int>(col) - 1];
    const int e_digits = static_cast<int>(std::trunc((E - col * SQUARE) / cell));

    std::string ref;
    ref.reserve(5 + 2 * digits);
    put_digits(ref, k + FIRST_ZONE, 2);
    ref += band_letter;
    ref += col_letter;
    ref += row_letter;
    put_digits(ref, e_digits, digits);
    put_digits(ref, n_digits, digits);
    return ref;
}

// t: the latitude terms of (a, b, lat) when at hand, else nullptr.
std::string encode(double a, double b, double lon, double lat, double cell, double half, int digits,
                   const GaussLatitude* t = nullptr) {
    int k = 0;
    char band_letter = 0;
    if (!zone_band(lon, lat, k, band_letter)) return {};
    const double lam0 = ZONE_MERIDIAN(k);
    const LonLat p{lon - lam0, lat};
    const GridPoint g = t != nullptr ? GGAUSS_AT({a, b}, *t, p) : GGAUSS({a, b}, p);
    return text(k, band_letter, g.E, g.N, cell, half, digits);
}

constexpr double CELL = 10.0;  // m, the dialogue's resolution
constexpr int CELL_DIGITS = 4;

}  // namespace

std::string MGRS(double lon, double lat) {
    std::string ref = encode(HAYFORD.a, HAYFORD.b, lon, lat, CELL, CELL / 2.0, CELL_DIGITS);
    return ref.empty() ? MGRS_NONE : ref;
}

std::string MGRS_AT(const GaussLatitude& t, double lon, double lat) {
    std::string ref = encode(HAYFORD.a, HAYFORD.b, lon, lat, CELL, CELL / 2.0, CELL_DIGITS, &t);
    return ref.empty() ? MGRS_NONE : ref;
}

std::string MGRS_TRUNCATED(double a, double b, double lon, double lat, int digits) {
    if (digits < 1 || digits > MGRS_DIGITS) return {};
    return encode(a, b, lon, lat, MGRS_CELLS[digits - 1], 0.0, digits);
}

std::string MGRS_TRUNCATED_AT(const GaussLatitude& t, double a, double b, double lon, double lat,
                              int digits) {
    if (digits < 1 || digits > MGRS_DIGITS) return {};
    return encode(a, b, lon, lat, MGRS_CELLS[digits - 1], 0.0, digits, &t);
}

bool mgrs_zone_band(double lon, double lat, int& k, char& band) {
    return zone_band(lon, lat, k, band);
}

std::string mgrs_of_utm(int k, char band, double E, double N, int digits, double tolerance) {
    if (digits < 1 || digits > MGRS_DIGITS) return {};
    return text(k, band, E, N, MGRS_CELLS[digits - 1], tolerance, digits);
}

}  // namespace griv
