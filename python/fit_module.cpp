// griv.fit: a correction of the library's conversion fitted to control points
// (griv/fit.hpp), with its parameters, residuals and apply(). Present when the
// library was built with Eigen.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "points.hpp"

#ifdef GRIV_HAVE_FIT
#include "griv/fit.hpp"
#endif

namespace py = pybind11;

#ifdef GRIV_HAVE_FIT
namespace {

// Stands for a height that was not given, both in control points and as the default h of apply and
// correct, so that an absent height is not mistaken for a height of 0.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Control points from {code: (c1, c2[, h])} or [(code, c1, c2[, h]), ...].
std::vector<griv::ControlPoint> control_points(const py::object& points, const char* which) {
    // Keeps the order of the input; for the target's points this order carries through the join in
    // fit to the residuals.
    std::vector<griv::ControlPoint> out;
    // Covers one list only. The same code in both source and target is what the join in fit relies
    // on.
    std::unordered_set<std::string> seen;
    // Shared by the dict and the row forms, so both get the same length check, the same NaN for a
    // missing height and the same refusal of duplicates.
    auto add = [&](const std::string& code, const py::sequence& c) {
        if (c.size() != 2 && c.size() != 3)
            throw py::value_error(std::string(which) + " point " + code +
                                  ": expected (c1, c2) or (c1, c2, h)");
        // The casts throw when an entry is not a number. (10, 20) is stored as 10, 20, NaN and
        // (10, 20, 5) as 10, 20, 5.
        griv::ControlPoint p{code, {c[0].cast<double>(), c[1].cast<double>(),
                                    c.size() == 3 ? c[2].cast<double>() : NaN}};
        // insert reports false when the code is already there. A dict can get here too: its keys
        // are turned into text, so 1 and "1" are different keys in Python but the same code here.
        if (!seen.insert(code).second)
            throw py::value_error(std::string(which) + " points: code " + code + " twice");
        out.push_back(std::move(p));
    };
    // Only a dict is read as code to coordinates; any other iterable is taken as rows that start
    // with their code.
    if (py::isinstance<py::dict>(points)) {
        for (const auto& [k, v] : points.cast<py::dict>())
            add(py::str(k).cast<std::string>(), v.cast<py::sequence>());
    } else {
        for (const py::handle row : points) {
            const py::sequence r = row.cast<py::sequence>();
            // Checks the lower bound alone, a code and two coordinates, so that the slice below
            // has something to hold. A row of five passes here, leaves four values after its code
            // and is refused by add, which can name the point.
            if (r.size() < 3)
                throw py::value_error(std::string(which) + " points: rows are (code, c1, c2[, h])");
            // The slice drops the code: ("P1", 10, 20, 5) goes on as "P1" with (10, 20, 5). The
            // code is made text, so a numeric 12 matches "12" in the other list.
            add(py::str(r[0]).cast<std::string>(), r[py::slice(1, r.size(), 1)]);
        }
    }
    return out;
}

// Shared by report and svg, so both take the same language names and refuse others with the same
// ValueError.
griv::ReportLanguage report_language(const std::string& lang) {
    const auto l = griv::report_language_named(lang);
    if (!l) throw py::value_error("lang must be en or it, not " + lang);
    return *l;
}

// Runs in a fixed order: names are resolved, both lists are read, they are joined by code, and
// only a complete join goes on to griv::fit. A mistake in the input therefore stops the call
// before any adjustment starts.
griv::FitResult fit(const std::string& source, const std::string& target,
                    const py::object& source_points, const py::object& target_points,
                    const std::string& model, const std::string& vertical,
                    const std::optional<double>& tolerance, const std::optional<double>& sigma,
                    const std::optional<double>& vertical_sigma, double alpha,
                    const std::vector<std::string>& exclude) {
    const griv::SystemId from = griv_python::system_of(source), to = griv_python::system_of(target);
    // The lookup gives an empty value for an unknown name; the check that follows is what permits
    // the dereference of m at the end, and likewise for v.
    const auto m = griv::fit_model_named(model);
    if (!m)
        throw py::value_error("model must be rigid, similarity, affine or helmert7, not " + model);
    const auto v = griv::vertical_model_named(vertical);
    if (!v) throw py::value_error("vertical must be none, offset or plane, not " + vertical);
    // The label only goes into messages, so a duplicate code or a malformed point says which of
    // the two lists it is in.
    const auto src = control_points(source_points, "source");
    const auto dst = control_points(target_points, "target");
    // Joined by code, in the target's order.
    std::vector<griv::ControlPoint> joined_src, joined_dst;
    // Collects the codes instead of stopping at the first, so that one error names all the target
    // points that lack a partner.
    std::string missing;
    // Holds pointers into src, so src must not grow, move or go away while the map is in use.
    // control_points has already refused duplicates, so emplace drops no point.
    std::unordered_map<std::string, const griv::ControlPoint*> by_code;
    for (const griv::ControlPoint& c : src) by_code.emplace(c.code, &c);
    std::unordered_set<std::string> in_target;
    // Walks the target so that the joined lists take its order. Both lists grow together, so entry
    // i of joined_src and entry i of joined_dst are the same control point; nothing later compares
    // the codes again here.
    for (const griv::ControlPoint& t : dst) {
        in_target.insert(t.code);
        const auto it = by_code.find(t.code);
        if (it == by_code.end()) {
            missing += (missing.empty() ? "" : ", ") + t.code;
            // Skips both push_backs; adding to one list only would shift all later pairs against
            // each other.
            continue;
        }
        joined_src.push_back(*it->second);
        joined_dst.push_back(t);
    }
    std::string unmatched;
    // The opposite check, source points that no target point asked for. With source A, B, C and
    // target B, C, D, missing becomes "D" and unmatched becomes "A".
    for (const griv::ControlPoint& s : src)
        if (!in_target.count(s.code)) unmatched += (unmatched.empty() ? "" : ", ") + s.code;
    // The target's side is reported first: in the example with A and D only D is named, and A
    // shows up once D is mended.
    if (!missing.empty()) throw py::value_error("target points without a source point: " + missing);
    if (!unmatched.empty())
        throw py::value_error("source points without a target point: " + unmatched);
    griv::FitSettings settings;
    // None arrives as an empty optional and is passed on as 0.0, so an explicit 0.0 from Python
    // means the same as None. This holds for tolerance, sigma and vertical_sigma alike.
    settings.tolerance = tolerance.value_or(0.0);
    settings.sigma = sigma.value_or(0.0);
    settings.vertical_sigma = vertical_sigma.value_or(0.0);
    settings.alpha = alpha;
    // Excluded codes are not taken out of the joined lists; they go along as check points, which
    // is how they still get residuals against a fit made without them.
    settings.check = exclude;
    return griv::fit(from, to, joined_src, joined_dst, *m, *v, settings);
}

}  // namespace
#endif

