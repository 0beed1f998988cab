// MGRS references to the position of the south-west corner of the square
// they name, through the UTM inverse (GAUSSG).
#include "grid/mgrs_decoder.hpp"

#include <algorithm>
#include <cstring>

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/gauss.hpp"
#include "grid/mgrs_tables.hpp"
#include "text/ascii.hpp"

namespace griv {

namespace {

constexpr std::size_t REF_LEN = MGRS_REF_WIDTH;
constexpr double CELL = 10.0;  // m

// The same letters in the same order as the upper-case tables, so a position found in either one
// indexes the other.
constexpr char BAND_LETTERS_LC[] = "npqrstuvwx";
constexpr char ROW_LETTERS_1_LC[] = "abcdefghjklmnpqrstuv";
constexpr char ROW_LETTERS_2_LC[] = "fghjklmnpqrstuvabcde";
constexpr const char* COLUMN_LETTERS_LC[] = {"abcdefgh", "jklmnpqr", "stuvwxyz"};

// 1-based position of c in the alphabet, 0 when absent (NUL included).
int position(const char* alphabet, char c) {
    const char* p = c == '\0' ? nullptr : std::strchr(alphabet, c);
    return p ? static_cast<int>(p - alphabet) + 1 : 0;
}

// Integer field that ignores blanks; false for anything but digits and blanks.
bool blank_null_int(std::string_view field, int& v) {
    // Blanks are skipped, not read as zeros: "12 4" gives 124 and a blank field gives 0. Callers
    // pass four characters, so v stays within 9999.
    v = 0;
    for (char c : field) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string MGRS_ANSWER(std::string_view typed) {
    std::string ref(typed.substr(0, REF_LEN));
    ref.resize(REF_LEN, ' ');
    // Byte order: a tab or any other control character in front sorts below a blank.
    if (std::string_view(ref) <= std::string_view("             ")) return MGRS_DEFAULT;
    return ref;
}

bool DECODE_MGRS(std::string_view ref13, double& lon, double& lat) {
    std::string ref(ref13.substr(0, REF_LEN));
    // Padding makes the fixed offsets below valid. A bare "32TMM" has blank digit fields and so
    // names the corner of its 100-km square.
    ref.resize(REF_LEN, ' ');

    const std::string_view r(ref);
    const char z1 = r[0], z2 = r[1];
    if (z1 < '0' || z1 > '9' || z2 < '0' || z2 > '9') return false;
    const int zone = (z1 - '0') * 10 + (z2 - '0');
    if (zone < FIRST_ZONE || zone > LAST_ZONE) return false;
    int e_field = 0, n_field = 0;
    if (!blank_null_int(r.substr(5, 4), e_field) || !blank_null_int(r.substr(9, 4), n_field))
        return false;

    const int k = zone - FIRST_ZONE;
    const double lam0 = ZONE_MERIDIAN(k);

    // An upper-case letter passes through as it is; so does an unknown one, for which ROW_SEARCH
    // then finds no pair.
    const int band_lc = position(BAND_LETTERS_LC, r[2]);
    const char band = band_lc > 0 ? BAND_LETTERS[band_lc - 1] : r[2];

    // k counts from zone 31, so an even k is an odd zone: zone 33 has k = 2 and parity 1.
    const int parity = k % 2 + 1;
    // A letter is found in at most one of the two alphabets, so the maximum is its position, or 0
    // for neither.
    const int row_pos = std::max(position(parity == 1 ? ROW_LETTERS_1_LC : ROW_LETTERS_2_LC, r[4]),
                                 position(parity == 1 ? ROW_LETTERS_1 : ROW_LETTERS_2, r[4]));
    if (row_pos == 0) return false;
    const char row = (parity == 1 ? ROW_LETTERS_1 : ROW_LETTERS_2)[row_pos - 1];

    const int B = ROW_SEARCH(parity, band, row);
    if (B < 0) return false;
    // For 33TUJ41723606, J in band T is row 49, so N = 48 * 100000 + 10 * 3606 = 4836060; U is
    // column 3, so E below is 300000 + 41720 = 341720.
    const double N = (B - 1) * SQUARE + CELL * n_field;

    // A letter outside the zone's column set counts as column 0, west of the zone.
    const int set = k % 3;
    const int col =
        std::max(position(COLUMN_LETTERS_LC[set], r[3]), position(COLUMN_LETTERS[set], r[3]));
    const double E = SQUARE * col + CELL * e_field;

    // GAUSSG works from the central meridian: the false easting comes off first (341720 gives
    // -158280) and lam0 is added back to its longitude.
    const LonLat p = GAUSSG(HAYFORD.axes(), E - MGRS_FALSE_EASTING, N);
    lon = lam0 + p.lam;
    lat = p.phi;
    return true;
}

// k is set before the letters are checked, E and N only at the end, so the outputs count only when
// the result is empty.
std::string mgrs_square_why(std::string_view ref, int& k, double& E, double& N) {
    constexpr std::size_t MOST = 5 + 10;  // zone, band, two letters, 2 x 5 digits
    char c[MOST];
    std::size_t n = 0;
    for (char ch : ref) {
        if (ascii::is_blank(ch)) continue;
        // Tested before the write, so c cannot overflow.
        if (n == sizeof c) return "over " + std::to_string(MOST) + " characters";
        c[n++] = ascii::upper(ch);
    }
    if (n == 0) return "empty";
    // Seven characters leave at least one digit per coordinate, which keeps digits - 1 a valid
    // index into MGRS_CELLS.
    if (n < 7) return "too short: zone, band, two 100 km letters and digits";
    for (std::size_t i : {0u, 1u})
        if (c[i] < '0' || c[i] > '9') return "the zone is not two digits";
    const int zone = (c[0] - '0') * 10 + (c[1] - '0');
    if (zone < FIRST_ZONE || zone > LAST_ZONE)
        return "zone " + std::to_string(zone) + " outside " + std::to_string(FIRST_ZONE) + "-" +
               std::to_string(LAST_ZONE);
    if ((n - 5) % 2 != 0) return "an odd number of digits (" + std::to_string(n - 5) + ")";
    // The digits split in halves: 33TUJ4172336061 has n = 15, digits = 5, e_field = 41723 and
    // n_field = 36061.
    const std::size_t digits = (n - 5) / 2;
    int e_field = 0, n_field = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char e = c[5 + i], d = c[5 + digits + i];
        if (e < '0' || e > '9' || d < '0' || d > '9') return "not digits after the letters";
        e_field = e_field * 10 + (e - '0');
        n_field = n_field * 10 + (d - '0');
    }

    k = zone - FIRST_ZONE;
    const int parity = k % 2 + 1;
    if (position(BAND_LETTERS, c[2]) == 0)
        return std::string("band ") + c[2] + " is not one of " + BAND_LETTERS;
    // Stricter than DECODE_MGRS, where such a letter counts as column 0.
    const int col = position(COLUMN_LETTERS[k % 3], c[3]);
    if (col == 0)
        return std::string("bad 100 km letter: ") + c[3] + " is no column of zone " +
               std::to_string(zone);
    const int row_pos = position(parity == 1 ? ROW_LETTERS_1 : ROW_LETTERS_2, c[4]);
    if (row_pos == 0) return std::string("bad 100 km letter: ") + c[4] + " is no row letter";
    const int B = ROW_SEARCH(parity, c[2], c[4]);
    if (B < 0)
        return std::string("band mismatch: row ") + c[4] + " of zone " + std::to_string(zone) +
               " is not in band " + c[2];

    const double cell = MGRS_CELLS[digits - 1];
    N = (B - 1) * SQUARE + cell * n_field;
    E = SQUARE * col + cell * e_field - MGRS_FALSE_EASTING;
    return {};
}

bool mgrs_square(std::string_view ref, int& k, double& E, double& N) {
    return mgrs_square_why(ref, k, E, N).empty();
}

std::string mgrs_problem(std::string_view ref) {
    int k = 0;
    double E = 0, N = 0;
    return mgrs_square_why(ref, k, E, N);
}

bool DECODE_MGRS_ANY(double a, double b, std::string_view ref, double& lon, double& lat) {
    int k = 0;
    double E = 0, N = 0;
    if (!mgrs_square(ref, k, E, N)) return false;
    const LonLat p = GAUSSG({a, b}, E, N);
    lon = ZONE_MERIDIAN(k) + p.lam;
    lat = p.phi;
    return true;
}

std::string mgrs_normalised(std::string_view ref, int digits) {
    std::string norm;
    for (const char ch : ref)
        if (!ascii::is_blank(ch)) norm.push_back(ascii::upper(ch));
    // Shorter text would make substr(5, have) below throw.
    if (norm.size() < 5) return norm;
    // With an odd count the extra character goes to the northing. Resizing cuts or pads on the
    // right, so the kept digits hold their place value. digits must not be negative: the cast
    // would turn it into a huge length.
    const std::size_t have = (norm.size() - 5) / 2;
    const std::size_t want = static_cast<std::size_t>(digits);
    std::string e = norm.substr(5, have), n = norm.substr(5 + have);
    e.resize(want, '0');
    n.resize(want, '0');
    return norm.substr(0, 5) + e + n;
}

}  // namespace griv
