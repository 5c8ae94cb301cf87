#!/usr/bin/env bash
# The program as a screen reader meets it: on a virtual display with a window manager, in a D-Bus
# session of its own with the accessibility bus, Qt's AT-SPI bridge on, started with a picture;
# a Python script then reads the windows through pyatspi, as screen readers do, and drives them
# with the keyboard (ScreenReader.py for the test, bench/ScreenReaderBench.py for the figures).
#
#   AtspiSession.sh BIN_DIR PICTURE WORK_DIR SCRIPT.py [ARGUMENT...]
set -euo pipefail
bin=$(cd "$1" && pwd)
picture=$2
work=$3
script=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
here=$(cd "$(dirname "$0")" && pwd)
shift 4
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${QUILTOR_OWN_SESSION:-}" ]; then
    # A session bus of our own, ended with this script.
    QUILTOR_OWN_SESSION=1 exec dbus-run-session -- bash "$0" "$bin" "$picture" "$work" "$script" "$@"
fi

fail() {
    echo "AT-SPI session: $*" >&2
    for log in quiltor bus; do
        [ -s "$work/$log.log" ] && sed "s/^/$log: /" "$work/$log.log" | tail -n 20 >&2
    done
    exit 1
}

# shellcheck source=VirtualDisplay.sh
source "$here/VirtualDisplay.sh"
start_virtual_display
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

start_accessibility_bus "$work/home"

cp "$picture" "$work/picture.bmp"
cp "$bin/quiltor.rtf" "$work/quiltor.rtf"
(cd "$work" && exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$bin/quiltor" picture.bmp) >"$work/quiltor.log" 2>&1 &
pids+=($!)

HOME="$work/home" /usr/bin/python3 "$script" "$work/picture.bmp" "$@" || fail "see above"
