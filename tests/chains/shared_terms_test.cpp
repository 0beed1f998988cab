// One point's conversion computes each datum's latitude terms once and
// shares them among the grids, the cadastral origins and the ED50 reference
// of that datum. Every system's numbers must equal, bit for bit, those the
// system gets when projected on its own, and the reference the one the
// encoder gives without shared terms; so must the library's pass with the
// references at any precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "chains/catalogue.hpp"
#include "chains/convert.hpp"
#include "geodesy/angles.hpp"
#include "grid/mgrs_encoder.hpp"
#include "grid/mgrs_tables.hpp"

namespace griv {
namespace {

bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

TEST(SharedLatitudeTerms, EverySystemAsIfProjectedAlone) {
    std::mt19937_64 gen(12);
    std::uniform_real_distribution<double> lat(36.0, 47.5), lon(6.0, 19.0), h(-50.0, 4000.0);
    const InputCase* ic = INPUT_CASE('G');
    ASSERT_NE(ic, nullptr);
    for (int n = 0; n < 2000; ++n) {
        // Sexagesimal numbers with three decimals of a second, as typed.
        const double la = SESSANG(lat(gen) * PI / 180.0), lo = SESSANG(lon(gen) * PI / 180.0);
        const double q = h(gen);
        const PointResult r = CONVERT_POINT('G', "P", la, lo, q);

        Fan f{};
        FAN_OUT(f, ic->datum, FRONT_END(ic->system, RADIAN(la), RADIAN(lo), q), ALL_DATUMS);
        SystemValues alone[SYSTEM_COUNT];
        for (int i = 0; i < SYSTEM_COUNT; ++i) {
            alone[i] = PROJECT(i, f);
            // The dialogue computes the systems of its own datums only.
            if (!(DIALOGUE_DATUMS & (1u << SYSTEMS[i].datum))) continue;
            for (int k = 0; k < 4; ++k)
                ASSERT_TRUE(same_bits(r.at[i].v[k], alone[i].v[k]))
                    << SYSTEMS[i].key << " value " << k << " point " << n;
        }
        const Geographic& ed = f.geog[ED50];
        std::string ref = MGRS(ed.lam + CATALOGUE().datums[ED50].MM_OFFSET, ed.phi);
        ref.resize(MGRS_REF_WIDTH, ' ');
        ASSERT_EQ(r.MGRS_ED50, ref) << "point " << n;

        // The library's pass: every system, and each MGRS system's reference
        // at any precision, as the encoder gives it on its own.
        const int digits = 1 + n % 5;
        SystemValues values[SYSTEM_COUNT];
        std::string refs[SYSTEM_COUNT];
        const SystemSet all = SystemSet::first(SYSTEM_COUNT);
        PROJECT_SYSTEMS(f, all, values, refs, digits);
        for (int i = 0; i < SYSTEM_COUNT; ++i) {
            for (int k = 0; k < 4; ++k)
                ASSERT_TRUE(same_bits(values[i].v[k], alone[i].v[k]))
                    << SYSTEMS[i].key << " value " << k << " point " << n;
            if (SYSTEMS[i].kind != Kind::Mgrs) continue;
            const Datum& d = CATALOGUE().datums[SYSTEMS[i].datum];
            const Geographic& g = f.geog[SYSTEMS[i].datum];
            ASSERT_EQ(refs[i], MGRS_TRUNCATED(d.a, d.b, g.lam + d.MM_OFFSET, g.phi, digits))
                << SYSTEMS[i].key << " point " << n;
        }
    }
}

}  // namespace
}  // namespace griv
