#!/usr/bin/env bash
# The real window on Wayland: weston, started by the test with its X11 backend on a virtual
# display of the test's own, so that xdotool types into it. The window opens the picture given at
# start, F5 writes the table, Ctrl+A and Ctrl+C copy it, and wl-paste reads back the converter's
# page. Every wait is for a step the program tells: Wayland's protocol log of the program shows
# when its window has the keyboard and when it has offered the clipboard.
#
#   WaylandSession.sh BIN_DIR PICTURE WORK_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
picture=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

fail() {
    echo "wayland: $*" >&2
    [ -f "$work/weston.log" ] && tail -n 20 "$work/weston.log" >&2
    exit 1
}

# shellcheck source=VirtualDisplay.sh
source "$(dirname "$0")/VirtualDisplay.sh"
start_virtual_display

home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
socket="quiltor-test-$$"

# Lines of the log that match, once there are at least count of them; a failure after 120 s or
# when the process that writes it ended.
await_line() {
    local log=$1 pattern=$2 count=$3 writer=$4 what=$5 deadline=$((SECONDS + 120))
    until [ "$(grep -c -- "$pattern" "$log" 2>/dev/null)" -ge "$count" ]; do
        kill -0 "$writer" 2>/dev/null || fail "$what: the program ended"
        [ "$SECONDS" -lt "$deadline" ] || fail "$what: not within 120 s"
        sleep 0.1
    done
}

HOME="$home" weston --backend=x11-backend.so --socket="$socket" --no-config --idle-time=0 \
    --width=1024 --height=768 >"$work/weston.log" 2>&1 &
weston=$!
pids+=($weston)
# Weston takes clients once its shell runs on its socket.
await_line "$work/weston.log" "launching '.*weston-desktop-shell'" 1 "$weston" "weston's shell"
until [ -S "$work/runtime/$socket" ]; do
    kill -0 "$weston" 2>/dev/null || fail "weston ended"
    sleep 0.1
done
output=$(xdotool search --sync --classname "^weston-1$")
xdotool windowactivate --sync "${output%%$'\n'*}"

cp "$picture" "$work/picture.bmp"
(cd "$work" && exec env -u DISPLAY HOME="$home" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    WAYLAND_DEBUG=client DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/no-session-bus" \
    "$bin/quiltor" "$work/picture.bmp") >"$work/quiltor.log" 2>&1 &
quiltor=$!
pids+=($quiltor)
await_line "$work/quiltor.log" 'wl_keyboard@[0-9]*\.enter(' 1 "$quiltor" "the window's keyboard focus"
grep -q 'xdg_toplevel@' "$work/quiltor.log" || fail "no window of Wayland's own shell"

"$bin/quiltor-convert" --classic -o - "$work/picture.bmp" | tr -d '\r' >"$work/converted.html"
xdotool key F5
# The table is written into the pane after F5 returns, and the program tells nothing of its end
# over Wayland: each copy is awaited as the program offers it, and the page is copied again
# while the pane still holds the one before it or part of the table, until the whole table has
# come (120 s at most).
copies=0 deadline=$((SECONDS + 120))
while :; do
    copies=$((copies + 1))
    xdotool key --delay 50 ctrl+a ctrl+c
    await_line "$work/quiltor.log" 'wl_data_device@[0-9]*\.set_selection(wl_data_source@' \
        "$copies" "$quiltor" "the copied page"
    WAYLAND_DISPLAY="$socket" timeout 30 wl-paste --no-newline >"$work/pasted.html" ||
        fail "wl-paste read nothing"
    cmp -s "$work/pasted.html" "$work/converted.html" && break
    # Still the page before (the about document), or the table's start: copied again.
    if [ "$SECONDS" -ge "$deadline" ] || ! { grep -q '^<!DOCTYPE' "$work/pasted.html" ||
        cmp -s -n "$(wc -c <"$work/pasted.html")" "$work/pasted.html" "$work/converted.html"; }; then
        cmp "$work/pasted.html" "$work/converted.html"
        fail "the page on the clipboard differs"
    fi
done
echo "the page copied on Wayland: $(wc -c <"$work/pasted.html") bytes, as the converter's"
