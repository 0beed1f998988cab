#include "geodesy/transverse_mercator.hpp"

#include <cmath>

namespace griv {

namespace {
// sqrt(x^2 + y^2) without hypot's guard against overflow, which these
// arguments (at most about 1e16) never need, at a fraction of its cost.
inline double hyp(double x, double y) { return std::sqrt(x * x + y * y); }
}  // namespace

TransverseMercator::TransverseMercator(double a, double f, double k0)
    : a_(a), f_(f), k0_(k0), e2_(f * (2.0 - f)), e_(std::sqrt(e2_)) {
    const double n = f / (2.0 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    A_ = k0 * a / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    alpha_[0] = beta_[0] = 0.0;
    alpha_[1] = n / 2.0 - 2.0 * n2 / 3.0 + 5.0 * n3 / 16.0 + 41.0 * n4 / 180.0 -
                127.0 * n5 / 288.0 + 7891.0 * n6 / 37800.0;
    alpha_[2] = 13.0 * n2 / 48.0 - 3.0 * n3 / 5.0 + 557.0 * n4 / 1440.0 + 281.0 * n5 / 630.0 -
                1983433.0 * n6 / 1935360.0;
    alpha_[3] = 61.0 * n3 / 240.0 - 103.0 * n4 / 140.0 + 15061.0 * n5 / 26880.0 +
                167603.0 * n6 / 181440.0;
    alpha_[4] = 49561.0 * n4 / 161280.0 - 179.0 * n5 / 168.0 + 6601661.0 * n6 / 7257600.0;
    alpha_[5] = 34729.0 * n5 / 80640.0 - 3418889.0 * n6 / 1995840.0;
    alpha_[6] = 212378941.0 * n6 / 319334400.0;
    beta_[1] = n / 2.0 - 2.0 * n2 / 3.0 + 37.0 * n3 / 96.0 - n4 / 360.0 - 81.0 * n5 / 512.0 +
               96199.0 * n6 / 604800.0;
    beta_[2] = n2 / 48.0 + n3 / 15.0 - 437.0 * n4 / 1440.0 + 46.0 * n5 / 105.0 -
               1118711.0 * n6 / 3870720.0;
    beta_[3] = 17.0 * n3 / 480.0 - 37.0 * n4 / 840.0 - 209.0 * n5 / 4480.0 + 5569.0 * n6 / 90720.0;
    beta_[4] = 4397.0 * n4 / 161280.0 - 11.0 * n5 / 504.0 - 830251.0 * n6 / 7257600.0;
    beta_[5] = 4583.0 * n5 / 161280.0 - 108847.0 * n6 / 3991680.0;
    beta_[6] = 20648693.0 * n6 / 638668800.0;
}

double TransverseMercator::tau_prime(double tau) const {
    const double t1 = hyp(1.0, tau);
    const double sig = std::sinh(e_ * std::atanh(e_ * tau / t1));
    return hyp(1.0, sig) * tau - sig * t1;
}

double TransverseMercator::tau_of(double taup) const {
    double tau = taup / (1.0 - e2_);
    for (int i = 0; i < 5; ++i) {
        const double tp = tau_prime(tau);
        const double d = (taup - tp) * (1.0 + (1.0 - e2_) * tau * tau) /
                         ((1.0 - e2_) * hyp(1.0, tau) * hyp(1.0, tp));
        tau += d;
        if (!(std::fabs(d) >= 1e-15 * std::fmax(1.0, std::fabs(tau)))) break;
    }
    return tau;
}

namespace {

// zeta' = xi' + i eta' -> zeta = zeta' + sum c_j sin(2 j zeta') (sign +1) or
// zeta' - sum (sign -1), and the derivative dzeta/dzeta' = p - i q, by
// recurrences on the multiple angles from s2, c2 = sin, cos(2 xi) and sh2,
// ch2 = sinh, cosh(2 eta); p and q left alone without Derivative.
template <bool Derivative>
void krueger(const double* c, double sign, double xi, double eta, double s2, double c2,
             double sh2, double ch2, double& xo, double& eo, double& p, double& q) {
    double sj = s2, cj = c2, shj = sh2, chj = ch2;
    double sx = 0.0, se = 0.0, sp = 0.0, sq = 0.0;
    for (int j = 1; j <= 6; ++j) {
        sx += c[j] * sj * chj;
        se += c[j] * cj * shj;
        if constexpr (Derivative) {
            sp += 2.0 * j * c[j] * cj * chj;
            sq += 2.0 * j * c[j] * sj * shj;
        }
        const double sn = sj * c2 + cj * s2, cn = cj * c2 - sj * s2;
        const double shn = shj * ch2 + chj * sh2, chn = chj * ch2 + shj * sh2;
        sj = sn, cj = cn, shj = shn, chj = chn;
    }
    xo = xi + sign * sx;
    eo = eta + sign * se;
    if constexpr (Derivative) {
        p = 1.0 + sign * sp;
        q = sign * sq;
    }
}

}  // namespace

TransverseMercator::Latitude TransverseMercator::latitude(double phi) const {
    const double tau = std::tan(phi), sphi = std::sin(phi);
    return {tau, tau_prime(tau), std::sqrt(1.0 - e2_ * sphi * sphi) * hyp(1.0, tau)};
}

// The conformal sphere's xi', eta' of a point and the double angles the
// series takes, from tau' and the longitude algebraically.
struct TransverseMercator::Sphere {
    double cl, sl, r, xip, etap, s2, c2, sh2, ch2;
};

TransverseMercator::Sphere TransverseMercator::sphere(const Latitude& t, double dlam) const {
    Sphere z;
    z.cl = std::cos(dlam);
    z.sl = std::sin(dlam);
    z.r = hyp(t.taup, z.cl);
    z.xip = std::atan2(t.taup, z.cl);
    const double u = z.sl / z.r, w = std::sqrt(1.0 + u * u);  // sinh, cosh of eta'
    z.etap = std::asinh(u);
    z.s2 = 2.0 * t.taup * z.cl / (z.r * z.r);
    z.c2 = (z.cl - t.taup) * (z.cl + t.taup) / (z.r * z.r);
    z.sh2 = 2.0 * u * w;
    z.ch2 = 1.0 + 2.0 * u * u;
    return z;
}

void TransverseMercator::forward_at(const Latitude& t, double dlam, double& x, double& y,
                                    double& gamma, double& k) const {
    const Sphere z = sphere(t, dlam);
    double xi = 0, eta = 0, p = 0, q = 0;
    krueger<true>(alpha_, 1.0, z.xip, z.etap, z.s2, z.c2, z.sh2, z.ch2, xi, eta, p, q);
    x = A_ * eta;
    y = A_ * xi;
    // The conformal sphere's convergence and scale, then the series' own.
    gamma = std::atan2(z.sl * t.taup, z.cl * hyp(1.0, t.taup)) + std::atan2(q, p);
    k = A_ / a_ * t.kfactor / z.r * hyp(p, q);
}

void TransverseMercator::forward_at(const Latitude& t, double dlam, double& x, double& y) const {
    const Sphere z = sphere(t, dlam);
    double xi = 0, eta = 0, p = 0, q = 0;
    krueger<false>(alpha_, 1.0, z.xip, z.etap, z.s2, z.c2, z.sh2, z.ch2, xi, eta, p, q);
    x = A_ * eta;
    y = A_ * xi;
}

void TransverseMercator::forward(double dlam, double phi, double& x, double& y) const {
    forward_at(latitude(phi), dlam, x, y);
}

void TransverseMercator::forward(double dlam, double phi, double& x, double& y, double& gamma,
                                 double& k) const {
    forward_at(latitude(phi), dlam, x, y, gamma, k);
}

// The inverse, with convergence and scale only when Factors.
template <bool Factors>
void TransverseMercator::reverse_impl(double x, double y, double& dlam, double& phi,
                                      double& gamma, double& k) const {
    const double xi = y / A_, eta = x / A_;
    double xip = 0, etap = 0, p = 0, q = 0;
    const double e2x = std::exp(2.0 * eta), em2x = 1.0 / e2x;
    krueger<Factors>(beta_, -1.0, xi, eta, std::sin(2.0 * xi), std::cos(2.0 * xi),
                     (e2x - em2x) / 2.0, (e2x + em2x) / 2.0, xip, etap, p, q);
    const double sh = std::sinh(etap), c = std::cos(xip);
    const double taup = std::sin(xip) / hyp(sh, c);
    const double tau = tau_of(taup);
    phi = std::atan(tau);
    dlam = std::atan2(sh, c);
    if constexpr (Factors) {
        const double cl = std::cos(dlam), sl = std::sin(dlam);
        // The series' rotation and stretch are those of the inverse map: p - i q
        // is dzeta'/dzeta here, so they enter with the opposite sign.
        gamma = std::atan2(sl * taup, cl * hyp(1.0, taup)) - std::atan2(q, p);
        const double sphi = std::sin(phi);
        k = A_ / a_ * std::sqrt(1.0 - e2_ * sphi * sphi) * hyp(1.0, tau) / hyp(taup, cl) /
            hyp(p, q);
    }
}

void TransverseMercator::reverse(double x, double y, double& dlam, double& phi) const {
    double unused_gamma = 0, unused_k = 0;
    reverse_impl<false>(x, y, dlam, phi, unused_gamma, unused_k);
}

void TransverseMercator::reverse(double x, double y, double& dlam, double& phi, double& gamma,
                                 double& k) const {
    reverse_impl<true>(x, y, dlam, phi, gamma, k);
}

}  // namespace griv
