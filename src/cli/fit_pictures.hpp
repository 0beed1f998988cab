// The residuals of a fit for the eye: GeoJSON for a GIS and an SVG picture.
#pragma once

#include <string>

#include "griv/fit.hpp"

namespace griv::cli {

// One Point feature a control point at its known position (WGS84 longitude,
// latitude, as GeoJSON wants), with code, de, dn, dh, horizontal residual,
// azimuth (degrees clockwise from the fit's north), the leave-one-out
// residuals, the flag, the check point's mark, the w-tests (w1, w2, w3: E,
// N, H; helmert7 X, Y, Z) and the outlier's mark as properties.
std::string residuals_geojson(const FitResult& fit);

// The points in the fit's plane (east right, north up), each residual an
// arrow from the point, scaled up by a stated factor with a scale bar;
// flagged points and arrows in red, the others in blue; a grid of the
// plane's coordinates; the height residuals as green bars at the same scale.
std::string residuals_svg(const FitResult& fit);

}  // namespace griv::cli
