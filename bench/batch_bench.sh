#!/usr/bin/env bash
# Batch throughput and memory of the release executable.
#
# Generates GRIV.INP files of 10,000 and 100,000 points over Italy (several
# input letters, see make_points.py), runs griv on each in a scratch
# directory with all four output files written, and reports points per second
# and peak resident memory (/usr/bin/time -v). Memory must not grow with the
# number of points: the 100k run may use at most 1 MiB more than the 10k run.
#
# usage: bench/batch_bench.sh [BUILD_DIR]   (default build/chains)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/chains}")
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)"; exit 2; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target griv -j1 >/dev/null
exe=$build/griv

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A rss
for n in 10000 100000; do
  dir=$work/run$n
  mkdir -p "$dir"
  python3 "$root/bench/make_points.py" "$n" 7 >"$dir/GRIV.INP"
  (cd "$dir" && /usr/bin/time -v "$exe" >stdout.txt 2>time.txt) || {
    echo "griv failed on $n points"; tail -5 "$dir/time.txt"; exit 1; }
  rows=$(($(wc -l <"$dir/GRIV.CSV") - 1))
  [ "$rows" -eq "$n" ] || { echo "expected $n CSV rows, got $rows"; exit 1; }
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$dir/time.txt")
  secs=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }')
  user=$(awk -F': ' '/User time/ {print $2}' "$dir/time.txt")
  sys=$(awk -F': ' '/System time/ {print $2}' "$dir/time.txt")
  rss[$n]=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
  bytes=$(cat "$dir"/GRIV.{TXT,CSV,DXF,LOG} | wc -c)
  awk -v n="$n" -v s="$secs" -v u="$user" -v y="$sys" -v r="${rss[$n]}" -v b="$bytes" 'BEGIN {
    printf "%7d points: %.2f s wall (user %.2f s, sys %.2f s), %.0f points/s, peak RSS %d KiB, %.1f MB written\n",
           n, s, u, y, (s > 0 ? n / s : 0), r, b / 1e6 }'
done

growth=$((rss[100000] - rss[10000]))
echo "peak RSS growth from 10k to 100k points: $growth KiB"
if [ "$growth" -gt 1024 ]; then
  echo "FAIL: memory grows with the number of points"
  exit 1
fi
echo "OK: memory does not grow with the number of points"
