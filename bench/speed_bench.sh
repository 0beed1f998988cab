#!/usr/bin/env bash
# Batch speed of griv side by side with an in-process PROJ peer.
#
# Builds the release executable and the peer (bench/peer/proj_peer.cpp, PROJ's
# C API, Debian libproj-dev), generates N WGS84 points over Italy
# (make_wgs84_points.py: a GRIV.INP for menu letter G and the same points as
# "code,lat,lon,h" decimal degrees), then runs griv in batch (all four files
# written) and the peer R times each, alternately, and prints the median wall
# time and points per second of each and the ratio griv/peer (above 1: griv
# converts more points a second). Whole processes are timed, start-up included.
#
# The bulk command (griv convert --from wgs84 --format csv, then geojson,
# POINTS.csv -o OUT, then geojson to standard output redirected to a file)
# is timed in the
# same rounds on the same points when the executable offers it; otherwise it is
# skipped with a note. When it offers --profile, the same rounds also time it
# to every system and to gb-west alone in the exact and the classic profile
# (CSV, -o) and print exact's speed as a share of classic's.
#
# --memory adds a griv batch run of M points (default 1,000,000) under
# /usr/bin/time -v and prints its peak resident memory.
#
# usage: bench/speed_bench.sh [--points N] [--runs R] [--memory [M]] [BUILD_DIR]
#        (defaults: N 100000, R 5, BUILD_DIR build/speed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

points=100000
runs=5
memory=0
memory_points=1000000
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --points) points=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --memory)
      memory=1; shift
      if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then memory_points=$1; shift; fi ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
build=$(realpath -m "${build:-$root/build/speed}")

