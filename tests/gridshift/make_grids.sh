#!/bin/sh
# The NTv2 grids of the grid tests, made once per build with GDAL's tools:
#
#   tests/gridshift/make_grids.sh DIR
#
# constant.gsb  1" north, 2" west over 11..13 E, 41..43 N; MM1940 -> ETRF2000
# stated.gsb    the same, its header stating both ellipsoids (Hayford, GRS80)
# local.gsb     the same, its header naming LOCAL -> NEW
# ed.gsb        the same, ED50 -> ETRS89
# one.gsb       shifts varying from node to node over 10.75..13.25 E,
#               40.75..42.75 N; R40 -> F00
# two.gsb       the same with a finer sub-grid about 12 E, 42 N (5" north,
#               6" west); E50 -> IGM95
# synth.gsb     as two.gsb; MM1940 -> ETRF2000
# grid.tif      a GeoTIFF of four bands: no NTv2
# Without GDAL's tools only DIR/stamp is made, and the tests skip.
set -eu
dir=$1
mkdir -p "$dir"
rm -f "$dir"/*.gsb "$dir"/*.tif "$dir"/*.asc "$dir"/*.vrt "$dir"/stamp
if ! command -v gdal_translate >/dev/null 2>&1 || ! command -v gdal_create >/dev/null 2>&1; then
    echo "griv: the grid tests need gdal-bin (gdal_create, gdal_translate)" >&2
    touch "$dir/stamp"
    exit 0
fi
export GDAL_PAM_ENABLED=NO  # no .aux.xml files beside the grids
cd "$dir"

gdal_create -q -of GTiff -outsize 5 5 -bands 4 -ot Float32 -a_srs EPSG:4326 \
    -a_ullr 10.75 43.25 13.25 40.75 -burn 1.0 -burn 2.0 -burn 0.01 -burn 0.02 constant.tif
ntv2() {  # SOURCE OUTPUT SYSTEM_F SYSTEM_T [more options]
    src=$1 out=$2 f=$3 t=$4
    shift 4
    gdal_translate -q -of NTv2 -mo "SYSTEM_F=$f" -mo "SYSTEM_T=$t" "$@" "$src" "$out"
}
ntv2 constant.tif constant.gsb MM1940 ETRF2000 -mo MAJOR_F=6378388.0 -mo MINOR_F=6356911.946
ntv2 constant.tif stated.gsb MM1940 ETRF2000 -mo MAJOR_F=6378388.0 -mo MINOR_F=6356911.946 \
    -mo MAJOR_T=6378137.0 -mo MINOR_T=6356752.314
ntv2 constant.tif local.gsb LOCAL NEW
ntv2 constant.tif ed.gsb ED50 ETRS89
cp constant.tif grid.tif

# Varying shifts (seconds of arc) at the cell centres of an ESRI ASCII grid.
ascii() {  # FILE EXPRESSION-OF-x-AND-y
    awk -v expr="$2" 'BEGIN {
        cols = 6; rows = 5; west = 10.5; south = 40.5; cell = 0.5
        printf "ncols %d\nnrows %d\nxllcorner %s\nyllcorner %s\ncellsize %s\n", cols, rows, west, south, cell
        for (r = 0; r < rows; ++r) {
            y = south + cell * (rows - r - 0.5)
            line = ""
            for (c = 0; c < cols; ++c) {
                x = west + cell * (c + 0.5)
                if (expr == "lat") v = 1.0 + 0.3 * x - 0.2 * y + 0.1 * sin(3 * x * y)
                else if (expr == "lon") v = 2.0 - 0.1 * x + 0.25 * y + 0.1 * cos(2 * x + y)
                else v = expr
                line = line sprintf("%.10f ", v)
            }
            print line
        }
    }' > "$1"
}
ascii lat.asc lat
ascii lon.asc lon
ascii lat_sd.asc 0.01
ascii lon_sd.asc 0.02
gdalbuildvrt -q -separate -a_srs EPSG:4326 varying.vrt lat.asc lon.asc lat_sd.asc lon_sd.asc
gdal_create -q -of GTiff -outsize 5 5 -bands 4 -ot Float32 -a_srs EPSG:4326 \
    -a_ullr 11.875 42.125 12.125 41.875 -burn 5.0 -burn 6.0 -burn 0 -burn 0 inner.tif
ntv2 varying.vrt one.gsb R40 F00 -mo SUB_NAME=OUTER
for pair in "two.gsb E50 IGM95" "synth.gsb MM1940 ETRF2000"; do
    # shellcheck disable=SC2086 # the pair splits into its three words
    set -- $pair
    ntv2 varying.vrt "$1" "$2" "$3" -mo SUB_NAME=OUTER
    gdal_translate -q -of NTv2 -co APPEND_SUBDATASET=YES -mo SUB_NAME=INNER -mo PARENT=OUTER \
        inner.tif "$1"
done
rm -f ./*.asc varying.vrt inner.tif constant.tif
touch stamp
