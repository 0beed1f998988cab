// The residuals of a fit for the eye (griv/fit.hpp): GeoJSON for a GIS and
// an SVG picture, its labels in English or Italian.
#include "griv/fit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "griv/griv.hpp"

namespace griv {
namespace {

// A value that is not finite becomes the bare word null, because JSON has no NaN or infinity. The
// largest double takes 309 digits in fixed notation, so 400 bytes also leave room for the sign,
// the point and the decimals asked for in these functions, nine at most.
std::string number(double v, int decimals = 6) {  // '.' whatever the C locale
    if (!std::isfinite(v)) return "null";
    char b[400];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the string's end has to come from r.ptr.
    return std::string(b, r.ptr);
}

// Makes a string fit between JSON quotes or into XML text, working byte by byte: A"1 becomes A\"1
// for JSON and A&quot;1 for XML. Control characters turn into spaces in both, since JSON forbids
// them raw. The cast to unsigned char matters: where char is signed, the bytes of a UTF-8 letter
// are negative and would count as control characters.
std::string escaped(const std::string& s, bool xml) {
    std::string r;
    for (char c : s) {
        if (xml && c == '<') r += "&lt;";
        else if (xml && c == '>') r += "&gt;";
        else if (xml && c == '&') r += "&amp;";
        else if (c == '"') r += xml ? "&quot;" : "\\\"";
        else if (!xml && c == '\\') r += "\\\\";
        else if (static_cast<unsigned char>(c) < 0x20) r += ' ';
        else r += c;
    }
    return r;
}

// 1, 2 or 5 times a power of ten, the largest not above v.
double round_down_125(double v) {
    // v must be above zero for the logarithm. For v = 0.37 the floor of log10 is -1 and p is 0.1;
    // 0.5 is too large, so the result is 0.2.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * p <= v) return m * p;
    // Reached when rounding in log10 or pow leaves p a hair above v, so that not even 1 * p passes
    // the test.
    return p;
}

// The picture's labels, English then Italian.
struct Labels {
    // EN and IT fill these fields by position, so a new label goes to the same place in both
    // tables. The text of red opens a bracket that fit_residuals_svg closes after printing the
    // tolerance.
    const char *title, *points, *flagged, *residual, *arrows, *red, *green;
    const char *rigid, *similarity, *affine, *helmert7, *offset, *plane;
};

constexpr Labels EN = {"Residuals, known minus fitted", "points", "flagged", "residual", "arrows",
                       "red: flagged (leave-one-out above",
                       "green bars: height residual dH, up positive (arrows' scale)",
                       "rigid", "similarity", "affine", "helmert7", "offset", "plane"};
constexpr Labels IT = {"Residui, noto meno calcolato", "punti", "segnalato", "residuo", "frecce",
                       "rosso: segnalato (leave-one-out oltre",
                       "barre verdi: residuo in quota dH, positivo verso l'alto (scala delle "
                       "frecce)",
                       "rototraslazione", "similitudine", "affine", "Helmert a 7 parametri",
                       "traslazione in quota", "piano in quota"};

// Helmert7 is the fallback: a model added to FitModel would be labelled as Helmert until it gets
// its own case here.
std::string label_of(const Labels& l, FitModel m) {
    return m == FitModel::Rigid ? l.rigid : m == FitModel::Similarity ? l.similarity
                                        : m == FitModel::Affine ? l.affine : l.helmert7;
}

}  // namespace

// Writes one Point feature for each residual, placed at the point's known coordinates converted
// from the fit's target system to wgs84. The residuals themselves stay in the target's units and
// axes, as properties; those that are NaN come out as null through number().
std::string fit_residuals_geojson(const FitResult& f) {
    const SystemId wgs84 = *find_system("wgs84");
    std::string j = "{\"type\": \"FeatureCollection\", \"features\": [";
    for (std::size_t i = 0; i < f.points.size(); ++i) {
        const PointResidual& p = f.points[i];
        Coordinates c = p.known;
        // A point known without height carries NaN here. Zero replaces it in the local copy, so
        // that convert gets a finite height; the position written below has no height anyway.
        if (std::isnan(c.h)) c.h = 0.0;
        const Coordinates w = convert(f.correction.to, c, wgs84);
        // East comes first in atan2, which gives an angle clockwise from north instead of
        // anticlockwise from east. de = 1, dn = 0 gives 90; de = -1, dn = 0 gives -90, written
        // below as 270.
        const double az = std::atan2(p.de, p.dn) * 180.0 / std::numbers::pi;
        // The comma goes before each feature except the first, so there is none trailing, which
        // JSON would reject.
        j += i ? ",\n" : "\n";
        // GeoJSON wants longitude before latitude, hence c2 ahead of c1.
        j += " {\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [" +
             number(w.c2, 9) + ", " + number(w.c1, 9) + "]}, \"properties\": {\"code\": \"" +
             escaped(p.code, false) + "\", \"de\": " + number(p.de) + ", \"dn\": " + number(p.dn) +
             ", \"dh\": " + number(p.dh) + ", \"horizontal\": " + number(std::hypot(p.de, p.dn)) +
             ", \"azimuth\": " + number(az < 0 ? az + 360.0 : az, 3) +
             ", \"loo_de\": " + number(p.loo_de) + ", \"loo_dn\": " + number(p.loo_dn) +
             ", \"loo_dh\": " + number(p.loo_dh) +
             ", \"loo_horizontal\": " + number(std::hypot(p.loo_de, p.loo_dn)) +
             ", \"flagged\": " + (p.flagged ? "true" : "false") +
             ", \"check\": " + (p.check ? "true" : "false") + ", \"w1\": " + number(p.w1) +
             ", \"w2\": " + number(p.w2) + ", \"w3\": " + number(p.w3) +
             ", \"outlier\": " + (p.outlier ? "true" : "false") + "}}";
    }
    j += "\n]}\n";
    return j;
}

// Works in three scales that build on each other: px turns metres on the ground into pixels, scale
// enlarges the residuals on top of that, and the bars at the bottom are sized from both. The
// pieces are appended in drawing order, and in SVG what comes later lies on top: the grid first,
// then the points, then the bars and legends.
std::string fit_residuals_svg(const FitResult& f, ReportLanguage lang) {
    const Labels& t = lang == ReportLanguage::Italian ? IT : EN;
    constexpr double W = 800, H = 640, M = 70;  // picture and margin, px
    double e0 = INFINITY, e1 = -INFINITY, n0 = INFINITY, n1 = -INFINITY, rmax = 0;
    for (const PointResidual& p : f.points) {
        e0 = std::min(e0, p.e), e1 = std::max(e1, p.e);
        n0 = std::min(n0, p.n), n1 = std::max(n1, p.n);
        // With rmax as the first argument, std::max keeps it when the other value is NaN, so a
        // point without residuals does not spoil the maximum. Heights are left out: the arrows
        // alone set the scale.
        rmax = std::max(rmax, std::hypot(p.de, p.dn));
    }
    // At least one metre, so a single point or coincident points still give a usable extent.
    const double span = std::max({e1 - e0, n1 - n0, 1.0});
    // The tighter direction decides, which keeps the map's proportions. Points spread over 1000 m
    // by 500 m give min(660 / 1000, 460 / 500) = 0.66 px a metre. The floor of a thousandth of the
    // span avoids a division by zero when the points lie on one line along an axis.
    const double px = std::min((W - 2 * M) / std::max(e1 - e0, span * 1e-3),
                               (H - 2 * M - 40) / std::max(n1 - n0, span * 1e-3));  // px a metre
    const double cx = (e0 + e1) / 2, cy = (n0 + n1) / 2;
    auto X = [&](double e) { return W / 2 + (e - cx) * px; };
    // SVG's y grows downwards, so north is subtracted. The lowest 40 px stay free for the scale
    // bars and legends, hence the centre at 300 and not 320.
    auto Y = [&](double n) { return (H - 40) / 2 - (n - cy) * px; };
    // The longest arrow about a sixth of the picture's smaller side.
    const double want = std::min(W, H) / 6;
    // With rmax = 0.02 m and px = 0.66 the ratio 106.7 / 0.0132 is about 8080, rounded down to
    // 5000, and the longest arrow measures 66 px. Rounding down keeps it within want. If all
    // residuals are zero, 1 avoids the division by zero.
    const double scale = rmax > 0 ? round_down_125(want / (rmax * px)) : 1.0;
    std::string s;
    char b[2048];
    // The fills of headred and headblue have to match the two colours given to the points below,
    // which pick their arrowhead by these ids.
    std::snprintf(b, sizeof b,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                  "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n"
                  "<defs><marker id=\"head\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" "
                  "markerWidth=\"7\" markerHeight=\"7\" orient=\"auto-start-reverse\">"
                  "<path d=\"M0,0 L10,5 L0,10 z\" fill=\"context-stroke\"/></marker>"
                  "<marker id=\"headred\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" "
                  "markerWidth=\"7\" markerHeight=\"7\" orient=\"auto\">"
                  "<path d=\"M0,0 L10,5 L0,10 z\" fill=\"#c0392b\"/></marker>"
                  "<marker id=\"headblue\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" "
                  "markerWidth=\"7\" markerHeight=\"7\" orient=\"auto\">"
                  "<path d=\"M0,0 L10,5 L0,10 z\" fill=\"#1f5fa8\"/></marker></defs>\n"
                  "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                  W, H, W, H);
    s += b;
    // The temporary strings behind the c_str() pointers live until the end of the whole call, so
    // they may be built in place here but not kept.
    std::snprintf(b, sizeof b,
                  "<text x=\"16\" y=\"22\" font-size=\"14\">%s: %s -> %s, %s%s, %zu %s</text>\n",
                  t.title, std::string(info(f.correction.from).key).c_str(),
                  std::string(info(f.correction.to).key).c_str(),
                  label_of(t, f.correction.model).c_str(),
                  f.correction.vertical == VerticalModel::None ? ""
                  : f.correction.vertical == VerticalModel::Offset
                      ? (std::string(" + ") + t.offset).c_str()
                      : (std::string(" + ") + t.plane).c_str(),
                  f.points.size(), t.points);
    s += b;
    // The fit's plane coordinates: grid lines at a round spacing, labelled
    // along the bottom (E) and the left (N).
    {
        const double step = round_down_125(span / 3);
        // X and Y solved backwards for a frame 35 px inside the drawing area: X(left_e) is 35 and
        // X(right_e) is 765. A change to X or Y has to be repeated here.
        const double left_e = cx - (W / 2 - M / 2) / px, right_e = cx + (W / 2 - M / 2) / px;
        const double bottom_n = cy - ((H - 40) / 2 - M / 2) / px, top_n = cy + ((H - 40) / 2 - M / 2) / px;
        s += "<g stroke=\"#e4e4e4\" stroke-width=\"1\">\n";
        // Kept apart and added after the group closes, so that the text does not inherit the
        // group's grey stroke and lies over the lines.
        std::string labels;
        // Starts at the first multiple of step inside the frame, so labels are round coordinates:
        // from 447 with step 200 the first line is E 600.
        for (double e = std::ceil(left_e / step) * step; e <= right_e; e += step) {
            std::snprintf(b, sizeof b, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", X(e),
                          Y(top_n), X(e), Y(bottom_n));
            s += b;
            // Below a one-metre spacing whole metres would give neighbouring lines the same label,
            // so three decimals are shown.
            std::snprintf(b, sizeof b,
                          "<text x=\"%.1f\" y=\"%.1f\" fill=\"#777\" font-size=\"10\" "
                          "text-anchor=\"middle\">E %s</text>\n",
                          X(e), Y(bottom_n) + 12, number(e, step < 1 ? 3 : 0).c_str());
            labels += b;
        }
        for (double n = std::ceil(bottom_n / step) * step; n <= top_n; n += step) {
            std::snprintf(b, sizeof b, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n",
                          X(left_e), Y(n), X(right_e), Y(n));
            s += b;
            std::snprintf(b, sizeof b,
                          "<text x=\"%.1f\" y=\"%.1f\" fill=\"#777\" font-size=\"10\" "
                          "transform=\"rotate(-90 %.1f %.1f)\" text-anchor=\"middle\">N %s</text>\n",
                          X(left_e) - 4, Y(n), X(left_e) - 4, Y(n), number(n, step < 1 ? 3 : 0).c_str());
            labels += b;
        }
        s += "</g>\n" + labels;
    }
    bool heights = false;
    for (const PointResidual& p : f.points) {
        const char* colour = p.flagged ? "#c0392b" : "#1f5fa8";
        // The height residual: a green bar beside the point, up for a
        // positive dH, at the arrows' scale.
        if (std::isfinite(p.dh)) {
            heights = true;
            // The bar starts at the point's own height on the picture, 8 px to its left.
            // Subtracting len draws a positive dH upwards.
            const double bx = X(p.e) - 8, top = Y(p.n), len = p.dh * scale * px;
            std::snprintf(b, sizeof b,
                          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#2e7d32\" "
                          "stroke-width=\"4\"/>\n",
                          bx, top, bx, top - len);
            s += b;
        }
        const double x = X(p.e), y = Y(p.n);
        const double x2 = x + p.de * scale * px, y2 = y - p.dn * scale * px;
        std::snprintf(b, sizeof b, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>\n", x, y,
                      colour);
        s += b;
        // Arrows under a pixel are left out, as their head would hide the circle and point in no
        // visible direction. A NaN residual fails the comparison too and leaves just the circle.
        if (std::hypot(x2 - x, y2 - y) >= 1.0) {
            std::snprintf(b, sizeof b,
                          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                          "stroke-width=\"2\" marker-end=\"url(#%s)\"/>\n",
                          x, y, x2, y2, colour, p.flagged ? "headred" : "headblue");
            s += b;
        }
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">%s%s</text>\n", x + 7,
                      y - 7, colour, escaped(p.code, true).c_str(),
                      p.flagged ? (std::string(" (") + t.flagged + ")").c_str() : "");
        s += b;
    }
    // Scale bar of the residuals: a round length close to 120 px.
    const double bar_m = rmax > 0 ? round_down_125(120.0 / (scale * px)) : 0.01;
    const double bar_px = bar_m * scale * px;
    const double by = H - 22;
    // A bar shorter than a millimetre needs the fourth decimal: 0.0005 m could not be told with
    // three.
    std::snprintf(b, sizeof b,
                  "<line x1=\"20\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\" "
                  "stroke-width=\"3\"/>\n<text x=\"%.1f\" y=\"%.1f\">%s %s m (%s x%g)"
                  "</text>\n",
                  by, 20 + bar_px, by, 28 + bar_px, by + 4, t.residual,
                  number(bar_m, bar_m < 0.001 ? 4 : 3).c_str(), t.arrows, scale);
    s += b;
    // Scale bar of the map.
    const double map_m = round_down_125(span / 4);
    const double map_px = map_m * px;
    // The bar grows leftwards from a fixed right end, 30 px from the edge. This piece also closes
    // the svg element, so whatever is added later must go in before that tag.
    std::snprintf(b, sizeof b,
                  "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#666\" "
                  "stroke-width=\"2\"/>\n<text x=\"%.1f\" y=\"%.1f\" fill=\"#666\">%g m</text>\n"
                  "<text x=\"%.1f\" y=\"%.1f\" fill=\"#c0392b\">%s %s m)</text>\n</svg>\n",
                  W - 30 - map_px, by, W - 30, by, W - 30 - map_px, by - 8, map_m, W / 2 - 80, by + 4,
                  t.red, number(f.tolerance, 4).c_str());
    s += b;
    if (heights) {
        std::snprintf(b, sizeof b,
                      "<text x=\"%.1f\" y=\"%.1f\" fill=\"#2e7d32\">%s</text>\n",
                      W / 2 - 80, by + 18, t.green);
        // Whether any point had a height is known after the loop, but the picture is already
        // closed, so the legend is inserted ahead of the final tag.
        const std::size_t end = s.rfind("</svg>");
        s.insert(end, b);
    }
    return s;
}

}  // namespace griv
