// The fits of griv/fit.hpp: known corrections recovered, sigma0 of known
// noise, leave-one-out residuals against refits, an outlier flagged, the
// degenerate inputs refused, and the PROJ pipeline run through cct.
#include <GeographicLib/LocalCartesian.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fit/statistics.hpp"
#include "griv/fit.hpp"
#include "griv/griv.hpp"
#include "test_files.hpp"

namespace {

using griv::ControlPoint;
using griv::Coordinates;
using griv::Correction;
using griv::FitModel;
using griv::FitResult;
using griv::SystemId;
using griv::VerticalModel;
using testing::HasSubstr;

// The key must be one that find_system knows: its result is dereferenced directly, so a misspelt
// key stops the test here and not with a readable failure.
SystemId sys(const char* key) { return *griv::find_system(key); }

// n source points of `from` on a grid about a centre, in its own order; a
// little irregular so that no three lie on one line.
std::vector<ControlPoint> sources(SystemId from, int n, double spread) {
    // The points depend only on i and spread, never on a random generator, so two calls with the
    // same arguments give the same list. Tests rely on this to repeat a layout, or to stretch the
    // same pattern over a wider area.
    std::vector<ControlPoint> out;
    const griv::Kind k = griv::info(from).kind;
    for (int i = 0; i < n; ++i) {
        // The last factor runs from 0.4 to 1.0 and the one of b from 0.5 to 1.0, so neither offset
        // exceeds spread. For i = 1 and spread 8000: (7 % 5) = 2 gives 0.7, cos(2.0) is -0.416,
        // and a is about -2330 m.
        const double a = std::cos(1.7 * i + 0.3) * spread * (0.4 + 0.6 * ((i * 7) % 5) / 4.0);
        const double b = std::sin(2.3 * i + 0.1) * spread * (0.5 + 0.5 * ((i * 3) % 4) / 3.0);
        Coordinates c;
        switch (k) {
        // c1 is latitude and c2 longitude, in degrees; the divisors are metres per degree near
        // 43.3 north. The height leans with a, so 8000 m of spread gives up to 80 m of relief.
        case griv::Kind::Geographic: c = {43.3 + b / 111000.0, -1.2 + a / 81000.0, 300 + 0.01 * a}; break;
        case griv::Kind::Grid: c = {1690000.0 + a, 4800000.0 + b, 300 + 0.01 * a}; break;
        // Every other kind has the north coordinate in c1 and the east one in c2, the reverse of a
        // grid; b and a are swapped to keep the ground layout.
        default: c = {b, a, 300 + 0.01 * a}; break;
        }
        // Codes count from 1 while indices count from 0: the point at index 3 is P4, which is how
        // the expected error messages below name it.
        std::string code = "P";
        code += std::to_string(i + 1);
        out.push_back({code, c});
    }
    return out;
}

// The conversion of griv with no correction, in the order of s. The tests keep this list as raw
// and put corrections on top of it, so raw[i] must stay paired with s[i].
std::vector<Coordinates> uncorrected(SystemId from, SystemId to, const std::vector<ControlPoint>& s) {
    std::vector<Coordinates> out;
    for (const ControlPoint& p : s) out.push_back(griv::convert(from, p.coord, to));
    return out;
}

// Error-free known points: the correction c applied to raw, under the codes of s. Passing
// Correction{} leaves the uncorrected points as they are, which gives a fit with nothing to
// correct.
std::vector<ControlPoint> targets(const std::vector<ControlPoint>& s, const Correction& c,
                                  const std::vector<Coordinates>& raw) {
    std::vector<ControlPoint> out;
    for (std::size_t i = 0; i < s.size(); ++i) out.push_back({s[i].code, c.apply(raw[i])});
    return out;
}

// One combination to fit. The systems are kept as keys and looked up by sys inside each test, so
// the table itself does no lookups.
struct Case {
    const char* from;
    const char* to;
    FitModel model;
    VerticalModel vertical;
};

// Parameters far enough from the identity to be recovered to 1e-9 of their
// size from coordinates of millions of metres.
Correction truth_for(Correction c) {
    // The argument comes from an earlier fit and keeps its model, systems and frame; only the
    // parameters are overwritten. An angle of 2.0e-3 rad is about 412.5 seconds of arc and m is
    // 400 ppm.
    const double theta = 2.0e-3, m = 1.0 + 4.0e-4;
    switch (c.model) {
    case FitModel::Rigid:
        c.a11 = std::cos(theta), c.a12 = -std::sin(theta), c.a21 = std::sin(theta), c.a22 = std::cos(theta);
        break;
    case FitModel::Similarity:
        c.a11 = m * std::cos(theta), c.a12 = -m * std::sin(theta);
        c.a21 = m * std::sin(theta), c.a22 = m * std::cos(theta);
        break;
    case FitModel::Affine: c.a11 = 1.0003, c.a12 = -2.1e-3, c.a21 = 1.7e-3, c.a22 = 0.9995; break;
    // Rotations are in radians and s is a plain ratio, 6e-4 for 600 ppm. The early return keeps
    // the plane shifts and the vertical terms below out of a model that has its own three
    // translations.
    case FitModel::Helmert7:
        c.tx = 12.5, c.ty = -7.25, c.tz = 3.5, c.rx = 2e-4, c.ry = -3e-4, c.rz = 4e-4, c.s = 6e-4;
        return c;
    }
    c.te = 25.125, c.tn = -17.5;
    // The vertical terms are set only where the model has them. Otherwise they keep the value of
    // the earlier fit, which the recovery test then expects back.
    if (c.vertical != VerticalModel::None) c.dh = 47.25;
    if (c.vertical == VerticalModel::Plane) c.se = 3e-3, c.sn = -2e-3;
    return c;
}

// The tolerance scales with the distance from the identity, not with the value: for a rigid a11 =
// cos(2.0e-3), about 1 - 2e-6, it is 2e-15. Where want equals the identity the tolerance is zero
// and got must match exactly, which is why the comparison is LE and not LT.
void expect_relative(double got, double want, double identity, const char* what) {
    const double size = std::fabs(want - identity);
    EXPECT_LE(std::fabs(got - want), 1e-9 * size) << what << ": " << got << " vs " << want;
}

// The tests below pick rows by index, such as CASES[8] for Helmert7 towards rdn2008, so a new row
// belongs at the end; inserting one earlier silently changes what those tests cover.
const Case CASES[] = {
    {"cat-siena", "rdn2008-utm32", FitModel::Rigid, VerticalModel::Offset},
    {"cat-siena", "rdn2008-utm32", FitModel::Similarity, VerticalModel::Plane},
    {"cat-siena", "rdn2008-utm32", FitModel::Affine, VerticalModel::None},
    {"gb-west", "cat-siena", FitModel::Similarity, VerticalModel::Offset},
    {"gb-west", "cat-siena", FitModel::Affine, VerticalModel::Plane},
    {"roma40-mm", "rdn2008", FitModel::Rigid, VerticalModel::None},
    {"roma40-mm", "rdn2008", FitModel::Similarity, VerticalModel::Plane},
    {"cat-siena", "roma40-mm", FitModel::Affine, VerticalModel::Offset},
    {"roma40-mm", "rdn2008", FitModel::Helmert7, VerticalModel::None},
    {"cat-siena", "wgs84", FitModel::Helmert7, VerticalModel::None},
};

// Each case is fitted twice: once on uncorrected targets to learn the frame, then on targets moved
// by parameters expressed in that frame. Without the first fit the shifts could not be compared,
// since their values depend on the origin they refer to.
TEST(Fit, KnownParametersAreRecoveredForEveryModel) {
    for (const Case& k : CASES) {
        SCOPED_TRACE(std::string(k.from) + " -> " + k.to + " " +
                     std::string(griv::model_name(k.model)) + " " +
                     std::string(griv::model_name(k.vertical)));
        const SystemId from = sys(k.from), to = sys(k.to);
        const auto src = sources(from, 9, 8000.0);
        const auto raw = uncorrected(from, to, src);
        // The frame of the fit follows from the uncorrected points alone.
        const Correction frame =
            griv::fit(from, to, src, targets(src, Correction{}, raw), k.model, k.vertical).correction;
        const Correction truth = truth_for(frame);
        const FitResult f = griv::fit(from, to, src, targets(src, truth, raw), k.model, k.vertical);
        const Correction& c = f.correction;
        // All the parameters are compared for every model, also those the model does not estimate:
        // these must come back as truth holds them.
        expect_relative(c.te, truth.te, 0, "te");
        expect_relative(c.tn, truth.tn, 0, "tn");
        expect_relative(c.a11, truth.a11, 1, "a11");
        expect_relative(c.a12, truth.a12, 0, "a12");
        expect_relative(c.a21, truth.a21, 0, "a21");
        expect_relative(c.a22, truth.a22, 1, "a22");
        expect_relative(c.dh, truth.dh, 0, "dh");
        expect_relative(c.se, truth.se, 0, "se");
        expect_relative(c.sn, truth.sn, 0, "sn");
        expect_relative(c.tx, truth.tx, 0, "tx");
        expect_relative(c.ty, truth.ty, 0, "ty");
        expect_relative(c.tz, truth.tz, 0, "tz");
        expect_relative(c.rx, truth.rx, 0, "rx");
        expect_relative(c.ry, truth.ry, 0, "ry");
        expect_relative(c.rz, truth.rz, 0, "rz");
        expect_relative(c.s, truth.s, 0, "s");
        EXPECT_LT(f.max, 1e-8);
        // The reported parameters in their units.
        for (const griv::FitParameter& p : f.parameters) {
            // The stored values are radians and ratios, the reported ones seconds of arc and parts
            // per million: 2.0e-3 rad becomes 412.53, m - 1 = 4.0e-4 becomes 400, and a slope of
            // 3e-3 becomes 3000. Parameters are found by name, so a model without one skips its
            // check.
            if (p.name == "rotation") expect_relative(p.value, 2.0e-3 * 180 / M_PI * 3600, 0, "rotation");
            if (p.name == "scale" && k.model == FitModel::Similarity) expect_relative(p.value, 400.0, 0, "scale");
            if (p.name == "scale" && k.model == FitModel::Helmert7) expect_relative(p.value, 600.0, 0, "scale");
            if (p.name == "rZ") expect_relative(p.value, 4e-4 * 180 / M_PI * 3600, 0, "rZ");
            if (p.name == "slopeE") expect_relative(p.value, 3000.0, 0, "slopeE");
        }
    }
}

// 1 cm of noise on each coordinate (fixed seed): sigma0 near 1 cm.
TEST(Fit, Sigma0EstimatesTheNoise) {
    // Forty points make the estimate tight enough for the bounds below. A similarity has 80 plane
    // coordinates less 4 parameters, 76 degrees of freedom, so sigma0 scatters by about
    // 1/sqrt(152), or 8 percent, against the 20 percent allowed.
    for (const Case& k : {CASES[1], CASES[2], CASES[6], CASES[8]}) {
        SCOPED_TRACE(std::string(griv::model_name(k.model)) + " -> " + k.to);
        const SystemId from = sys(k.from), to = sys(k.to);
        const auto src = sources(from, 40, 3000.0);
        const auto raw = uncorrected(from, to, src);
        const Correction frame =
            griv::fit(from, to, src, targets(src, Correction{}, raw), k.model, k.vertical).correction;
        auto tgt = targets(src, truth_for(frame), raw);
        // The generator's sequence is set by the C++ standard, but the way normal_distribution
        // uses it is left to the library, so the exact noise can differ between standard
        // libraries.
        std::mt19937 rng(20240519);
        std::normal_distribution<double> noise(0.0, 0.01);
        const bool geographic = griv::info(to).kind == griv::Kind::Geographic;
        for (ControlPoint& p : tgt) {
            const double d1 = noise(rng), d2 = noise(rng), d3 = noise(rng);
            // Noise is drawn in metres and turned into degrees for geographic targets: 0.01 m is
            // about 9e-8 degrees of latitude. For the other kinds it does not matter which axis is
            // east, since both get the same spread.
            p.coord.c1 += geographic ? d1 / 111100.0 : d1;
            p.coord.c2 += geographic ? d2 / 81000.0 : d2;
            p.coord.h += d3;
        }
        const FitResult f = griv::fit(from, to, src, tgt, k.model, k.vertical);
        EXPECT_NEAR(f.sigma0, 0.01, 0.002);
        if (k.vertical != VerticalModel::None) {
            EXPECT_NEAR(f.vertical_sigma0, 0.01, 0.002);
        }
        // With noise present every estimated parameter must have an uncertainty; a zero or NaN
        // fails the comparison.
        for (const griv::FitParameter& p : f.parameters) EXPECT_GT(p.sd, 0.0) << p.name;
    }
}

// Known minus fitted, east and north, in the tangent plane at (lat0, lon0)
// of the target ellipsoid, by GeographicLib.
void en_difference(const Correction& c, const Coordinates& known, const Coordinates& fitted,
                   double& de, double& dn) {
    // In the plane frame the difference is a plain subtraction, but cadastral coordinates hold
    // north in c1 and east in c2, so they are read the other way round.
    if (c.frame == Correction::Frame::Plane) {
        const bool cad = griv::info(c.to).kind == griv::Kind::Cadastral;
        de = cad ? known.c2 - fitted.c2 : known.c1 - fitted.c1;
        dn = cad ? known.c1 - fitted.c1 : known.c2 - fitted.c2;
        return;
    }
    // Geocentric takes the flattening, hence the reciprocal of rf. The plane touches the ellipsoid
    // at height 0.
    const GeographicLib::Geocentric earth(c.a, 1.0 / c.rf);
    const GeographicLib::LocalCartesian lc(c.lat0, c.lon0, 0, earth);
    double e1, n1, u1, e2, n2, u2;
    // A tangent frame fits the plan position only, so both points are put on the ellipsoid;
    // otherwise a height difference would leak into east and north away from the origin. The other
    // frame works in space and needs the real heights. The up components are not used.
    lc.Forward(known.c1, known.c2, c.frame == Correction::Frame::Tangent ? 0.0 : known.h, e1, n1, u1);
    lc.Forward(fitted.c1, fitted.c2, c.frame == Correction::Frame::Tangent ? 0.0 : fitted.h, e2, n2, u2);
    de = e1 - e2, dn = n1 - n2;
}

// Works on a copy and draws three values per point for any kind of target, so a given seed puts
// the same metric noise on each point whatever the system.
std::vector<ControlPoint> noisy(const std::vector<ControlPoint>& tgt, SystemId to, unsigned seed) {
    std::vector<ControlPoint> out = tgt;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.01);
    const bool geographic = griv::info(to).kind == griv::Kind::Geographic;
    for (ControlPoint& p : out) {
        const double d1 = noise(rng), d2 = noise(rng), d3 = noise(rng);
        p.coord.c1 += geographic ? d1 / 111100.0 : d1;
        p.coord.c2 += geographic ? d2 / 81000.0 : d2;
        p.coord.h += d3;
    }
    return out;
}

