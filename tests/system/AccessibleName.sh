#!/usr/bin/env bash
# The page for today is one image to a screen reader, named by --alt or by the picture's name, or
# nothing at all for decoration: in Chromium's accessibility tree, and in what Firefox offers
# over AT-SPI, on a display and an accessibility bus of the test's own.
#   AccessibleName.sh CONVERTER PICTURE WORK_DIR CHROMIUM_SCRIPT FIREFOX_SCRIPT
set -euo pipefail
converter=$1 picture=$2 work=$3 chromium=$4 firefox=$5
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${QUILTOR_OWN_SESSION:-}" ]; then
    # A session bus of our own, ended with this script.
    rm -rf "$work" && mkdir -p "$work"
    QUILTOR_OWN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
work=$(cd "$work" && pwd)

fail() {
    echo "accessible name: $*" >&2
    exit 1
}

# shellcheck source=VirtualDisplay.sh
source "$here/VirtualDisplay.sh"
start_virtual_display
mkdir -p "$work/home"
start_accessibility_bus "$work/home"

cp "$picture" "$work/quilt.bmp"
check() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    "$converter" "$@" -o "$work/$name.html" "$work/quilt.bmp"
    /usr/bin/python3 "$chromium" "$work/$name.html" "$work/$name" "${expected[@]}" ||
        fail "$name in Chromium"
    /usr/bin/python3 "$firefox" "$work/$name.html" "$work/$name" "${expected[@]}" ||
        fail "$name in Firefox"
}
expected=(img "A quilt of red blocks")
check named --alt "A quilt of red blocks"
expected=(img "quilt.bmp")
check default
expected=(none)
check decoration --alt ""
expected=(img "quilt.bmp")
check message --fragment
echo "accessible name: every check passed"
