#!/usr/bin/env bash
# Throughput and memory of griv convert on the release executable.
#
# Generates point lists of the given sizes over Italy (WGS84 latitude,
# longitude, height), converts each to every system as CSV and as GeoJSON,
# and to one system as CSV, and reports rows per second and peak resident
# memory (/usr/bin/time -v). Memory must not grow with the number of rows.
# bench/batch_bench.sh gives the batch mode's figure for comparison.
#
# usage: bench/convert_bench.sh [BUILD_DIR] [ROWS...]   (default build/chains 100000 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/chains}")
shift || true
sizes=("${@:-100000 1000000}")
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)"; exit 2; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target griv -j1 >/dev/null
exe=$build/griv

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for n in ${sizes[@]}; do
  python3 - "$n" >"$work/in.csv" <<'PY'
import random, sys
random.seed(1)
out = sys.stdout
out.write("code,lat,lon,h\n")
for i in range(int(sys.argv[1])):
    out.write("P%d,%.7f,%.7f,%.2f\n" % (i, random.uniform(41, 45), random.uniform(9, 14), random.uniform(0, 1500)))
PY
  for run in "csv all" "geojson all" "csv gb-west"; do
    set -- $run
    to=(); [ "$2" = all ] || to=(--to "$2")
    /usr/bin/time -v "$exe" convert --from wgs84 "${to[@]}" --format "$1" "$work/in.csv" -o "$work/out" \
      2>"$work/time.txt" >/dev/null
    secs=$(awk -F': ' '/Elapsed/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$work/time.txt")
    kb=$(awk -F': ' '/Maximum resident/ {print $2}' "$work/time.txt")
    printf '%9d rows  %-7s to %-7s  %8.0f rows/s  peak %6d KB\n' "$n" "$1" "$2" \
      "$(echo "$n / $secs" | bc -l)" "$kb"
  done
done
