#!/usr/bin/env bash
# The real window on a virtual display, used with the keyboard alone as a user would: open a
# picture through the open dialog, create the table, save it through the save dialog, and
# compare the page byte for byte with quiltor-convert's for the same picture and settings; then
# change the options in their dialog and do it again.
#
#   EndToEnd.sh BIN_DIR PICTURE WORK_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
picture=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "end-to-end: $*" >&2
    exit 1
}

# A display of our own, on a number nobody uses.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "the virtual display did not start"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

# Waits until a window of this title is shown, or until it is gone.
shown() {
    timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null ||
        fail "no window '$1'"
}
gone() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window '$1' stays"
}
# Waits until a file exists: pages are renamed into place only when complete.
written() {
    for _ in $(seq 300); do
        [ -f "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 was not written"
}
keys() {
    xdotool key --delay 50 "$@"
}
# Types a path into the file dialog shown, replacing the name it suggests.
choose() {
    shown "$1"
    keys ctrl+a
    xdotool type --delay 10 "$2"
    sleep 0.3
    keys Return
    gone "$1"
}

cp "$picture" "$work/photo.bmp"
cp "$bin/quiltor.rtf" "$work/"
(cd "$work" && exec "$bin/quiltor") >"$work/quiltor.log" 2>&1 &
quiltor=$!
pids+=($quiltor)
shown "Quiltor Converter V1.1"

# Start-up settings: a run-length table without fill text or top row.
keys ctrl+o
choose Open "$work/photo.bmp"
keys F5
keys ctrl+s
choose "Save As" "$work/window1.html"
written "$work/window1.html"
"$bin/quiltor-convert" -o "$work/convert1.html" "$work/photo.bmp"
cmp "$work/window1.html" "$work/convert1.html" || fail "the first page differs"

# Options: fill text "x", the browser "Netscape & IE 3" (the entry below the first), top-row
# text "tt", closed with Enter; then compression off.
keys alt+o b
shown "Enter Table field input"
xdotool type --delay 10 "x"
keys Tab Down Tab Tab ctrl+a
xdotool type --delay 10 "tt"
keys Return
gone "Enter Table field input"
keys alt+o c

# The pane holds the first table, so Create Table asks first; Enter answers Yes.
keys F5
shown Confirm
keys Return
gone Confirm
keys ctrl+s
choose "Save As" "$work/window2.html"
written "$work/window2.html"
"$bin/quiltor-convert" --plain --fill x --browser 1 --top-row tt -o "$work/convert2.html" \
    "$work/photo.bmp"
cmp "$work/window2.html" "$work/convert2.html" || fail "the second page differs"

# "&Close" ends the program.
keys alt+f c
for _ in $(seq 100); do
    kill -0 "$quiltor" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$quiltor" 2>/dev/null && fail "the program did not end on Close"
echo "end-to-end: both pages equal the converter's"
