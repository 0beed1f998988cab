// The conversion of one point through the Roma 1940 hub: input system ->
// geographic on its datum -> geocentric -> Roma 1940 -> every other datum ->
// grids and cadastral systems. Pure: no console, no files, no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chains/catalogue.hpp"
#include "chains/point_result.hpp"

namespace griv {

// A Geographic (geodesy/coordinates.hpp) on a datum counts its longitude
// from Monte Mario (datum longitude - MM_OFFSET): the geocentric frames of
// the shifts have their X axis in that meridian.

// Geographic on every datum; `reached` has bit d set for each datum computed.
struct Fan {
    Geographic geog[DATUM_MAX];
    unsigned reached;
};

// The built-in datums.
inline constexpr unsigned ALL_DATUMS = (1u << DATUM_COUNT) - 1;

// The point on the datum of `system`, from its coordinates in the dialogue's
// units: geographic c1 latitude, c2 longitude in the system's count (radians);
// grid c1 Nord, c2 Est with false easting; cadastral c1 X, c2 Y; MGRS c1
// latitude, c2 longitude from Greenwich (radians, decoded).
Geographic FRONT_END(int system, double c1, double c2, double h);

// From the point on datum `in` to the hub and on to every datum in `want`
// (bit mask of DatumKey), each reached from the hub directly.
void FAN_OUT(Fan& f, DatumKey in, const Geographic& g, unsigned want);

// A geographic, grid or cadastral system's numbers from the fan (its datum
// must be reached).
SystemValues PROJECT(int system, const Fan& f);

// PROJECT for every system whose bit is set in `systems` (row i of CATALOGUE()),
// out[i] for system i, the others left alone: the latitude terms of each datum
// computed once and shared, with the same bits as PROJECT alone.
void PROJECT_SYSTEMS(const Fan& f, const SystemSet& systems, SystemValues* out);
// The same, and for each MGRS system among them its reference at `digits`
// per coordinate (MGRS_TRUNCATED: empty outside the domain) in mgrs[i], on
// the latitude terms its datum's grids use.
void PROJECT_SYSTEMS(const Fan& f, const SystemSet& systems, SystemValues* out, std::string* mgrs,
                     int digits);

// The exact profile: the same steps on exact formulas (transverse Mercator
// and Cassini-Soldner within nanometres, geocentric conversions exact, every
// shift back from the hub the solved inverse of its forward set). Units and
// orders as FRONT_END, FAN_OUT and PROJECT.
Geographic front_end_exact(int system, double c1, double c2, double h);
// The point at UTM E (no false easting), N in the zone of central meridian
// lam0 (radians from Greenwich) of `datum`, height 0.
Geographic front_end_utm(DatumKey datum, double lam0, double E, double N);
void fan_out_exact(Fan& f, DatumKey in, const Geographic& g, unsigned want);
// grid_factors false: a grid's convergence and scale (v[2], v[3]) are left 0,
// its easting and northing the same to the last bit.
SystemValues project_exact(int system, const Fan& f, bool grid_factors = true);
// project_exact and mgrs_exact for every system whose bit is set, as
// PROJECT_SYSTEMS does: each datum's latitude terms computed once.
void project_systems_exact(const Fan& f, const SystemSet& systems, SystemValues* out,
                           std::string* mgrs, int digits);
// The MGRS reference of the point on `datum` (reached in the fan), on the
// exact UTM: the square that holds it, a point within MGRS_EDGE_TOLERANCE
// below a square's edge taken into the square above. Empty outside the domain.
std::string mgrs_exact(DatumKey datum, const Geographic& g, int digits);

// letter: menu letter, either case. For geographic, plane and cadastral cases
// COORD1/COORD2/QUOTA are as GCOOR returns them (sexagesimal for geographic).
// For J, COORD1 is the decoded ED50 latitude and COORD2 the longitude from
// Greenwich in radians, QUOTA the height, and ref the reference as typed.
PointResult CONVERT_POINT(char letter, std::string_view CODICE, double COORD1, double COORD2,
                          double QUOTA, std::string_view ref = {});

}  // namespace griv
