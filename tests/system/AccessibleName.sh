#!/usr/bin/env bash
# The page for today is one image to a screen reader, named by --alt or by the picture's name, or
# nothing at all for decoration, in Chromium's accessibility tree.
#   AccessibleName.sh CONVERTER PICTURE WORK_DIR TREE_SCRIPT
set -euo pipefail
converter=$1 picture=$2 work=$3 tree=$4
rm -rf "$work" && mkdir -p "$work"
cp "$picture" "$work/quilt.bmp"
check() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    "$converter" "$@" -o "$work/$name.html" "$work/quilt.bmp"
    /usr/bin/python3 "$tree" "$work/$name.html" "$work/$name" "${expected[@]}"
}
expected=(img "A quilt of red blocks")
check named --alt "A quilt of red blocks"
expected=(img "quilt.bmp")
check default
expected=(none)
check decoration --alt ""
expected=(img "quilt.bmp")
check message --fragment
