// Point P.1 of the letter-A example run (tests/fixtures/examples/letter-A):
// every number below is read off its expected GRIV.TXT, GRIV.CSV and GRIV.DXF,
// angles as the sexagesimal numbers of the CSV row. That run does not print
// the Gauss-Boaga east scale factor, the Capraia line or the MGRS line; those
// three values are fillers.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "chains/point_result.hpp"
#include "geodesy/angles.hpp"

namespace griv_test {

// The records (lines) of a text, without their line feeds.
inline std::vector<std::string> records(const std::string& s) {
    // Empty lines are kept as empty records, which the tests use to find the start of a report
    // block. A text that ends in a line feed gives no extra record: "\na\n" yields "" and "a".
    std::vector<std::string> r;
    std::istringstream in(s);
    // Removes the line feed alone, so a carriage return would stay in the record and show up in
    // comparisons.
    for (std::string line; std::getline(in, line);) r.push_back(line);
    return r;
}

// Pads with blanks on the right to the full width of a code. The text may have at most 64
// characters: the count is unsigned, so a longer one would wrap to a huge number of blanks. A text
// of exactly 64 comes back unchanged.
inline std::string code64(const std::string& s) { return s + std::string(64 - s.size(), ' '); }

inline griv::PointResult sample_point() {
    using griv::RADIAN;
    // Value-initialised, so entries that are not assigned below do not hold indeterminate values.
    // Tests take a fresh copy and change single fields of it.
    griv::PointResult p{};
    p.CODICE = code64("P.1");
    // Geographic systems hold longitude, latitude and height. The angles are packed as degrees,
    // minutes and seconds: 2458.597 is 0 degrees 24' 58.597" and 420825.601 is 42 degrees 8'
    // 25.601". RADIAN turns them into the stored unit.
    p.at[griv::SYSTEM_INDEX("roma40-mm")].v[0] = RADIAN(2458.597),
    p.at[griv::SYSTEM_INDEX("roma40-mm")].v[1] = RADIAN(420825.601),
    p.at[griv::SYSTEM_INDEX("roma40-mm")].v[2] = 1534.783;
    p.at[griv::SYSTEM_INDEX("ed50")].v[0] = RADIAN(125209.538),
    p.at[griv::SYSTEM_INDEX("ed50")].v[1] = RADIAN(420831.574),
    p.at[griv::SYSTEM_INDEX("ed50")].v[2] = 1534.740;
    p.at[griv::SYSTEM_INDEX("wgs84")].v[0] = RADIAN(125206.316),
    p.at[griv::SYSTEM_INDEX("wgs84")].v[1] = RADIAN(420827.956),
    p.at[griv::SYSTEM_INDEX("wgs84")].v[2] = 1585.772;
    p.at[griv::SYSTEM_INDEX("bessel-genova")].v[0] = RADIAN(35649.994),
    p.at[griv::SYSTEM_INDEX("bessel-genova")].v[1] = RADIAN(420824.573);
    p.at[griv::SYSTEM_INDEX("bessel-genova")].v[2] = 1535.229;
    p.at[griv::SYSTEM_INDEX("bessel-roma")].v[0] = RADIAN(2458.842),
    p.at[griv::SYSTEM_INDEX("bessel-roma")].v[1] = RADIAN(420824.762);
    p.at[griv::SYSTEM_INDEX("bessel-roma")].v[2] = 1534.763;
    // The minus sign covers the whole packed number, so this prints as -02^39'07.511".
    p.at[griv::SYSTEM_INDEX("bessel-castanea")].v[0] = RADIAN(-23907.511),
    p.at[griv::SYSTEM_INDEX("bessel-castanea")].v[1] = RADIAN(420824.583);
    p.at[griv::SYSTEM_INDEX("bessel-castanea")].v[2] = 1534.988;
    // Given to the millimetre, unlike the other plane systems, because the drawing prints these
    // two with three decimals. The report and its expected lines show them as 1819722.80 and
    // 4672700.61.
    p.at[griv::SYSTEM_INDEX("gb-west")].v[0] = 1819722.803,
    p.at[griv::SYSTEM_INDEX("gb-west")].v[1] = 4672700.613;
    // Plane systems go on with the convergence, again an angle through RADIAN, and the scale
    // factor.
    p.at[griv::SYSTEM_INDEX("gb-west")].v[2] = RADIAN(23552.129),
    p.at[griv::SYSTEM_INDEX("gb-west")].v[3] = 1.00086;
    p.at[griv::SYSTEM_INDEX("gb-east")].v[0] = 2343859.87,
    p.at[griv::SYSTEM_INDEX("gb-east")].v[1] = 4667651.37;
    p.at[griv::SYSTEM_INDEX("gb-east")].v[2] = RADIAN(-12549.509),
    p.at[griv::SYSTEM_INDEX("gb-east")].v[3] = 0.99990;  // filler
    p.at[griv::SYSTEM_INDEX("utm32-ed50")].v[0] = 819772.78,
    p.at[griv::SYSTEM_INDEX("utm32-ed50")].v[1] = 4672887.54;
    p.at[griv::SYSTEM_INDEX("utm32-ed50")].v[2] = RADIAN(23554.137),
    p.at[griv::SYSTEM_INDEX("utm32-ed50")].v[3] = 1.00086;
    p.at[griv::SYSTEM_INDEX("utm33-ed50")].v[0] = 323922.80,
    p.at[griv::SYSTEM_INDEX("utm33-ed50")].v[1] = 4667834.16;
    // Negative because the point, near longitude 12 degrees 52', lies west of the zone 33 meridian
    // at 15 degrees; in zone 32, with its meridian at 9 degrees, the convergence is positive.
    p.at[griv::SYSTEM_INDEX("utm33-ed50")].v[2] = RADIAN(-12547.967),
    p.at[griv::SYSTEM_INDEX("utm33-ed50")].v[3] = 0.99998;
    p.at[griv::SYSTEM_INDEX("utm32-wgs84")].v[0] = 819689.23,
    p.at[griv::SYSTEM_INDEX("utm32-wgs84")].v[1] = 4672689.37;
    p.at[griv::SYSTEM_INDEX("utm32-wgs84")].v[2] = RADIAN(23551.789),
    p.at[griv::SYSTEM_INDEX("utm32-wgs84")].v[3] = 1.00086;
    p.at[griv::SYSTEM_INDEX("utm33-wgs84")].v[0] = 323854.10,
    p.at[griv::SYSTEM_INDEX("utm33-wgs84")].v[1] = 4667641.45;
    p.at[griv::SYSTEM_INDEX("utm33-wgs84")].v[2] = RADIAN(-12550.031),
    p.at[griv::SYSTEM_INDEX("utm33-wgs84")].v[3] = 0.99998;
    // Cadastral systems use the first two entries, X and Y; the others are left as initialised.
    p.at[griv::SYSTEM_INDEX("cat-siena")].v[0] = -129634.77,
    p.at[griv::SYSTEM_INDEX("cat-siena")].v[1] = 126988.35;
    p.at[griv::SYSTEM_INDEX("cat-elba")].v[0] = -67870.60,
    p.at[griv::SYSTEM_INDEX("cat-elba")].v[1] = 210547.70;
    p.at[griv::SYSTEM_INDEX("cat-genova")].v[0] = -250285.66,
    p.at[griv::SYSTEM_INDEX("cat-genova")].v[1] = 324683.85;
    p.at[griv::SYSTEM_INDEX("cat-gorgona")].v[0] = -138659.35,
    p.at[griv::SYSTEM_INDEX("cat-gorgona")].v[1] = 245830.88;
    p.at[griv::SYSTEM_INDEX("cat-montecristo")].v[0] = -18703.52,
    p.at[griv::SYSTEM_INDEX("cat-montecristo")].v[1] = 211503.02;
    // Shorter than its neighbours, so the expected line also shows the blank padding of an
    // 11-column field: "   -1234.50".
    p.at[griv::SYSTEM_INDEX("cat-capraia")].v[0] = -1234.5,
    p.at[griv::SYSTEM_INDEX("cat-capraia")].v[1] = 98765.43;  // filler
    p.at[griv::SYSTEM_INDEX("cat-ocre")].v[0] = -12653.67,
    p.at[griv::SYSTEM_INDEX("cat-ocre")].v[1] = -47509.23;
    p.at[griv::SYSTEM_INDEX("cat-roma")].v[0] = 24152.74,
    p.at[griv::SYSTEM_INDEX("cat-roma")].v[1] = 34414.39;
    p.at[griv::SYSTEM_INDEX("cat-v-palombo")].v[0] = 55371.83,
    p.at[griv::SYSTEM_INDEX("cat-v-palombo")].v[1] = -115004.70;
    // 13 characters, the width that the MGRS line of 49 leaves after its label of 36.
    p.MGRS_ED50 = "32TQN19727289";  // filler
    return p;
}

}  // namespace griv_test
