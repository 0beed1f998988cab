#!/usr/bin/env bash
# Peak memory of the release executable on huge batch input.
#
# Runs griv in batch on GRIV.INP files of 1,000 and 1,000,000 points
# (make_points.py) and on one holding a single answer line of 1 GB (a point
# code, generated streaming), and reports the peak resident memory of each
# (/usr/bin/time -v). Memory must not grow with the input: each big run may
# use at most 512 KiB more than the 1,000-point run. Needs about 1.1 GB of
# free space under TMPDIR for the big line; every file is deleted afterwards.
#
# usage: bench/memory_bench.sh [BUILD_DIR]   (default build/memory)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/memory}")
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)"; exit 2; }
limit_kib=512

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target griv -j1 >/dev/null
exe=$build/griv

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME: runs griv on $work/NAME/GRIV.INP, prints and returns its peak RSS.
run() {
  local dir=$work/$1
  (cd "$dir" && /usr/bin/time -v "$exe" >stdout.txt 2>time.txt) || {
    echo "griv failed on $1"; tail -5 "$dir/time.txt"; exit 1; }
  grep -q "OKAY - FINE ESECUZIONE" "$dir/stdout.txt" || { echo "$1: no normal end"; exit 1; }
  awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt"
}

declare -A rss
for n in 1000 1000000; do
  mkdir -p "$work/points$n"
  python3 "$root/bench/make_points.py" "$n" 7 >"$work/points$n/GRIV.INP"
  rss[$n]=$(run "points$n")
  rows=$(($(wc -l <"$work/points$n/GRIV.CSV") - 1))
  [ "$rows" -eq "$n" ] || { echo "expected $n CSV rows, got $rows"; exit 1; }
  printf '%8d points: peak RSS %d KiB\n' "$n" "${rss[$n]}"
  rm -f "$work/points$n"/GRIV.*
done

# One point whose code line is 1 GB long: only its first 64 characters count.
mkdir -p "$work/line"
{
  printf 'A\nP'
  head -c $((1 << 30)) /dev/zero | tr '\0' 'x'
  printf '\n423015.5\n123045.25\n250.\nEXIT\n\n'
} >"$work/line/GRIV.INP"
rss[line]=$(run line)
rows=$(($(wc -l <"$work/line/GRIV.CSV") - 1))
[ "$rows" -eq 1 ] || { echo "expected 1 CSV row for the long line, got $rows"; exit 1; }
printf '1 GB answer line: peak RSS %d KiB\n' "${rss[line]}"
rm -f "$work/line"/GRIV.*

status=0
for big in 1000000 line; do
  growth=$((rss[$big] - rss[1000]))
  echo "growth over the 1,000-point run ($big): $growth KiB"
  if [ "$growth" -gt "$limit_kib" ]; then
    echo "FAIL: memory grows with the input ($big)"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "OK: memory does not grow with the input"
exit "$status"
