#!/usr/bin/env bash
# What a geoid costs griv convert: the same point list converted with and
# without --geoid, best of three runs each (processor time, user + system),
# and their ratio. The list is N points of RDN2008 / UTM 32 (easting,
# northing, height) over central Italy, converted to RDN2008 latitudes and
# longitudes and to Gauss-Boaga; the model is EGM96 (PROJ's GTX, read
# through PROJ) and a 1' ISG text model of the same area (griv's own
# reader), the heights read ellipsoidal and above the geoid (--height
# orthometric: a few passes through the model a row). The aim: at most 1.3
# times the run without. GRIV_BENCH_TO=SYSTEMS sets the targets.
#
# usage: bench/geoid_bench.sh [BUILD_DIR] [ROWS]   (default build/dev 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/dev}")
rows=${2:-1000000}
exe=$build/griv
[ -x "$exe" ] || { echo "no $exe: build the griv target first"; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$rows" "$work" <<'PY'
import math, random, sys
n, work = int(sys.argv[1]), sys.argv[2]
random.seed(29)
with open(f"{work}/in.csv", "w") as out:
    out.write("code,e,n,h\n")
    for i in range(n):
        out.write("P%d,%.4f,%.4f,%.3f\n" % (i, random.uniform(600000, 800000),
                                           random.uniform(4650000, 4850000), random.uniform(0, 1500)))
# A 1' model over 41.5..44.5 N, 10..14 E, ISG text.
step = 1 / 60
rows, cols = 181, 241
with open(f"{work}/model.isg", "w") as f:
    f.write("begin_of_head ====\nlat min : 41.5\nlat max : 44.5\nlon min : 10.0\nlon max : 14.0\n"
            f"delta lat : {step!r}\ndelta lon : {step!r}\nnrows : {rows}\nncols : {cols}\n"
            "nodata : -9999\nISG format : 2.0\nend_of_head ====\n")
    for r in range(rows):
        lat = 44.5 - r * step
        f.write(" ".join("%.4f" % (45 + 4 * math.sin(1.7 * lat) * math.cos(1.3 * (10 + c * step)))
                         for c in range(cols)) + "\n")
PY

best() {  # the least processor time of three runs of griv convert ARGS
  local t b=
  for _ in 1 2 3; do
    /usr/bin/time -f '%U %S' -o "$work/time" "$exe" convert -q "$@" "$work/in.csv" -o "$work/out.csv" 2>/dev/null ||
      { cat "$work/time"; echo "griv convert $* failed"; exit 1; }
    t=$(awk '{print $1 + $2}' "$work/time")
    if [ -z "$b" ] || awk -v a="$t" -v b="$b" 'BEGIN {exit !(a < b)}'; then b=$t; fi
  done
  echo "$b"
}

args=(--from rdn2008-utm32 --to "${GRIV_BENCH_TO:-rdn2008,gb-west}")
plain=$(best "${args[@]}")
printf '%9d rows without a geoid        %6.2f s\n' "$rows" "$plain"
for model in egm96 "$work/model.isg"; do
  for height in ellipsoidal orthometric; do
    t=$(best "${args[@]}" --geoid "$model" --height "$height")
    printf '%9d rows --geoid %-10s --height %-11s %6.2f s   ratio %.3f\n' "$rows" \
      "$(basename "$model")" "$height" "$t" "$(echo "$t / $plain" | bc -l)"
  done
done