TEST(Fit, LeaveOneOutResidualsAreRefitsWithoutThePoint) {
    // Seven points leave six for each refit, still above the three that the affine and plane
    // models need.
    for (const Case& k : {CASES[0], CASES[4], CASES[6], CASES[8]}) {
        SCOPED_TRACE(std::string(griv::model_name(k.model)) + " -> " + k.to);
        const SystemId from = sys(k.from), to = sys(k.to);
        const auto src = sources(from, 7, 1500.0);
        const auto raw = uncorrected(from, to, src);
        const Correction frame =
            griv::fit(from, to, src, targets(src, Correction{}, raw), k.model, k.vertical).correction;
        const auto tgt = noisy(targets(src, truth_for(frame), raw), to, 7);
        const FitResult f = griv::fit(from, to, src, tgt, k.model, k.vertical);
        for (std::size_t i = 0; i < src.size(); ++i) {
            auto s2 = src, t2 = tgt;
            // The same index goes from both lists to keep the pairs aligned; iterator offsets are
            // signed, hence the cast.
            s2.erase(s2.begin() + static_cast<long>(i));
            t2.erase(t2.begin() + static_cast<long>(i));
            const FitResult g = griv::fit(from, to, s2, t2, k.model, k.vertical);
            // The refit has never seen point i, so applying its correction to raw[i] gives a true
            // prediction. Known minus predicted is what the full fit must report as loo_de and
            // loo_dn without refitting.
            const Coordinates predicted = g.correction.apply(raw[i]);
            double de = 0, dn = 0;
            en_difference(f.correction, tgt[i].coord, predicted, de, dn);
            // The fit's leave-one-out keeps the whole fit's frame; a refit of
            // its own on a tangent plane moves that plane with its centroid
            // (7e-8 m measured over these 1.5 km).
            const double frame = f.correction.frame == Correction::Frame::Tangent ? 1e-6 : 1e-8;
            EXPECT_NEAR(f.points[i].loo_de, de, frame) << i;
            EXPECT_NEAR(f.points[i].loo_dn, dn, frame) << i;
            const double dh = tgt[i].coord.h - predicted.h;
            // Helmert7 counts as having heights although its vertical model is None, because it
            // moves them itself. The remaining combinations have no height residual and mark it
            // with NaN.
            if (k.vertical != VerticalModel::None || k.model == FitModel::Helmert7)
                EXPECT_NEAR(f.points[i].loo_dh, dh, 1e-8) << i;
            else
                EXPECT_TRUE(std::isnan(f.points[i].loo_dh));
            // The plain residual: the fit's own prediction.
            en_difference(f.correction, tgt[i].coord, f.correction.apply(raw[i]), de, dn);
            EXPECT_NEAR(f.points[i].de, de, 1e-8) << i;
            EXPECT_NEAR(f.points[i].dn, dn, 1e-8) << i;
        }
    }
}

