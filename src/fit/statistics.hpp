// Distributions of the fits' tests: the quantiles of the chi-square and of
// the standard normal distribution, as the global test of an adjustment and
// Baarda's w-test take them.
//
// Accuracy: within 1e-12 relative of scipy.stats on the table of tests/fit
// (degrees of freedom 1 to 1000, probabilities 1e-6 to 0.99999) and within
// 1e-9 on every redundancy 2 to 56 and significance 0.1 to 1e-6 of the
// Python tests.
#pragma once

namespace griv::fit_statistics {

// P(a, x): the regularised lower incomplete gamma function, a > 0, x >= 0.
double gamma_p(double a, double x);

// The chi-square distribution with `dof` degrees of freedom (dof > 0): its
// distribution function and the x with chi2_cdf(x) = p, 0 < p < 1.
double chi2_cdf(double x, double dof);
double chi2_quantile(double p, double dof);

// The standard normal: the x with Phi(x) = p, 0 < p < 1.
double normal_quantile(double p);

}  // namespace griv::fit_statistics
