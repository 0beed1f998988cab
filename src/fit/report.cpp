// The report of a fit, for the terminal and for handing in (griv/fit.hpp):
// parameters, sigma0, the global test, Baarda's w-tests, the residual table
// and, in the HTML page, the correlations and the picture; English or Italian.
#include "griv/fit.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "griv/griv.hpp"

namespace griv {
namespace {

// The report's sentences, English then Italian.
struct Words {
    // Both tables fill these by position: a word added here must be added at the same place in EN
    // and IT, or the later ones shift. A few words, such as three and no_redundancy, begin with a
    // space because they are appended straight to the text before them.
    const char *model, *vertical, *points, *centroid_plane, *centroid_tangent, *centroid_geo,
        *parameter, *unit, *value, *sd, *redundancy, *three, *vertical_s0, *tolerance,
        *no_redundancy, *residuals, *rms, *max, *flagged, *flagged1, *global,
        *apriori, *apriori_data, *passed, *failed, *not_made, *wtest, *largest, *outlier,
        *no_outlier, *rotation_sim, *rotation_h7, *check, *checks, *title, *correlations,
        *horizontal, *vertical_adj;
    // The parameters' table heading, the centroid, the tolerance's line,
    // the residual table's code and horizontal columns, a flagged point's
    // mark, the vertical adjustment's global test.
    const char *parameters, *centroid, *tolerance_word, *code, *horiz, *loo_horiz, *flagged_mark,
        *vertical_global;
};

// The table's headings are padded by the text report: parameters to 11 columns, unit to 7, value
// to 15, sd to 11. Longer words are not cut and would push the columns out of line.
constexpr Words EN = {
    "model", "vertical", "points", "(the target's plane)", "tangent plane east, north",
    "geocentric, about the centroid", "parameter", "unit", "value", "sd", "redundancy",
    " (three coordinates a point)", "vertical sigma0", "on the horizontal leave-one-out residual",
    " (no redundancy: nothing flagged)",
    "residuals, known minus fitted (m); loo: predicted by the fit of the other points", "RMS",
    "max", "points flagged", "point flagged", "global test", "a priori", "a priori from the data",
    "passed", "failed", "not made (no redundancy)", "w-test (Baarda)", "largest |w|", "OUTLIER",
    "no outlier", "rotation: anticlockwise, from east towards north (positive turns east into north)",
    "rotations rX rY rZ: coordinate frame, R = [1 rZ -rY; -rZ 1 rX; rY -rX 1]", "check",
    "check points (left out of the fit)", "Fit of control points", "correlations", "horizontal",
    "vertical",
    "parameter", "centroid", "tolerance", "code", "horiz", "loo hz", "FLAGGED", "vertical global test"};

// Some of these words hold accented letters, which take two bytes in UTF-8, so they must be padded
// with left or right and not with a printf width.
constexpr Words IT = {
    "modello", "modello in quota", "punti", "(il piano del sistema d'arrivo)",
    "piano tangente est, nord", "geocentrico, attorno al baricentro", "parametro", "unità",
    "valore", "s.q.m.", "ridondanza", " (tre coordinate per punto)", "sigma0 in quota",
    "sul residuo planimetrico leave-one-out", " (nessuna ridondanza: nessun punto segnalato)",
    "residui, noto meno calcolato (m); loo: previsto dal calcolo senza il punto", "e.q.m.",
    "max", "punti segnalati", "punto segnalato", "test globale", "a priori",
    "a priori dai dati", "superato", "non superato", "non eseguito (nessuna ridondanza)",
    "test w (Baarda)", "|w| massimo", "ANOMALO", "nessun punto anomalo",
    "rotazione: antioraria, da est verso nord (positiva porta l'est verso il nord)",
    "rotazioni rX rY rZ: convenzione coordinate frame, R = [1 rZ -rY; -rZ 1 rX; rY -rX 1]",
    "verifica", "punti di verifica (esclusi dal calcolo)", "Calcolo su punti doppi",
    "correlazioni", "planimetria", "quota",
    "parametri", "baricentro", "tolleranza", "codice", "plan.", "loo plan.", "SEGNALATO",
    "test globale in quota"};

const Words& words(ReportLanguage l) { return l == ReportLanguage::Italian ? IT : EN; }

// A model's name: the option's in English; in Italian the surveyor's word
// with the option's in brackets.
std::string model_label(FitModel m, ReportLanguage l) {
    // The option's name is kept in the Italian text too, so the reader can find the model under
    // the name the program uses.
    const std::string name(model_name(m));
    if (l == ReportLanguage::English) return name;
    const char* it = m == FitModel::Rigid        ? "rototraslazione"
                     : m == FitModel::Similarity ? "similitudine"
                     : m == FitModel::Affine     ? "affine"
                                                 : "Helmert a 7 parametri";
    // Where both names are the same word, it is given once without brackets.
    return name == it ? name : std::string(it) + " (" + name + ")";
}

// The overload for heights, chosen by the enum's type. Anything that is neither None nor Offset is
// called a plane, and the option's name follows in brackets in each case.
std::string model_label(VerticalModel m, ReportLanguage l) {
    const std::string name(model_name(m));
    if (l == ReportLanguage::English) return name;
    const char* it = m == VerticalModel::None     ? "nessuno"
                     : m == VerticalModel::Offset ? "traslazione"
                                                  : "piano";
    return std::string(it) + " (" + name + ")";
}

// A parameter's name as the report shows it (the fit file keeps its own).
std::string parameter_label(const std::string& name, ReportLanguage l) {
    if (l == ReportLanguage::English) return name;
    if (name == "rotation") return "rotazione";
    if (name == "scale") return "scala";
    if (name == "slopeE") return "pendenzaE";
    if (name == "slopeN") return "pendenzaN";
    // Names without a translation pass through unchanged, so a new parameter shows up under its
    // own name.
    return name;
}

// Columns of UTF-8 text: its code points.
std::size_t columns(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Fixed decimals, '.' whatever the C locale; "-" for NaN; right-aligned in width.
std::string fixed(double v, int decimals, int width = 0) {
    std::string s = "-";
    // Infinity is shown as "-" as well, not NaN alone; the tolerance line of the text report
    // relies on it when the tolerance is not finite.
    if (std::isfinite(v)) {
        char b[64];
        const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
        s.assign(b, r.ptr);
    }
    // The text is digits, sign and point, so its bytes are its columns. A number wider than width
    // is left whole, not cut.
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

// Pads with spaces on the right up to width columns, counted by columns() and not by bytes. A
// longer text is returned as it is, so a long point code shifts its row rather than losing
// letters.
std::string left(std::string s, std::size_t width) {
    const std::size_t n = columns(s);
    if (n < width) s.append(width - n, ' ');
    return s;
}

// The counterpart of left, with the spaces in front, for headings that stand over numbers.
std::string right(std::string s, std::size_t width) {
    const std::size_t n = columns(s);
    if (n < width) s.insert(0, width - n, ' ');
    return s;
}

// Used for both a parameter's value and its standard deviation, so the two can be compared digit
// by digit. A pure number gets ten decimals because it multiplies coordinates: 1e-10 over 1000 km
// is still 0.1 mm.
int decimals_of(const FitParameter& p) { return p.unit == "1" ? 10 : p.unit == "m" ? 4 : 3; }

// The sign is dropped and components without a test (NaN) are skipped: -3.5, 2.1 and NaN give 3.5.
// With no finite component the result is 0, which looks like a perfect fit, so callers have to
// find out by other means whether the point was tested.
double max_abs_w(const PointResidual& p) {
    double w = 0;
    for (double x : {p.w1, p.w2, p.w3})
        if (std::isfinite(x)) w = std::max(w, std::fabs(x));
    return w;
}

// One line for one adjustment; the caller must pass the redundancy that belongs to g, since it is
// printed as the degrees of freedom of the chi-square limit. When the test was not made, its
// numbers are not printed at all.
std::string test_line(const Words& t, const char* label, const GlobalTest& g, int redundancy) {
    if (!g.made) return std::string(label) + ": " + t.not_made + "\n";
    return std::string(label) + ": sigma0^2 r / sigma^2 = " + fixed(g.statistic, 2) +
           ", chi2 95% (r = " + std::to_string(redundancy) + ") = " + fixed(g.critical, 2) + "; " +
           (g.apriori_given ? t.apriori : t.apriori_data) + " " + fixed(g.apriori, 4) + " m: " +
           (g.passed ? t.passed : t.failed) + "\n";
}

// Each input character is replaced once and the output is not read again, so the & of a new &lt;
// is not escaped a second time. Text that already holds entities would be escaped again; pass it
// plain.
std::string html_escaped(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else if (c == '&') r += "&amp;";
        else if (c == '"') r += "&quot;";
        else r += c;
    }
    return r;
}

}  // namespace

// The match is exact, lower case included; for other names the caller gets nullopt and decides
// what to do.
std::optional<ReportLanguage> report_language_named(std::string_view name) {
    if (name == "en") return ReportLanguage::English;
    if (name == "it") return ReportLanguage::Italian;
    return std::nullopt;
}

// Builds the plain text from top to bottom: heading, centroid, parameters, tests, tolerance,
// residual table, count of flagged points. Nothing is computed anew but the counts and the largest
// |w|; the statistics come ready in f.
std::string fit_report_text(const FitResult& f, ReportLanguage lang) {
    const Words& t = words(lang);
    const Correction& c = f.correction;
    std::string r;
    std::size_t checks = 0;
    // Check points sit in the same list as the fitted ones, so they are counted first and
    // subtracted below: ten points with two checks read "8 points + 2 check".
    for (const PointResidual& p : f.points) checks += p.check ? 1 : 0;
    r += "griv fit: " + std::string(info(c.from).key) + " -> " + std::string(info(c.to).key) + ", " +
         t.model + " " + model_label(c.model, lang) + ", " + t.vertical + " " +
         model_label(c.vertical, lang) + ", " + std::to_string(f.points.size() - checks) +
         " " + t.points;
    if (checks) r += " + " + std::to_string(checks) + " " + t.check;
    r += "\n";
    // A fit in the plane has its centroid in metres east and north; the other frames give it as
    // latitude and longitude, with a note on which axes are used there.
    if (c.frame == Correction::Frame::Plane)
        r += std::string(t.centroid) + " E " + fixed(c.x0, 3) + " N " + fixed(c.y0, 3) + " " + t.centroid_plane + "\n";
    else
        r += std::string(t.centroid) + " lat " + fixed(c.lat0, 9) + " lon " + fixed(c.lon0, 9) + " (" +
             (c.frame == Correction::Frame::Tangent ? t.centroid_tangent : t.centroid_geo) + ")\n";
    // The widths 11, 7, 15 and 11 are repeated in the rows below and must change together.
    r += "\n" + left(t.parameters, 11) + " " + left(t.unit, 7) + " " + right(t.value, 15) + " " +
         right(t.sd, 11) + "\n";
    for (const FitParameter& p : f.parameters)
        r += left(parameter_label(p.name, lang), 11) + " " + left(p.unit, 7) + " " + fixed(p.value, decimals_of(p), 15) +
             " " + fixed(p.sd, decimals_of(p), 11) + "\n";
    // The sign convention of the rotations is spelled out because it differs between programs. An
    // affine model gets no such line.
    if (c.model == FitModel::Helmert7)
        r += std::string(t.rotation_h7) + "\n";
    else if (c.model != FitModel::Affine)
        r += std::string(t.rotation_sim) + "\n";
    r += "\nsigma0 " + fixed(f.sigma0, 4) + " m, " + t.redundancy + " " + std::to_string(f.redundancy);
    if (c.model == FitModel::Helmert7) r += t.three;
    // Heights are adjusted on their own, with their own sigma0 and redundancy, so they appear if
    // the fit has a vertical model.
    if (c.vertical != VerticalModel::None)
        r += std::string("; ") + t.vertical_s0 + " " + fixed(f.vertical_sigma0, 4) + " m, " +
             t.redundancy + " " + std::to_string(f.vertical_redundancy);
    r += "\n";
    r += test_line(t, t.global, f.global, f.redundancy);
    if (c.vertical != VerticalModel::None)
        r += test_line(t, t.vertical_global, f.vertical_global, f.vertical_redundancy);
    // The w-tests: the largest of each adjustment.
    const PointResidual* worst = nullptr;
    // Check points are passed over here. The strict comparison keeps the first of equal points,
    // and worst stays null if the list has no fitted point.
    for (const PointResidual& p : f.points)
        if (!p.check && (!worst || max_abs_w(p) > max_abs_w(*worst))) worst = &p;
    // An alpha below 0.001 gets six decimals, since 0.0001 would otherwise be printed as 0.000.
    r += std::string(t.wtest) + ": alpha " + fixed(f.alpha, f.alpha < 0.001 ? 6 : 3) + ", |w| > " +
         fixed(f.w_critical, 2);
    // A finite w1 is the sign that the w-tests exist. Without this guard a fit with no tests would
    // report a largest |w| of 0.00 and no outlier.
    if (worst && std::isfinite(worst->w1))
        r += "; " + std::string(t.largest) + " " + fixed(max_abs_w(*worst), 2) + " (" + worst->code +
             ")" + (max_abs_w(*worst) > f.w_critical ? std::string(": ") + t.outlier : std::string(": ") + t.no_outlier);
    r += "\n";
    // A tolerance that is not finite prints as "-", and the note after it explains that no point
    // could be flagged.
    r += std::string(t.tolerance_word) + " " + fixed(f.tolerance, 4) + " m " + t.tolerance +
         (std::isfinite(f.tolerance) ? "" : t.no_redundancy) + "\n";
    r += std::string("\n") + t.residuals + "\n";
    char b[256];
    // These widths count bytes, so the words used in this heading have to stay plain ASCII. They
    // match the rows below: 12 for the code, 9 for each length, 6 for |w|, and a gap of three
    // spaces before the loo columns.
    std::snprintf(b, sizeof b, "%-12s %9s %9s %9s %9s   %9s %9s %9s %9s %6s\n", t.code, "dE", "dN",
                  "dH", t.horiz, "loo dE", "loo dN", "loo dH", t.loo_horiz, "|w|");
    r += b;
    // A check point shows "-" under |w|, since max_abs_w could give it a 0.00 that reads like a
    // passed test. The marks at the end are independent of each other, so a point may carry more
    // than one.
    for (const PointResidual& p : f.points) {
        r += left(p.code, 12) + " " + fixed(p.de, 4, 9) + " " + fixed(p.dn, 4, 9) + " " +
             fixed(p.dh, 4, 9) + " " + fixed(std::hypot(p.de, p.dn), 4, 9) + "   " +
             fixed(p.loo_de, 4, 9) + " " + fixed(p.loo_dn, 4, 9) + " " + fixed(p.loo_dh, 4, 9) +
             " " + fixed(std::hypot(p.loo_de, p.loo_dn), 4, 9) + " " +
             (p.check ? fixed(NAN, 2, 6) : fixed(max_abs_w(p), 2, 6)) +
             (p.flagged ? std::string("  ") + t.flagged_mark : "") + (p.outlier ? std::string("  ") + t.outlier : "") +
             (p.check ? std::string("  ") + t.check : "") + "\n";
    }
    // The 19 blanks cover dE and dN (9 + 1 + 9) and the 29 cover the three loo components (9 + 1 +
    // 9 + 1 + 9). That puts rms_h under dH, rms under the horizontal residual and loo_rms under
    // its loo counterpart.
    r += left(t.rms, 12) + " " + std::string(19, ' ') + " " + fixed(f.rms_h, 4, 9) + " " +
         fixed(f.rms, 4, 9) + "   " + std::string(29, ' ') + " " + fixed(f.loo_rms, 4, 9) + "\n";
    // Laid out like the RMS row, so a change of column widths has to be made in both.
    r += left(t.max, 12) + " " + std::string(19, ' ') + " " + fixed(f.max_h, 4, 9) + " " +
         fixed(f.max, 4, 9) + "   " + std::string(29, ' ') + " " + fixed(f.loo_max, 4, 9) + "\n";
    // Check points count here as well if they are flagged. Zero takes the plural, as in "0 points
    // flagged".
    long flagged = 0;
    for (const PointResidual& p : f.points) flagged += p.flagged ? 1 : 0;
    r += std::to_string(flagged) + " " + (flagged == 1 ? t.flagged1 : t.flagged) + "\n";
    return r;
}

// Makes one page that stands alone: the styles are in its head and the picture from
// fit_residuals_svg is set inline, drawn in the same language as the text. Names and codes coming
// from f go through html_escaped, while most of the fixed words are inserted directly, so a new
// word with < or & in it needs escaping.
std::string fit_report_html(const FitResult& f, ReportLanguage lang) {
    const std::string svg = fit_residuals_svg(f, lang);
    const Words& t = words(lang);
    const Correction& c = f.correction;
    // The arrow is a UTF-8 character, which the page can show because its head declares that
    // charset.
    const std::string title = std::string(t.title) + ": " + std::string(info(c.from).key) + " → " +
                              std::string(info(c.to).key);
    std::string h;
    h += "<!DOCTYPE html>\n<html lang=\"" + std::string(lang == ReportLanguage::Italian ? "it" : "en") +
         "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + html_escaped(title) + "</title>\n";
    // The class names n, outlier, check, pass and fail are written into the tables further down;
    // renaming one here means renaming it there. The print rules keep headings, tables and the
    // picture from being split across pages where the browser can avoid it.
    h += "<style>\n"
         "body { font-family: sans-serif; font-size: 10.5pt; margin: 1.5cm; color: #111; }\n"
         "h1 { font-size: 15pt; margin: 0 0 4pt; } h2 { font-size: 12pt; margin: 14pt 0 4pt; }\n"
         "table { border-collapse: collapse; margin: 4pt 0; }\n"
         "th, td { border: 1px solid #bbb; padding: 2pt 6pt; }\n"
         "td.n { text-align: right; font-variant-numeric: tabular-nums; font-family: monospace; }\n"
         "tr.outlier td { background: #fbe3e0; } tr.check td { color: #555; font-style: italic; }\n"
         ".pass { color: #17632a; font-weight: bold; } .fail { color: #a5281b; font-weight: bold; }\n"
         "svg { max-width: 100%; height: auto; border: 1px solid #ddd; }\n"
         "@page { size: A4; margin: 1.5cm; }\n"
         "@media print { body { margin: 0; } h2, table, figure { break-inside: avoid; } }\n"
         "</style>\n</head>\n<body>\n";
    h += "<h1>" + html_escaped(title) + "</h1>\n<p>" + t.model + " <b>" +
         model_label(c.model, lang) + "</b>, " + t.vertical + " <b>" +
         model_label(c.vertical, lang) + "</b>; ";
    if (c.frame == Correction::Frame::Plane)
        h += std::string(t.centroid) + " E " + fixed(c.x0, 3) + " N " + fixed(c.y0, 3) + " " + t.centroid_plane;
    else
        h += std::string(t.centroid) + " lat " + fixed(c.lat0, 9) + " lon " + fixed(c.lon0, 9);
    h += "</p>\n<h2>" + std::string(t.parameters) + "</h2>\n<table>\n<tr><th>" + t.parameter +
         "</th><th>" + t.unit + "</th><th>" + t.value + "</th><th>" + t.sd + "</th></tr>\n";
    // The same decimals as in the text report, through decimals_of, but without a width: the n
    // class aligns the numbers.
    for (const FitParameter& p : f.parameters)
        h += "<tr><td>" + html_escaped(parameter_label(p.name, lang)) + "</td><td>" + p.unit + "</td><td class=\"n\">" +
             fixed(p.value, decimals_of(p)) + "</td><td class=\"n\">" + fixed(p.sd, decimals_of(p)) +
             "</td></tr>\n";
    h += "</table>\n<p>";
    if (c.model == FitModel::Helmert7)
        h += html_escaped(t.rotation_h7);
    else if (c.model != FitModel::Affine)
        h += html_escaped(t.rotation_sim);
    h += "</p>\n<h2>sigma0, " + std::string(t.global) + ", " + t.wtest + "</h2>\n<table>\n";
    // Appends one row to h, which it holds by reference. Unlike test_line it keeps the row when
    // the test was not made: sigma0 and r are still shown, and the last cell says so in place of
    // the verdict.
    const auto test_row = [&](const char* which, double s0, int red, const GlobalTest& g) {
        h += std::string("<tr><td>") + which + "</td><td class=\"n\">sigma0 " + fixed(s0, 4) +
             " m</td><td class=\"n\">r = " + std::to_string(red) + "</td><td class=\"n\">" +
             (g.apriori_given ? t.apriori : t.apriori_data) + " " + fixed(g.apriori, 4) +
             " m</td><td class=\"n\">T = " + fixed(g.statistic, 2) + " / chi2 95% " +
             fixed(g.critical, 2) + "</td><td>" +
             (!g.made ? std::string(t.not_made)
                      : std::string("<span class=\"") + (g.passed ? "pass\">" : "fail\">") +
                            (g.passed ? t.passed : t.failed) + "</span>") +
             "</td></tr>\n";
    };
    test_row(t.horizontal, f.sigma0, f.redundancy, f.global);
    // Without a vertical model there is no second adjustment to report, so the row is left out.
    if (c.vertical != VerticalModel::None)
        test_row(t.vertical_adj, f.vertical_sigma0, f.vertical_redundancy, f.vertical_global);
    // The > is written as an entity by hand because this string does not go through html_escaped.
    h += "</table>\n<p>" + std::string(t.wtest) + ": alpha " + fixed(f.alpha, f.alpha < 0.001 ? 6 : 3) +
         ", |w| &gt; " + fixed(f.w_critical, 2) + ".</p>\n";
    // Eleven columns: the code, six lengths, three w values and the marks. The rows below must
    // fill them all, and the spans of the RMS row add up to the same: 1 + 2 + 1 + 2 + 5.
    h += "<h2>" + html_escaped(t.residuals) + "</h2>\n<table>\n<tr><th>" + t.code + "</th><th>dE</th><th>dN</th>"
         "<th>dH</th><th>loo dE</th><th>loo dN</th><th>loo dH</th><th>w E</th><th>w N</th><th>w H</th>"
         "<th></th></tr>\n";
    for (const PointResidual& p : f.points) {
        // A row has one class, and outlier wins over check; the words in the last cell still tell
        // both.
        h += std::string("<tr") + (p.outlier ? " class=\"outlier\"" : p.check ? " class=\"check\"" : "") +
             "><td>" + html_escaped(p.code) + "</td>";
        for (double v : {p.de, p.dn, p.dh, p.loo_de, p.loo_dn, p.loo_dh})
            h += "<td class=\"n\">" + fixed(v, 4) + "</td>";
        // Here each component's w is given with its sign, where the text report shows just the
        // largest absolute value.
        for (double v : {p.w1, p.w2, p.w3}) h += "<td class=\"n\">" + fixed(v, 2) + "</td>";
        h += std::string("<td>") + (p.outlier ? t.outlier : "") +
             (p.flagged ? std::string(" ") + t.flagged_mark : "") +
             (p.check ? t.check : "") + "</td></tr>\n";
    }
    // RMS: the horizontal residual under dE, dN; dH under dH; the same for loo.
    h += "<tr><td>" + std::string(t.rms) + "</td><td colspan=\"2\" class=\"n\">" + fixed(f.rms, 4) +
         "</td><td class=\"n\">" + fixed(f.rms_h, 4) + "</td><td colspan=\"2\" class=\"n\">" +
         fixed(f.loo_rms, 4) + "</td><td colspan=\"5\"></td></tr>\n</table>\n";
    h += "<h2>" + std::string(t.correlations) + "</h2>\n<table>\n<tr><th></th>";
    const std::size_t np = f.parameters.size();
    for (const FitParameter& p : f.parameters)
        h += "<th>" + html_escaped(parameter_label(p.name, lang)) + "</th>";
    h += "</tr>\n";
    for (std::size_t i = 0; i < np; ++i) {
        h += "<tr><th>" + html_escaped(parameter_label(f.parameters[i].name, lang)) + "</th>";
        for (std::size_t j = 0; j < np; ++j)
        {
            // The matrix is stored row by row: with four parameters, row 1 and column 2 are at 1 *
            // 4 + 2 = 6. If its size does not match the parameters, NaN is used and each cell
            // shows "-" instead of reading past the end.
            double v = f.correlations.size() == np * np ? f.correlations[i * np + j] : NAN;
            // Half a unit of the third decimal is the limit: -0.0003 would be printed as -0.000.
            // NaN fails the comparison and stays a dash.
            if (std::fabs(v) < 0.0005) v = 0.0;  // no "-0.000"
            h += "<td class=\"n\">" + fixed(v, 3) + "</td>";
        }
        h += "</tr>\n";
    }
    h += "</table>\n<figure>\n";
    // The picture inline, without its XML prologue if any.
    const std::size_t at = svg.find("<svg");
    // An XML prologue is not allowed inside an HTML body, so the text is taken from the svg tag
    // on. If no tag is found, it goes in whole, since substr would throw on npos.
    h += at == std::string::npos ? svg : svg.substr(at);
    h += "</figure>\n</body>\n</html>\n";
    return h;
}

}  // namespace griv