TEST(Fit, AnOutlierIsFlaggedAndNoOtherPoint) {
    for (const Case& k : {CASES[0], CASES[2], CASES[5], CASES[9]}) {
        SCOPED_TRACE(std::string(griv::model_name(k.model)) + " -> " + k.to);
        const SystemId from = sys(k.from), to = sys(k.to);
        const auto src = sources(from, 12, 1500.0);
        const auto raw = uncorrected(from, to, src);
        const Correction frame =
            griv::fit(from, to, src, targets(src, Correction{}, raw), k.model, k.vertical).correction;
        auto tgt = noisy(targets(src, truth_for(frame), raw), to, 11);
        const bool geographic = griv::info(to).kind == griv::Kind::Geographic;
        // The two shifts are at right angles, so P5 is off by hypot(0.12, 0.09) = 0.15 m, fifteen
        // times the noise of a single coordinate.
        tgt[4].coord.c1 += geographic ? 0.12 / 111100.0 : 0.12;  // 12 cm
        tgt[4].coord.c2 -= geographic ? 0.09 / 81000.0 : 0.09;
        const FitResult f = griv::fit(from, to, src, tgt, k.model, k.vertical);
        for (std::size_t i = 0; i < f.points.size(); ++i)
            EXPECT_EQ(f.points[i].flagged, i == 4) << f.points[i].code << " loo "
                                                   << std::hypot(f.points[i].loo_de, f.points[i].loo_dn)
                                                   << " tolerance " << f.tolerance;
        // A stated tolerance replaces 3 sigma0.
        const FitResult loose = griv::fit(from, to, src, tgt, k.model, k.vertical, 1.0);
        EXPECT_EQ(loose.tolerance, 1.0);
        // One metre is well above the 15 cm shift, so even P5 passes.
        for (const griv::PointResidual& p : loose.points) EXPECT_FALSE(p.flagged);
    }
}

