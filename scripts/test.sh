#!/usr/bin/env bash
# Builds everything from scratch and runs the whole test suite twice: once
# optimised, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

rm -rf build/test build/sanitize build/tsan build/prefix build/consumer
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DGRIV_BENCH=ON -DGRIV_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

# The installed package: an outside CMake project and pkg-config both build
# against a fresh prefix and convert the README's example point.
cmake --install build/test --prefix build/prefix >/dev/null
cmake -S examples/consumer -B build/consumer -DCMAKE_PREFIX_PATH="$PWD/build/prefix" >/dev/null
cmake --build build/consumer >/dev/null
expected="Long. 11^19'35.620\" Lat. 43^19'05.455\" Q= 370.879"
build/consumer/consumer | grep -qF "$expected" || { echo "consumer: wrong result"; exit 1; }
build/consumer/centimetres | grep -qF "rigid fit: tE 0.100 m, tN 0.050 m" ||
  { echo "consumer of the fit and grid components: wrong result"; exit 1; }
PKG_CONFIG_PATH="$PWD/build/prefix/lib/pkgconfig" \
  g++ examples/consumer/main.cpp $(PKG_CONFIG_PATH="$PWD/build/prefix/lib/pkgconfig" pkg-config --cflags --libs griv) \
  -o build/consumer/consumer_pc
build/consumer/consumer_pc | grep -qF "$expected" || { echo "pkg-config consumer: wrong result"; exit 1; }
echo "installed package: find_package and pkg-config consumers agree"
# The installed Python package: the compiled part, the pure-Python parts and
# the stubs, imported from the prefix alone.
(cd /tmp && PYTHONPATH="$OLDPWD/build/prefix/lib/python3/dist-packages" /usr/bin/python3 -c "
import griv, griv.dask, pathlib
assert pathlib.Path(griv.__file__).with_name('__init__.pyi').exists()
lat, lon, h = griv.convert('A', 'wgs84', 43.3175, -1.1255, 322)
assert abs(lat - 43.318147) < 1e-6 and abs(lon - 11.326589) < 1e-6, (lat, lon)
print('installed Python package: griv', griv.__version__)")

# The QGIS Processing provider, installed in the prefix, run headless through
# qgis_process on files its tests make (here they must run: no skipping).
# The plugin finds the griv package it was installed in without PYTHONPATH.
qgis_plugins="$PWD/build/prefix/lib/python3/dist-packages/griv/qgis"
qgis_home=$(mktemp -d)
mkdir -m 700 "$qgis_home/run"
qgis_process=$(command -v qgis_process.bin || command -v qgis_process)
listed=$(cd /tmp && env -u PYTHONPATH HOME="$qgis_home" XDG_RUNTIME_DIR="$qgis_home/run" \
  QT_QPA_PLATFORM=offscreen QGIS_PLUGINPATH="$qgis_plugins" \
  sh -c "'$qgis_process' plugins enable griv_processing >/dev/null 2>&1; '$qgis_process' list 2>/dev/null")
rm -rf "$qgis_home"
case $listed in
  *griv:convertlayer*) echo "installed QGIS provider: listed by qgis_process" ;;
  *) echo "qgis_process does not list the installed GRIV provider"; exit 1 ;;
esac
GRIV_QGIS_REQUIRED=1 GRIV_QGIS_PLUGINPATH="$qgis_plugins" GRIV_EXE="$PWD/build/test/griv" \
  PYTHONPATH="$PWD/build/prefix/lib/python3/dist-packages" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider qgis/tests

# Threads converting at once, and the two-thread batch, under ThreadSanitizer.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DGRIV_TSAN=ON -DGRIV_PYTHON=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target test_chains griv test_e2e
export TSAN_OPTIONS=halt_on_error=1
build/tsan/test_chains --gtest_filter='Threads.*'
build/tsan/test_e2e --gtest_filter='Pipeline.*:Convert.TwoThreads*'
unset TSAN_OPTIONS

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DGRIV_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# Fuzz targets, a short fixed number of runs each over a copy of its seed corpus.
rm -rf build/fuzz
CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIV_TESTS=OFF \
  -DGRIV_SANITIZE=ON -DGRIV_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs"
for target in build/fuzz/fuzz_*; do
  name=$(basename "$target"); name=${name#fuzz_}
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/"
  # The intake's targets (the table reader, the CXF reader, the whole convert run) at two
  # seeds, the others at one.
  seeds=1
  case $name in row_reader | convert | cxf) seeds="1 2" ;; esac
  for seed in $seeds; do
    # The last line on success; on a finding, the target's reason and the input.
    if ! "$target" -runs=20000 -max_len=4096 -seed="$seed" -close_fd_mask=2 \
        -artifact_prefix="$PWD/build/fuzz/" "$work" >"$work.log" 2>&1; then
      grep -v '^#[0-9]' "$work.log" | tail -n 40
      exit 77
    fi
    tail -n 1 "$work.log"
  done
  rm -rf "$work" "$work.log"
done
echo "all tests passed"
