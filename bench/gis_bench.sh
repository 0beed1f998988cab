#!/usr/bin/env bash
# GIS run of griv convert against GDAL's ogr2ogr on the same files, as a
# ratio of wall times (griv / ogr2ogr: below 1, griv is faster). Not a test.
#
# Made at bench time with Python and ogr2ogr: a GeoPackage of POINTS points
# over Tuscany (WGS84), and one of polygons with POLYGON_VERTICES vertices in
# all. Each is converted to TARGET by griv convert and by
# ogr2ogr -t_srs "$(griv systems --wkt TARGET)".
#
# usage: bench/gis_bench.sh [BUILD_DIR] [POINTS] [POLYGON_VERTICES] [TARGET]
#        (default build/dev 600000 1000000 gb-west)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/dev}")
points=${2:-600000}
vertices=${3:-1000000}
target=${4:-gb-west}
exe=$build/griv
[ -x "$exe" ] || { echo "no $exe: build griv and griv_gis_ogr first"; exit 2; }
command -v ogr2ogr >/dev/null || { echo "needs ogr2ogr (Debian gdal-bin)"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$points" "$vertices" "$work" <<'PY'
import math, random, sys
random.seed(1)
n, v, work = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
with open(work + "/points.csv", "w") as out:
    out.write("n,lon,lat\n")
    for i in range(n):
        out.write("%d,%.7f,%.7f\n" % (i, random.uniform(10, 12), random.uniform(42.5, 44)))
per = 100  # vertices per polygon ring, the closing one included
with open(work + "/polygons.csv", "w") as out:
    out.write("n,WKT\n")
    for i in range(v // per):
        cx, cy, r = random.uniform(10, 12), random.uniform(42.5, 44), 0.001
        ring = [(cx + r * math.cos(2 * math.pi * k / (per - 1)), cy + r * math.sin(2 * math.pi * k / (per - 1)))
                for k in range(per - 1)]
        ring.append(ring[0])
        out.write('%d,"POLYGON ((%s))"\n' % (i, ", ".join("%.8f %.8f" % p for p in ring)))
PY
ogr2ogr -q -f GPKG "$work/points.gpkg" "$work/points.csv" -nln points -a_srs EPSG:4326 \
  -oo X_POSSIBLE_NAMES=lon -oo Y_POSSIBLE_NAMES=lat -oo AUTODETECT_TYPE=YES
ogr2ogr -q -f GPKG "$work/polygons.gpkg" "$work/polygons.csv" -nln polygons -a_srs EPSG:4326 \
  -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -nlt POLYGON
"$exe" systems --wkt "$target" >"$work/target.wkt"

seconds() {  # wall time of a command, in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

printf '%-22s %10s %10s %8s\n' "source" "griv s" "ogr2ogr s" "ratio"
for name in points polygons; do
  rm -f "$work/griv.gpkg" "$work/ogr.gpkg"
  g=$(seconds "$exe" convert --from wgs84 --to "$target" "$work/$name.gpkg" -o "$work/griv.gpkg")
  o=$(seconds ogr2ogr -f GPKG -t_srs "$work/target.wkt" "$work/ogr.gpkg" "$work/$name.gpkg")
  label="$name ($( [ $name = points ] && echo "$points points" || echo "$vertices vertices"))"
  printf '%-22s %10.2f %10.2f %8.2f\n' "$label" "$g" "$o" "$(echo "$g / $o" | bc -l)"
done
