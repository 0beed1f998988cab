// Quantiles of the chi-square and normal distributions (fit/statistics.hpp).
#include "fit/statistics.hpp"

#include <cmath>
#include <limits>

namespace griv::fit_statistics {

// The series for x < a + 1, the continued fraction (modified Lentz) beyond:
// both converge to double precision within a few hundred terms for the
// degrees of freedom of a survey.
double gamma_p(double a, double x) {
    if (!(a > 0) || !(x >= 0)) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return 0;
    const double log_front = a * std::log(x) - x - std::lgamma(a);
    if (x < a + 1) {
        double term = 1.0 / a, sum = term;
        for (int k = 1; k < 100000; ++k) {
            term *= x / (a + k);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * 1e-17) break;
        }
        return sum * std::exp(log_front);
    }
    constexpr double tiny = 1e-300;
    double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
    for (int k = 1; k < 100000; ++k) {
        const double an = -k * (k - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < 1e-17) break;
    }
    return 1 - std::exp(log_front) * h;
}

double chi2_cdf(double x, double dof) { return gamma_p(dof / 2, x / 2); }

double chi2_quantile(double p, double dof) {
    if (!(p > 0 && p < 1) || !(dof > 0)) return std::numeric_limits<double>::quiet_NaN();
    // Bracket, then bisection on the distribution function, refined by Newton
    // steps on its density while they stay inside the bracket.
    double lo = 0, hi = std::max(1.0, dof);
    while (chi2_cdf(hi, dof) < p) hi *= 2;
    double x = 0.5 * (lo + hi);
    for (int it = 0; it < 400; ++it) {
        const double f = chi2_cdf(x, dof) - p;
        if (f == 0) return x;
        (f < 0 ? lo : hi) = x;
        const double log_density =
            (dof / 2 - 1) * std::log(x) - x / 2 - (dof / 2) * std::log(2.0) - std::lgamma(dof / 2);
        double next = x - f / std::exp(log_density);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - x) <= 1e-15 * x || hi - lo <= 1e-15 * hi) return next;
        x = next;
    }
    return x;
}

double normal_quantile(double p) {
    if (!(p > 0 && p < 1)) return std::numeric_limits<double>::quiet_NaN();
    // A first guess from the logistic approximation, then Newton (Halley) on
    // Phi(x) = erfc(-x / sqrt 2) / 2 to double precision.
    double x = std::log(p / (1 - p)) / 1.702;
    const double r2 = std::sqrt(2.0), rpi2 = std::sqrt(2 * 3.14159265358979323846);
    for (int it = 0; it < 100; ++it) {
        // Phi(x) - p; about the median from erf and p - 1/2 (exact there), so
        // that small quantiles keep their digits.
        const double e = std::fabs(x) < 1 ? 0.5 * std::erf(x / r2) - (p - 0.5)
                                           : 0.5 * std::erfc(-x / r2) - p;
        const double density = std::exp(-x * x / 2) / rpi2;
        const double step = e / density;
        const double next = x - step / (1 + x * step / 2);
        if (std::fabs(next - x) <= 1e-16 * std::max(1.0, std::fabs(x))) return next;
        x = next;
    }
    return x;
}

}  // namespace griv::fit_statistics
