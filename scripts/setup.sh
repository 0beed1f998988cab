#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail
# usage: setup.sh [build]   (build: only what building the program needs)
if [ "${1:-}" = build ]; then
  need=(cmake g++ make libcli11-dev libeigen3-dev libgdal-dev)
else
need=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libgeographiclib-dev libcli11-dev
      libeigen3-dev libproj-dev libgdal-dev
      tmux proj-bin gdal-bin clang libclang-rt-14-dev pkg-config
      python3-pybind11 pybind11-dev python3-numpy python3-pytest python3-dev
      python3-pandas python3-dask python3-distributed python3-pyproj python3-scipy locales
      qgis qgis-providers python3-qgis python3-gdal libreoffice-calc-nogui)
fi
missing=()
for p in "${need[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# The fits' locale test runs under Italian numbers: the locale, if missing.
if [ "${1:-}" != build ] && ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd localedef -i it_IT -f UTF-8 it_IT.UTF-8 || echo "griv: no it_IT.UTF-8 locale: its test skips" >&2
fi