void bind_fit(py::module_& m) {
#ifndef GRIV_HAVE_FIT
    (void)m;
#else
    // Fields are exposed read-only throughout these classes, so Python code cannot make a result
    // disagree with the fit it came from.
    py::class_<griv::FitParameter>(m, "FitParameter", "A fitted parameter: value and sd in unit.")
        .def_readonly("name", &griv::FitParameter::name)
        .def_readonly("value", &griv::FitParameter::value)
        .def_readonly("sd", &griv::FitParameter::sd)
        .def_readonly("unit", &griv::FitParameter::unit)
        .def("__repr__", [](const griv::FitParameter& p) {
            // Python's repr of a float gives the shortest text that reads back to the same value,
            // where std::to_string would cut at six decimals: 0.00000025 prints as 2.5e-07 and not
            // as 0.000000.
            return "FitParameter(" + p.name + "=" + py::repr(py::float_(p.value)).cast<std::string>() +
                   " +- " + py::repr(py::float_(p.sd)).cast<std::string>() + " " + p.unit + ")";
        });
    py::class_<griv::PointResidual>(
        m, "Residual",
        "A control point's residuals, known minus fitted, in metres; loo_*: known minus the "
        "fit made without the point; dh, loo_dh NaN without a vertical model.")
        .def_readonly("code", &griv::PointResidual::code)
        .def_readonly("de", &griv::PointResidual::de)
        .def_readonly("dn", &griv::PointResidual::dn)
        .def_readonly("dh", &griv::PointResidual::dh)
        .def_readonly("loo_de", &griv::PointResidual::loo_de)
        .def_readonly("loo_dn", &griv::PointResidual::loo_dn)
        .def_readonly("loo_dh", &griv::PointResidual::loo_dh)
        .def_readonly("flagged", &griv::PointResidual::flagged)
        .def_readonly("check", &griv::PointResidual::check,
                      "Left out of the fit (exclude=): its residuals are against the fit.")
        .def_property_readonly(
            "w", [](const griv::PointResidual& r) { return py::make_tuple(r.w1, r.w2, r.w3); },
            "Baarda's w of the point's E, N, H (helmert7: X, Y, Z); NaN where not made.")
        .def_readonly("outlier", &griv::PointResidual::outlier,
                      "Its w is its adjustment's largest and beyond w_critical.")
        .def("__repr__", [](const griv::PointResidual& r) {
            // Both branches of the last part close the bracket, so a flagged point reads
            // Residual(P1, de=0.012, dn=-0.003, flagged). The leave-one-out values and dh are left
            // to their properties.
            return "Residual(" + r.code + ", de=" + py::repr(py::float_(r.de)).cast<std::string>() +
                   ", dn=" + py::repr(py::float_(r.dn)).cast<std::string>() +
                   (r.flagged ? ", flagged)" : ")");
        });
    py::class_<griv::FitResult>(m, "Fit", "A correction fitted by griv.fit.")
        .def_property_readonly("source",
                               [](const griv::FitResult& f) { return std::string(griv::info(f.correction.from).key); })
        .def_property_readonly("target",
                               [](const griv::FitResult& f) { return std::string(griv::info(f.correction.to).key); })
        .def_property_readonly("model",
                               [](const griv::FitResult& f) { return std::string(griv::model_name(f.correction.model)); })
        .def_property_readonly("vertical",
                               [](const griv::FitResult& f) { return std::string(griv::model_name(f.correction.vertical)); })
        .def_property_readonly(
            "parameters",
            [](const griv::FitResult& f) {
                // Built anew at each read from copies of the parameters, so changing the dict
                // leaves the fit as it was. Python dicts keep insertion order, so the keys come in
                // the order of f.parameters, which is also the order of the rows and columns of
                // correlations.
                py::dict d;
                for (const griv::FitParameter& p : f.parameters) d[py::str(p.name)] = py::cast(p);
                return d;
            },
            "name -> FitParameter, horizontal (or helmert7) first, then vertical.")
        .def_readonly("sigma0", &griv::FitResult::sigma0)
        .def_readonly("redundancy", &griv::FitResult::redundancy)
        .def_readonly("vertical_sigma0", &griv::FitResult::vertical_sigma0)
        .def_readonly("vertical_redundancy", &griv::FitResult::vertical_redundancy)
        .def_readonly("tolerance", &griv::FitResult::tolerance)
        .def_readonly("residuals", &griv::FitResult::points, "One Residual per control point, in the target's order.")
        .def_property_readonly(
            "global_test",
            [](const griv::FitResult& f) {
                // A plain dict, made at each read, so Python needs no class of its own for a
                // test's outcome.
                return py::dict(py::arg("apriori") = f.global.apriori,
                                py::arg("apriori_given") = f.global.apriori_given,
                                py::arg("statistic") = f.global.statistic,
                                py::arg("critical") = f.global.critical,
                                py::arg("made") = f.global.made, py::arg("passed") = f.global.passed);
            },
            "The horizontal (helmert7: 3D) adjustment's global test at 95 %.")
        .def_property_readonly(
            "vertical_global_test",
            [](const griv::FitResult& f) {
                // Uses the same keys as global_test, so code that reads one can read the other; a
                // key added to one belongs in both.
                const griv::GlobalTest& t = f.vertical_global;
                return py::dict(py::arg("apriori") = t.apriori,
                                py::arg("apriori_given") = t.apriori_given,
                                py::arg("statistic") = t.statistic, py::arg("critical") = t.critical,
                                py::arg("made") = t.made, py::arg("passed") = t.passed);
            })
        .def_readonly("alpha", &griv::FitResult::alpha)
        .def_readonly("w_critical", &griv::FitResult::w_critical)
        .def_readonly("iterations", &griv::FitResult::iterations)
        .def_property_readonly(
            "correlations",
            [](const griv::FitResult& f) {
                // The matrix is stored flat, row after row, with one row and one column per
                // parameter. Of 4 parameters, row 2 and column 1, counted from 0, are at 2 * 4 + 1
                // = 9.
                const std::size_t n = f.parameters.size();
                py::list rows;
                for (std::size_t i = 0; i < n; ++i) {
                    py::list row;
                    for (std::size_t j = 0; j < n; ++j) row.append(f.correlations[i * n + j]);
                    // Each row is a new Python list, so the caller gets a list of lists that
                    // shares no storage with the fit.
                    rows.append(row);
                }
                return rows;
            },
            "Correlations of the parameters, in the order of parameters.")
        .def_readonly("rms", &griv::FitResult::rms)
        .def_readonly("max", &griv::FitResult::max)
        .def_readonly("loo_rms", &griv::FitResult::loo_rms)
        .def_readonly("loo_max", &griv::FitResult::loo_max)
        .def_readonly("rms_h", &griv::FitResult::rms_h)
        .def_readonly("max_h", &griv::FitResult::max_h)
        .def_property_readonly("proj_pipeline",
                               [](const griv::FitResult& f) { return f.correction.proj_pipeline(); })
        .def("to_json", [](const griv::FitResult& f) { return griv::to_json(f); },
             "The fit as griv fit -o writes it (for griv convert --fit).")
        .def(
            "report",
            [](const griv::FitResult& f, const std::string& lang, const std::string& format) {
                // The language is resolved before the format is looked at, so a call with both
                // wrong is told about lang first.
                const griv::ReportLanguage l = report_language(lang);
                // The comparison is exact and case-sensitive: "HTML" matches neither branch and
                // ends in the ValueError.
                if (format == "text") return griv::fit_report_text(f, l);
                if (format == "html") return griv::fit_report_html(f, l);
                throw py::value_error("format must be text or html, not " + format);
            },
            py::arg("lang") = "en", py::arg("format") = "text",
            "The fit's report as griv fit prints it (format=\"text\") or writes it with --report "
            "(\"html\": a whole page with the picture inline); lang \"en\" or \"it\".")
        .def(
            "svg",
            [](const griv::FitResult& f, const std::string& lang) {
                return griv::fit_residuals_svg(f, report_language(lang));
            },
            py::arg("lang") = "en", "The residuals' picture as griv fit --plot writes it.")
        .def("residuals_geojson", [](const griv::FitResult& f) { return griv::fit_residuals_geojson(f); },
             "The residuals as GeoJSON points, as griv fit --residuals writes them.")
        .def(
            "apply",
            [](const griv::FitResult& f, const py::object& c1, const py::object& c2,
               const py::object& h) {
                // h may stay a scalar, its default NaN included, while c1 and c2 are arrays;
                // broadcasting gives each point its own triple.
                const griv_python::Points p = griv_python::broadcast_points(c1, c2, h);
                griv_python::Outputs out(p.shape);
                for (std::size_t i = 0; i < p.size(); ++i) {
                    try {
                        // The order matters: the library's conversion takes the point to the
                        // target system first, and the correction then acts on that result, since
                        // it was fitted to what the conversion leaves over. Applying it to source
                        // coordinates would mix systems.
                        out.set(i, f.correction.apply(
                                       griv::convert(f.correction.from, p[i], f.correction.to)));
                    } catch (const griv::Error& e) {
                        // There is no errors argument here, so the first point that cannot be
                        // converted ends the call, with its index given to raise_at.
                        griv_python::raise_at(e, p.scalar, i);
                    }
                }
                return out.result(p.scalar);
            },
            py::arg("c1"), py::arg("c2"), py::arg("h") = NaN,
            R"(Points of the source system converted to the target and corrected, as
griv convert --fit writes them; each system's own order and units.)")
        .def(
            "correct",
            [](const griv::FitResult& f, const py::object& c1, const py::object& c2,
               const py::object& h) {
                // The points must already be in the target system, as the library's conversion
                // gives them. Passing the output of apply here would correct the points a second
                // time.
                const griv_python::Points p = griv_python::broadcast_points(c1, c2, h);
                griv_python::Outputs out(p.shape);
                // The conversion is the step that apply guards with a try; it is absent here, so
                // an exception from the correction itself would pass on without a point index.
                for (std::size_t i = 0; i < p.size(); ++i) out.set(i, f.correction.apply(p[i]));
                return out.result(p.scalar);
            },
            py::arg("c1"), py::arg("c2"), py::arg("h") = NaN,
            "The correction alone, on the library's uncorrected target coordinates.");
    // A fit file read back (griv convert --fit's correction), for front ends
    // that apply a fit made earlier: the same reader as the command line.
    py::class_<griv::Correction>(m, "Correction",
                                 "A correction read from a fit file (griv fit -o, Fit.to_json()).")
        .def_static(
            "from_json",
            [](const std::string& text) {
                try {
                    // Returned by value, so the Python object owns its correction and depends on
                    // neither the text nor the Fit that wrote it.
                    return griv::correction_from_json(text);
                } catch (const griv::Error& e) {
                    // raise_error has to leave by an exception: the lambda has no return after
                    // this call, and running off its end would be undefined behaviour.
                    griv_python::raise_error(e);
                }
            },
            py::arg("text"),
            "The correction of a fit file's text; ValueError naming what is missing or malformed.")
        .def_property_readonly("source",
                               [](const griv::Correction& c) { return std::string(griv::info(c.from).key); })
        .def_property_readonly("target",
                               [](const griv::Correction& c) { return std::string(griv::info(c.to).key); })
        .def_property_readonly("model",
                               [](const griv::Correction& c) { return std::string(griv::model_name(c.model)); })
        .def_property_readonly("vertical",
                               [](const griv::Correction& c) { return std::string(griv::model_name(c.vertical)); })
        .def_property_readonly("proj_pipeline", &griv::Correction::proj_pipeline)
        .def(
            "correct",
            [](const griv::Correction& c, const py::object& c1, const py::object& c2,
               const py::object& h) {
                // Same steps as Fit.correct, but on a correction that stands alone. No conversion
                // is made, so the caller converts from source to target first and passes that
                // result in.
                const griv_python::Points p = griv_python::broadcast_points(c1, c2, h);
                griv_python::Outputs out(p.shape);
                for (std::size_t i = 0; i < p.size(); ++i) out.set(i, c.apply(p[i]));
                return out.result(p.scalar);
            },
            py::arg("c1"), py::arg("c2"), py::arg("h") = NaN,
            "The correction on the library's uncorrected target coordinates (the target's own "
            "order and units), as griv convert --fit applies it.");
    // pybind11 turns default values into Python objects when this line runs, so the vector default
    // of exclude needs the converters of pybind11/stl.h. The same header lets None reach fit as an
    // empty optional for tolerance, sigma and vertical_sigma.
    m.def("fit", &fit, py::arg("source"), py::arg("target"), py::arg("source_points"),
          py::arg("target_points"), py::arg("model") = "similarity", py::arg("vertical") = "none",
          py::arg("tolerance") = py::none(), py::arg("sigma") = py::none(),
          py::arg("vertical_sigma") = py::none(), py::arg("alpha") = 0.001,
          py::arg("exclude") = std::vector<std::string>{},
          R"(Fits a correction of griv's conversion from system `source` to system `target`
on control points known in both: source_points and target_points map codes to
(c1, c2) or (c1, c2, h) in each system's order and units (a dict, or rows of
(code, c1, c2[, h])), joined by code. model: rigid, similarity, affine or
helmert7; vertical: none, offset or plane; tolerance (m): the leave-one-out
limit that flags a point (None: 3 sigma0); sigma, vertical_sigma (m): the a
priori sd of a horizontal coordinate and of a height for the global test and
the w-tests (None: the data's sigma0); alpha: the w-tests' significance;
exclude: codes left out of the fit, kept as check points. Returns a Fit with
parameters, residuals, sigma0, global_test, w-tests, apply() and to_json(). ValueError for unmatched or
duplicate codes, too few points, or points on one line or coincident.)");
#endif
}