// Only griv::Error counts as a refusal; another exception escapes and fails the test. The text for
// no error contains none of the expected messages, so an accepted bad input fails the match too.
std::string error_of(SystemId from, SystemId to, const std::vector<ControlPoint>& s,
                     const std::vector<ControlPoint>& t, FitModel m, VerticalModel v) {
    try {
        griv::fit(from, to, s, t, m, v);
    } catch (const griv::Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Fit, DegenerateInputsAreRefusedNamingThePoints) {
    const SystemId from = sys("cat-siena"), to = sys("rdn2008-utm32"), geo = sys("rdn2008");
    const auto src = sources(from, 5, 1000.0);
    const auto tgt = targets(src, Correction{}, uncorrected(from, to, src));
    const auto geo_t = targets(src, Correction{}, uncorrected(from, geo, src));
    struct Bad {
        const char* what;
        std::vector<ControlPoint> s;
        SystemId to;
        FitModel model;
        VerticalModel vertical;
        const char* message;
    };
    // Puts point i on point j and then shifts it along c1, on a copy of the list. With i = 3 and j
    // = 1, P4 lands on P2, exactly or 0.1 mm away.
    auto moved = [&](std::vector<ControlPoint> s, int i, int j, double along) {
        s[static_cast<std::size_t>(i)].coord = s[static_cast<std::size_t>(j)].coord;
        s[static_cast<std::size_t>(i)].coord.c1 += along;
        return s;
    };
    // Five points on one line (X = 2 Y), with a tiny offset across it.
    std::vector<ControlPoint> line = src;
    // c2 runs from -200 to 200, so the line is about 894 m long. The 1e-5 at the middle point is
    // 4.5e-6 m across it, a ratio near 5e-9 and far below the 1e-6 limit: still a line.
    for (std::size_t i = 0; i < line.size(); ++i) {
        line[i].coord.c2 = 100.0 * static_cast<double>(i) - 200.0;
        line[i].coord.c1 = 2.0 * line[i].coord.c2 + (i == 2 ? 1e-5 : 0.0);
    }
    std::vector<ControlPoint> two(src.begin(), src.begin() + 2);
    std::vector<ControlPoint> one(src.begin(), src.begin() + 1);
    std::vector<ControlPoint> no_h = src;
    // NaN is how a point without a height is marked.
    no_h[3].coord.h = NAN;
    const Bad cases[] = {
        {"coincident", moved(src, 3, 1, 0.0), to, FitModel::Rigid, VerticalModel::None,
         "points P2 and P4 coincide"},
        {"nearly coincident", moved(src, 3, 1, 1e-4), to, FitModel::Similarity, VerticalModel::None,
         "points P2 and P4 coincide"},
        {"collinear affine", line, to, FitModel::Affine, VerticalModel::None,
         "points P1, P2, P3, P4 and P5 lie on one line"},
        {"collinear plane", line, to, FitModel::Rigid, VerticalModel::Plane,
         "lie on one line (within 1e-6 of their extent): the vertical plane model"},
        {"too few affine", two, to, FitModel::Affine, VerticalModel::None,
         "2 points are too few for the affine model: it needs 3"},
        {"too few rigid", one, to, FitModel::Rigid, VerticalModel::None,
         "1 point is too few for the rigid model: it needs 2"},
        {"too few plane", two, to, FitModel::Similarity, VerticalModel::Plane, "it needs 3"},
        {"no height", no_h, to, FitModel::Rigid, VerticalModel::Offset,
         "needs heights in both lists; none for P4"},
        {"helmert7 on a grid", src, to, FitModel::Helmert7, VerticalModel::None,
         "its target must be geographic"},
        {"helmert7 with a vertical", src, geo, FitModel::Helmert7, VerticalModel::Offset,
         "helmert7 moves heights itself"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.what);
        const auto& base = b.to == geo ? geo_t : tgt;
        // The shortened lists are the first points of src, so the same number of leading targets
        // pairs with them; fit then sees equal lengths and refuses for the reason under test.
        std::vector<ControlPoint> t(base.begin(), base.begin() + static_cast<long>(b.s.size()));
        // The target points follow the source ones (uncorrected) for the shapes above.
        if (b.s.size() == src.size())
            t = targets(b.s, Correction{}, uncorrected(from, b.to, b.s));
        // The conversion would carry the missing height into the target, so it is filled in here:
        // the refusal must come from the source list alone.
        if (std::string(b.what) == "no height") t[3].coord.h = 300.0;
        EXPECT_THAT(error_of(from, b.to, b.s, t, b.model, b.vertical), HasSubstr(b.message));
    }
    // Off the line by more than the threshold: fitted.
    line[2].coord.c1 += 1e-2;
    // The middle point is now about 4.5e-3 m across the line, a ratio near 5e-6 and just over the
    // limit. The cases above hold their own copies of line, so changing it did not affect them.
    EXPECT_NO_THROW(griv::fit(from, to, line, targets(line, Correction{}, uncorrected(from, to, line)),
                              FitModel::Affine, VerticalModel::None));
}

// ---------------------------------------------------------------- PROJ's cct

// cct's output of a pipeline on lines of "x y z".
std::vector<std::vector<double>> cct(const std::string& pipeline, const std::string& input) {
    // The directory must live until cct has read the input, so it is declared before everything
    // that uses it.
    griv_test::TempDir dir;
    const auto in = dir.path / "in.txt";
    griv_test::spit(in, input);
    int status = 0;
    const std::string out =
        griv_test::command_output("cct -d 12 " + pipeline + " " + in.string() + " 2>&1", &status);
    std::vector<std::vector<double>> rows;
    for (std::vector<double>& r : griv_test::number_rows(out)) {
        if (r.size() >= 3) rows.push_back(std::move(r));
        else ADD_FAILURE() << "cct: " << out;
    }
    return rows;
}

TEST(Fit, TheProjPipelineAppliesTheCorrectionAsCctDoes) {
    double worst = 0;
    for (const Case& k : CASES) {
        SCOPED_TRACE(std::string(k.from) + " -> " + k.to + " " + std::string(griv::model_name(k.model)));
        const SystemId from = sys(k.from), to = sys(k.to);
        const auto src = sources(from, 9, 8000.0);
        const auto raw = uncorrected(from, to, src);
        const Correction frame =
            griv::fit(from, to, src, targets(src, Correction{}, raw), k.model, k.vertical).correction;
        // Noise makes the fitted parameters unround, so digits lost when the pipeline is written
        // as text would show up in the comparison.
        const FitResult f =
            griv::fit(from, to, src, noisy(targets(src, truth_for(frame), raw), to, 3), k.model, k.vertical);
        const Correction& c = f.correction;
        const griv::Kind kind = griv::info(to).kind;
        // Points over the fit's area and beyond it.
        std::ostringstream input;
        // Seventeen significant digits carry a double through text unchanged, so cct and apply
        // start from the same numbers.
        input.precision(17);
        std::vector<Coordinates> pts;
        for (const ControlPoint& p : sources(from, 15, 20000.0)) pts.push_back(griv::convert(from, p.coord, to));
        for (const Coordinates& p : pts) {
            // The pipeline takes east before north, or longitude before latitude. Geographic and
            // cadastral coordinates hold them the other way round and are swapped here, and again
            // when the rows are read back.
            if (kind == griv::Kind::Geographic) input << p.c2 << ' ' << p.c1 << ' ' << p.h << '\n';
            else if (kind == griv::Kind::Cadastral) input << p.c2 << ' ' << p.c1 << ' ' << p.h << '\n';
            else input << p.c1 << ' ' << p.c2 << ' ' << p.h << '\n';
        }
        const auto rows = cct(c.proj_pipeline(), input.str());
        // This must stop the test on a mismatch, because the loop below indexes rows by point
        // number.
        ASSERT_EQ(rows.size(), pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Coordinates g = c.apply(pts[i]);
            double de, dn, dh = rows[i][2] - g.h;
            if (kind == griv::Kind::Geographic) {
                dn = (rows[i][1] - g.c1) * 111100.0;
                de = (rows[i][0] - g.c2) * 81000.0;
            } else if (kind == griv::Kind::Cadastral) {
                de = rows[i][0] - g.c2, dn = rows[i][1] - g.c1;
            } else {
                de = rows[i][0] - g.c1, dn = rows[i][1] - g.c2;
            }
            // Differences are in metres on all three axes by now, the degrees having been scaled
            // above, so a single limit of one micrometre serves every kind of target.
            const double d = std::max({std::fabs(de), std::fabs(dn), std::fabs(dh)});
            worst = std::max(worst, d);
            EXPECT_LT(d, 1e-6) << i;
        }
    }
    std::printf("griv fit: largest difference from cct %.3g m\n", worst);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- survey sizes

// The quantiles of the tests against scipy.stats 1.10 (chi2.ppf, norm.ppf).
TEST(FitStatistics, QuantilesAreScipysToTwelveDigits) {
    namespace st = griv::fit_statistics;
    const struct {
        double dof, p, want;
    } chi2[] = {{1, 0.95, 3.841458820694124},      {2, 0.95, 5.991464547107979},
                {9, 0.95, 16.918977604620448},     {30, 0.95, 43.77297182574219},
                {1000, 0.95, 1074.679448803441},   {5, 0.001, 0.2102126026292192},
                {50, 0.999, 86.66081519040317},    {3, 1e-6, 0.00024181048720124264}};
    for (const auto& c : chi2) {
        // The tolerance is relative, which keeps twelve digits meaningful for the smallest
        // quantile, 2.4e-4, as well as for 1074.68. The next check goes back through the cdf, with
        // an absolute tolerance since probabilities stay within 0 and 1.
        EXPECT_NEAR(st::chi2_quantile(c.p, c.dof), c.want, 1e-12 * c.want) << c.dof << " " << c.p;
        EXPECT_NEAR(st::chi2_cdf(c.want, c.dof), c.p, 1e-13) << c.dof << " " << c.p;
    }
    const struct {
        double p, want;
    } normal[] = {{0.975, 1.959963984540054}, {0.9995, 3.2905267314919255},
                  {0.99999, 4.264890793923841}, {0.5000001, 2.506628273311648e-07},
                  {1e-6, -4.753424308822899}};
    // Near the median the answer follows the stored double, not the decimal: 0.5000001 is rounded
    // by up to 5.5e-17, which moves the result in its tenth digit, and the expected value includes
    // that.
    for (const auto& c : normal)
        EXPECT_NEAR(st::normal_quantile(c.p), c.want, 1e-12 * std::fabs(c.want)) << c.p;
    // At the ends of the range the true quantile is infinite; the functions answer NaN there.
    EXPECT_TRUE(std::isnan(st::chi2_quantile(1.0, 3)));
    EXPECT_TRUE(std::isnan(st::normal_quantile(0.0)));
}

// Twenty points over 5, 30 and 100 km in Gauss-Boaga, UTM and geographic
// targets, moved by 15 ppm, 4" and decimetres with 1 cm of noise: every model
// converges, sigma0 is the noise's, every point has its leave-one-out.
TEST(Fit, EveryModelConvergesOverSurveySizedAreas) {
    const struct {
        const char *from, *to;
        FitModel model;
    } cases[] = {{"gb-west", "rdn2008-utm32", FitModel::Rigid},
                 {"gb-west", "rdn2008-utm32", FitModel::Similarity},
                 {"gb-west", "rdn2008-utm32", FitModel::Affine},
                 {"rdn2008-utm32", "gb-west", FitModel::Similarity},
                 {"gb-west", "rdn2008", FitModel::Similarity},
                 {"gb-west", "rdn2008", FitModel::Helmert7}};
    for (const auto& k : cases)
        for (const double km : {5.0, 30.0, 100.0}) {
            SCOPED_TRACE(std::string(griv::model_name(k.model)) + " -> " + k.to + " " +
                         std::to_string(km) + " km");
            // The known movement is always applied in UTM, whatever the source and target, so all
            // cases share one truth and differ only in the conversions around it.
            const SystemId from = sys(k.from), to = sys(k.to), utm = sys("rdn2008-utm32");
            std::vector<ControlPoint> src, dst;
            // Seeding by the size gives every model the same random draws at a given extent. With
            // u between -0.5 and 0.5, km is the full width of the square, not its radius.
            std::mt19937 rng(static_cast<unsigned>(km));
            std::uniform_real_distribution<double> u(-0.5, 0.5);
            std::normal_distribution<double> noise(0.0, 0.01);
            for (int i = 0; i < 20; ++i) {
                Coordinates gb{1687000.0 + km * 1000 * u(rng), 4797000.0 + km * 1000 * u(rng),
                               200 + 300 * (u(rng) + 0.5)};
                const Coordinates s = griv::convert(sys("gb-west"), gb, from);
                // The known position: griv's in UTM moved by 15 ppm, 4" and
                // 0.35 / -0.21 m about Siena, with noise, then in the target.
                const Coordinates raw = griv::convert(from, s, utm);
                // (The rigid model keeps griv's scale: none for it.)
                const double th = 4.0 / 206264.806,
                             m = k.model == FitModel::Rigid ? 1.0 : 1 + 15e-6, e = raw.c1 - 689000,
                             n = raw.c2 - 4797000;
                // Rotation and scale act about the pivot and the shift follows. At 50 km from it,
                // 4 seconds of arc move a point by 0.97 m and 15 ppm by 0.75 m. Braces evaluate
                // left to right, so the noise goes to east, north and height in that order.
                const Coordinates moved{689000 + 0.35 + m * (std::cos(th) * e - std::sin(th) * n) + noise(rng),
                                        4797000 - 0.21 + m * (std::sin(th) * e + std::cos(th) * n) + noise(rng),
                                        raw.h + noise(rng)};
                std::string code = "P";  // (not "P" + ...: GCC 12's -Wrestrict false alarm)
                code += std::to_string(i + 1);
                src.push_back({code, s});
                dst.push_back({code, griv::convert(utm, moved, to)});
            }
            const FitResult f = griv::fit(from, to, src, dst, k.model);
            EXPECT_GT(f.sigma0, 0.005);
            EXPECT_LT(f.sigma0, 0.02);
            // Similarity and affine are solved directly and must report no iterations; rigid and
            // Helmert7 iterate and have to settle within ten, even over 100 km.
            EXPECT_LE(f.iterations, k.model == FitModel::Rigid || k.model == FitModel::Helmert7 ? 10 : 0);
            for (const auto& p : f.points) EXPECT_TRUE(std::isfinite(p.loo_de)) << p.code;
            EXPECT_TRUE(f.global.made);
        }
}

}  // namespace
