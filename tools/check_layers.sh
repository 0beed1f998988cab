#!/bin/sh
# Every folder of src/ is one layer; a file may include headers of its own
# layer and of the layers below it, never of one above. The public headers
# (include/griv/) sit below everything and include nothing of src/.
#
#   tools/check_layers.sh [source root]     exit 1 on an upward include
#
# The layers, bottom to top, are the words of `order` below, the one place
# they are written (src/CMakeLists.txt and the README cite it); the edge
# programs (app, cli, python) share the top rank.
set -u
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

# shellcheck disable=SC2016 # the dollars are awk's
if find src include -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort |
    xargs awk '
BEGIN {
    n = split("griv text threads console format geodesy grid chains fit gridshift crs report input output intake gis app", order, " ")
    for (i = 1; i <= n; ++i) rank[order[i]] = i
    rank["cli"] = rank["app"]
    rank["python"] = rank["app"]
    bad = 0
}
FNR == 1 {
    split(FILENAME, part, "/")
    layer = part[1] == "include" ? "griv" : part[2]
    if (!(layer in rank)) {
        printf "%s: folder \"%s\" has no place among the layers (tools/check_layers.sh)\n", FILENAME, layer
        bad = 1
    }
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    header = $0
    sub(/^[^"]*"/, "", header)
    sub(/".*$/, "", header)
    if (index(header, "/") == 0) {
        printf "%s:%d: \"%s\" is named without its folder\n", FILENAME, FNR, header
        bad = 1
        next
    }
    folder = substr(header, 1, index(header, "/") - 1)
    if (!(folder in rank)) {
        printf "%s:%d: includes from \"%s\", which is no layer\n", FILENAME, FNR, folder
        bad = 1
    } else if ((layer in rank) && rank[folder] > rank[layer]) {
        printf "%s:%d: layer \"%s\" includes from \"%s\", a layer above it\n", FILENAME, FNR, layer, folder
        bad = 1
    }
}
END { exit bad }'
then
    echo "layers: no upward include"
else
    exit 1
fi