# --- build -----------------------------------------------------------------
[ -f /usr/include/proj.h ] || { echo "needs PROJ's headers (Debian package libproj-dev)"; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGRIV_TESTS=OFF >/dev/null
cmake --build "$build" --target griv -j2 >/dev/null
exe=$build/griv
peer=$build/proj_peer
# The peer is not part of the project's build: a plain optimised compile.
g++ -O2 -std=c++20 -Wall -Wextra -Wpedantic "$root/bench/peer/proj_peer.cpp" -lproj -o "$peer"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- points ----------------------------------------------------------------
mkdir -p "$work/in"
python3 "$root/bench/make_wgs84_points.py" "$points" 12 "$work/in"
echo "points: $points WGS84 (menu letter G), $runs alternate runs each"

# now: wall clock in seconds with microseconds
now() { echo "${EPOCHREALTIME/,/.}"; }

# run_griv: one batch run in a fresh directory; prints the elapsed seconds.
run_griv() {
  local dir=$work/griv
  rm -rf "$dir" && mkdir -p "$dir" && cp "$work/in/GRIV.INP" "$dir/"
  local t0 t1
  t0=$(now)
  (cd "$dir" && "$exe" >stdout.txt 2>stderr.txt) || { echo "griv failed" >&2; tail -5 "$dir/stderr.txt" >&2; exit 1; }
  t1=$(now)
  grep -q "OKAY - FINE ESECUZIONE" "$dir/stdout.txt" || { echo "griv: no normal end" >&2; exit 1; }
  local rows=$(($(wc -l <"$dir/GRIV.CSV") - 1))
  [ "$rows" -eq "$points" ] || { echo "griv: expected $points CSV rows, got $rows" >&2; exit 1; }
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

# run_peer: one run of the peer; prints the elapsed seconds.
run_peer() {
  local out=$work/peer.csv
  rm -f "$out"
  local t0 t1
  t0=$(now)
  "$peer" "$work/in/points.csv" "$out" 2>"$work/peer.err" || { echo "peer failed" >&2; cat "$work/peer.err" >&2; exit 1; }
  t1=$(now)
  local rows=$(($(wc -l <"$out") - 1))
  [ "$rows" -eq "$points" ] || { echo "peer: expected $points rows, got $rows" >&2; exit 1; }
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

# --- bulk command: timed when the executable offers 'convert' ---------------
# It reads the same points as the peer (CSV rows code,lat,lon,h, WGS84 decimal
# degrees) and writes to OUT. Adjust the command line here if its options
# change; everything else (alternation, medians, ratio) is shared.
# An executable without the subcommand ignores its arguments and starts the
# dialogue: the probe runs in an empty directory with no input, under a time
# limit, and counts only an exit status of 0 with a help page naming --from.
have_convert=0
mkdir -p "$work/probe"
if (cd "$work/probe" && timeout 10 "$exe" convert --help </dev/null >help.txt 2>&1) &&
   grep -q -- "--from" "$work/probe/help.txt"; then
  have_convert=1
fi
# run_convert FORMAT [stdout]: with -o OUT (a temporary file synced to the
# disk, then renamed over OUT), or with "stdout" to standard output
# redirected to the file, which goes to the disk afterwards, as the batch's
# four files do.
run_convert() {
  local out=$work/convert
  rm -rf "$out"
  local t0 t1
  t0=$(now)
  if [ "${2:-}" = stdout ]; then
    "$exe" convert --from wgs84 --format "$1" "$work/in/points.csv" </dev/null >"$out" 2>"$work/convert.out"
  else
    "$exe" convert --from wgs84 --format "$1" "$work/in/points.csv" -o "$out" </dev/null >"$work/convert.out" 2>&1
  fi || { echo "griv convert failed" >&2; tail -5 "$work/convert.out" >&2; exit 1; }
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

have_profile=0
if [ "$have_convert" -eq 1 ] && grep -q -- "--profile" "$work/probe/help.txt"; then
  have_profile=1
fi
# run_profile PROFILE [TARGETS]: CSV with -o, to every system or to TARGETS.
run_profile() {
  local out=$work/profile
  rm -rf "$out"
  local t0 t1 to=()
  [ -n "${2:-}" ] && to=(--to "$2")
  t0=$(now)
  "$exe" convert --from wgs84 --profile "$1" "${to[@]}" "$work/in/points.csv" -o "$out" </dev/null >"$work/profile.out" 2>&1 ||
    { echo "griv convert --profile $1 failed" >&2; tail -5 "$work/profile.out" >&2; exit 1; }
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

# --- alternate runs ----------------------------------------------------------
exact_all_t=()
classic_all_t=()
exact_one_t=()
classic_one_t=()
griv_t=()
peer_t=()
conv_t=()
json_t=()
json_out_t=()
for ((i = 1; i <= runs; i++)); do
  g=$(run_griv)
  p=$(run_peer)
  line=$(printf "run %d: griv batch %.3f s, peer %.3f s" "$i" "$g" "$p")
  griv_t+=("$g")
  peer_t+=("$p")
  if [ "$have_convert" -eq 1 ]; then
    c=$(run_convert csv)
    j=$(run_convert geojson)
    js=$(run_convert geojson stdout)
    conv_t+=("$c")
    json_t+=("$j")
    json_out_t+=("$js")
    line+=$(printf ", griv convert -o CSV %.3f s, GeoJSON %.3f s, GeoJSON > file %.3f s" "$c" "$j" "$js")
  fi
  if [ "$have_profile" -eq 1 ]; then
    ea=$(run_profile exact)
    ca=$(run_profile classic)
    eo=$(run_profile exact gb-west)
    co=$(run_profile classic gb-west)
    exact_all_t+=("$ea")
    classic_all_t+=("$ca")
    exact_one_t+=("$eo")
    classic_one_t+=("$co")
    line+=$(printf ", every system exact %.3f s classic %.3f s, gb-west exact %.3f s classic %.3f s" "$ea" "$ca" "$eo" "$co")
  fi
  echo "$line"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
gm=$(median "${griv_t[@]}")
pm=$(median "${peer_t[@]}")
# The ratio round by round (peer time / griv time of the same round), so that
# the machine's drift over the rounds cancels; its median.
pair_ratios=()
for ((i = 0; i < runs; i++)); do
  pair_ratios+=("$(awk -v p="${peer_t[i]}" -v g="${griv_t[i]}" 'BEGIN { printf "%.4f", p / g }')")
done
rm_=$(median "${pair_ratios[@]}")
griv_bytes=$(cat "$work"/griv/GRIV.{TXT,CSV,DXF,LOG} | wc -c)
peer_bytes=$(wc -c <"$work/peer.csv")
echo
awk -v n="$points" -v g="$gm" -v p="$pm" -v r="$rm_" -v gb="$griv_bytes" -v pb="$peer_bytes" 'BEGIN {
  printf "griv batch (median): %.3f s, %.0f points/s, %.1f MB written (four files)\n", g, n / g, gb / 1e6
  printf "PROJ peer  (median): %.3f s, %.0f points/s, %.1f MB written (one CSV)\n", p, n / p, pb / 1e6
  printf "ratio griv/peer (points/s): %.2f of the medians, %.2f median of the ratios round by round\n", p / g, r }'
grep "setup" "$work/peer.err" | sed 's/^/last /'
if [ "$have_convert" -eq 1 ]; then
  cm=$(median "${conv_t[@]}")
  jm=$(median "${json_t[@]}")
  jsm=$(median "${json_out_t[@]}")
  awk -v n="$points" -v c="$cm" -v j="$jm" -v js="$jsm" -v p="$pm" -v g="$gm" 'BEGIN {
    printf "griv convert -o, CSV (median): %.3f s, %.0f points/s, %.2f times the batch per point\n", c, n / c, g / c
    printf "griv convert -o, GeoJSON (median): %.3f s, %.0f points/s, %.2f times the batch per point\n", j, n / j, g / j
    printf "griv convert > file, GeoJSON (median): %.3f s, %.0f points/s, %.2f times the batch per point\n", js, n / js, g / js }'
else
  echo "bulk command: skipped (\`griv convert --help\` gives no help page: not offered by this build)"
fi

if [ "$have_profile" -eq 1 ]; then
  # Round by round, classic time / exact time: exact's speed as a share of classic's.
  share() {
    local -n e=$1 c=$2
    local r=()
    for ((i = 0; i < runs; i++)); do
      r+=("$(awk -v e="${e[i]}" -v c="${c[i]}" 'BEGIN { printf "%.4f", c / e }')")
    done
    median "${r[@]}"
  }
  eam=$(median "${exact_all_t[@]}"); cam=$(median "${classic_all_t[@]}")
  eom=$(median "${exact_one_t[@]}"); com=$(median "${classic_one_t[@]}")
  sa=$(share exact_all_t classic_all_t); so=$(share exact_one_t classic_one_t)
  awk -v n="$points" -v ea="$eam" -v ca="$cam" -v eo="$eom" -v co="$com" -v sa="$sa" -v so="$so" 'BEGIN {
    printf "griv convert to every system (median): exact %.3f s (%.0f points/s), classic %.3f s (%.0f points/s): exact %.2f times classic per point (median of round ratios)\n", ea, n / ea, ca, n / ca, sa
    printf "griv convert to gb-west (median): exact %.3f s (%.0f points/s), classic %.3f s (%.0f points/s): exact %.2f times classic per point (median of round ratios)\n", eo, n / eo, co, n / co, so }'
fi

# --- peak memory -------------------------------------------------------------
if [ "$memory" -eq 1 ]; then
  [ -x /usr/bin/time ] || { echo "--memory needs /usr/bin/time (Debian package time)"; exit 2; }
  dir=$work/memory
  mkdir -p "$dir"
  python3 "$root/bench/make_wgs84_points.py" "$memory_points" 13 "$dir"
  rm -f "$dir/points.csv"
  (cd "$dir" && /usr/bin/time -v "$exe" >stdout.txt 2>time.txt) || {
    echo "griv failed on $memory_points points"; tail -5 "$dir/time.txt"; exit 1; }
  grep -q "OKAY - FINE ESECUZIONE" "$dir/stdout.txt" || { echo "griv: no normal end"; exit 1; }
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$dir/time.txt")
  secs=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }')
  bytes=$(cat "$dir"/GRIV.{TXT,CSV,DXF,LOG} | wc -c)
  awk -v n="$memory_points" -v r="$rss" -v s="$secs" -v b="$bytes" 'BEGIN {
    printf "griv batch, %d points: peak RSS %d KiB (%.1f MB), %.2f s wall, %.0f points/s, %.0f MB written\n",
           n, r, r * 1024 / 1e6, s, (s > 0 ? n / s : 0), b / 1e6 }'
fi
