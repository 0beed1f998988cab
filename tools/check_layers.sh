#!/bin/sh
# Every folder of src/ is one layer; a file may include headers of its own
# layer and of the layers below it, never of one above. The public headers
# (include/griv/) sit below everything and include nothing of src/.
#
#   tools/check_layers.sh [source root]     exit 1 on an upward include
#
# Layers, bottom to top (the edge programs share the top rank):
#   griv (public headers)  console  geodesy  grid  chains  report  input  app cli python
set -u
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

rank() {
    case "$1" in
    griv) echo 0 ;;
    console) echo 1 ;;
    geodesy) echo 2 ;;
    grid) echo 3 ;;
    chains) echo 4 ;;
    report) echo 5 ;;
    input) echo 6 ;;
    app | cli | python) echo 7 ;;
    *) echo "" ;;
    esac
}

status=0
for file in $(find src include -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort); do
    case "$file" in
    include/*) layer=griv ;;
    *) layer=$(echo "$file" | cut -d/ -f2) ;;
    esac
    own=$(rank "$layer")
    if [ -z "$own" ]; then
        echo "$file: folder '$layer' has no place among the layers (tools/check_layers.sh)"
        status=1
        continue
    fi
    # '#include "folder/header"' lines: line number and folder.
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
        sed -n 's/^\([0-9]*\):[^"]*"\([^"/]*\)\/[^"]*".*/\1 \2/p' |
        {
        bad=0
        while read -r line folder; do
            used=$(rank "$folder")
            if [ -z "$used" ]; then
                echo "$file:$line: includes from '$folder', which is no layer"
                bad=1
            elif [ "$used" -gt "$own" ]; then
                echo "$file:$line: layer '$layer' includes from '$folder', a layer above it"
                bad=1
            fi
        done
        exit "$bad"
        } || status=1
    # A header named without its folder is not placed in any layer.
    if grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]*"' "$file"; then
        echo "$file: include without its folder"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "layers: no upward include"
exit "$status"
