// Cost of the fixed-width fields (PUT_F) and of the unpadded fixed text
// (FIXED_TEXT) on the report's usual formats, and a randomized comparison of
// both with the C library over a few million values (the benchmark reports an
// error on the first difference): run griv_bench --benchmark_filter=Fixed.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format/fixed_field.hpp"

namespace {

struct Format {
    int w, d;
    double magnitude;
};

// The report's formats with values of their usual size.
constexpr Format FORMATS[] = {{10, 2, 4.9e6}, {11, 3, 4.2e6}, {12, 3, 2.5e6}, {8, 3, 2500.0},
                              {6, 3, 60.0},   {8, 5, 1.0},    {11, 2, 3e5},   {12, 2, 3e5}};

std::vector<double> unit_values() {
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> u(-0.1, 0.9);
    std::vector<double> v(4096);
    for (double& x : v) x = u(gen);
    return v;
}

void BM_FixedField_PUT_F(benchmark::State& st) {
    const std::vector<double> values = unit_values();
    char out[64];
    for (auto _ : st) {
        for (const Format& f : FORMATS)
            for (double x : values) {
                griv::PUT_F(out, x * f.magnitude, f.w, f.d);
                benchmark::DoNotOptimize(out);
            }
    }
    st.SetItemsProcessed(st.iterations() *
                         static_cast<std::int64_t>(values.size() * std::size(FORMATS)));
}
BENCHMARK(BM_FixedField_PUT_F);

// The same fields with the format known when compiling, as the record
// writers call them.
template <int W, int D>
void put_all(const std::vector<double>& values, double magnitude, char* out) {
    for (double x : values) {
        griv::put_f_compile_time<W, D>(out, x * magnitude);
        benchmark::DoNotOptimize(out);
    }
}

void BM_FixedField_put_f_compile_time(benchmark::State& st) {
    const std::vector<double> values = unit_values();
    char out[64];
    for (auto _ : st) {
        put_all<10, 2>(values, 4.9e6, out);
        put_all<11, 3>(values, 4.2e6, out);
        put_all<12, 3>(values, 2.5e6, out);
        put_all<8, 3>(values, 2500.0, out);
        put_all<6, 3>(values, 60.0, out);
        put_all<8, 5>(values, 1.0, out);
        put_all<11, 2>(values, 3e5, out);
        put_all<12, 2>(values, 3e5, out);
    }
    st.SetItemsProcessed(st.iterations() *
                         static_cast<std::int64_t>(values.size() * std::size(FORMATS)));
}
BENCHMARK(BM_FixedField_put_f_compile_time);

void BM_FixedField_FIXED_TEXT(benchmark::State& st) {
    const std::vector<double> values = unit_values();
    char out[64];
    for (auto _ : st) {
        for (double x : values) {
            benchmark::DoNotOptimize(griv::FIXED_TEXT(out, out + sizeof out, x * 90.0, 9).ptr);
            benchmark::DoNotOptimize(griv::FIXED_TEXT(out, out + sizeof out, x * 4.9e6, 4).ptr);
        }
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(values.size() * 2));
}
BENCHMARK(BM_FixedField_FIXED_TEXT);

// The field the C library's "%.*f" gives, padded, the zero before the point
// dropped only when that alone makes it fit, asterisks otherwise.
std::string reference(double v, int w, int d) {
    if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(w), '*');
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s(buf, static_cast<std::size_t>(n));
    if (static_cast<int>(s.size()) == w + 1) {
        const std::size_t z = s[0] == '-' ? 1 : 0;
        if (s.compare(z, 2, "0.") == 0) s.erase(z, 1);
    }
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Four million values a run: every width 1-24 and decimals 0-10, magnitudes
// from 1e-6 to 1e14, decimal ties and their neighbours, the edges of each
// width, arbitrary bit patterns; both signs.
void BM_FixedField_AgreesWithSnprintf(benchmark::State& st) {
    std::mt19937_64 gen(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::int64_t checked = 0;
    for (auto _ : st) {
        for (long i = 0; i < 4000000; ++i) {
            const int d = static_cast<int>(i % 11), w = 1 + static_cast<int>((i / 11) % 24);
            double v;
            switch (i % 5) {
            case 0: v = std::pow(10.0, u(gen) * 20.0 - 6.0); break;
            case 1: {
                const double s = std::pow(10.0, d);
                v = (std::floor(u(gen) * std::pow(10.0, u(gen) * 16.0)) + 0.5) / s;
                for (long k = i % 7 - 3; k > 0; --k) v = std::nextafter(v, HUGE_VAL);
                for (long k = i % 7 - 3; k < 0; ++k) v = std::nextafter(v, -HUGE_VAL);
                break;
            }
            case 2: {
                const std::uint64_t b = bits(gen);
                std::memcpy(&v, &b, sizeof v);
                break;
            }
            case 3: v = std::pow(10.0, w - d - 1) * (0.9 + 0.2 * u(gen)); break;
            default: v = u(gen) * 1e7;
            }
            if (i & 1) v = -v;
            char field[64];
            std::memset(field, '#', sizeof field);
            griv::PUT_F(field + 8, v, w, d);
            const std::string want = reference(v, w, d);
            if (std::string(field + 8, static_cast<std::size_t>(w)) != want || field[7] != '#' ||
                field[8 + w] != '#') {
                st.SkipWithError(("PUT_F differs from snprintf at " + std::to_string(v)).c_str());
                return;
            }
            char a[400], b[400];
            const auto ra = griv::FIXED_TEXT(a, a + sizeof a, v, d);
            const auto rb = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, d);
            if (ra.ec != rb.ec || std::string(a, ra.ptr) != std::string(b, rb.ptr)) {
                st.SkipWithError(
                    ("FIXED_TEXT differs from std::to_chars at " + std::to_string(v)).c_str());
                return;
            }
            ++checked;
        }
    }
    st.SetItemsProcessed(checked);
}
BENCHMARK(BM_FixedField_AgreesWithSnprintf)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
