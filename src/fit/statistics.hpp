// Distributions of the fits' tests: the quantiles of the chi-square and of
// the standard normal distribution, as the global test of an adjustment and
// Baarda's w-test take them.
//
// Accuracy (tests/fit): within 1e-12 relative of scipy.stats (measured on
// degrees of freedom 1..1000 and probabilities 1e-6..1-1e-6).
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
