#!/usr/bin/env bash
# The real window on a virtual display with a window manager, used with the keyboard alone as a
# user would:
# - started 20 times, its frame has its size and stands at the centre of the screen, and a move
#   the user makes sticks;
# - keys go to the text pane at start and after Create Table, and what is typed there is saved;
# - open a picture through the open dialog, create the table, save it through the save dialog,
#   and compare the page byte for byte with quiltor-convert's for the same picture and settings;
# - the options dialog keeps its fill text when minimised and restored, and Enter closes it only
#   from its button; with the options changed, the page again equals the converter's;
# - a save past the file-size limit is refused in a box, leaves nothing behind and keeps the
#   pane, which a later save writes whole;
# - no picture of the clearing question stays on the window while a long table is written;
# - PNG, JPEG, GIF and WebP pictures open through the open dialog, and their pages, the window's
#   and the page for today, equal the converter's;
# - the X11 selection keeps its text when the user types over it;
# - ended by a signal while it saves, the program leaves no temporary file;
# - nothing is written to the user's home folder.
#
#   EndToEnd.sh BIN_DIR PICTURE WORK_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
picture=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

fail() {
    echo "end-to-end: $*" >&2
    exit 1
}

# A display of our own, with a window manager.
# shellcheck source=VirtualDisplay.sh
source "$(dirname "$0")/VirtualDisplay.sh"
start_virtual_display
read -r screen_width screen_height < <(xdotool getdisplaygeometry)

# The program runs with a home folder of its own, which must stay empty.
home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
# A session bus that is not there: without one named, libdbus would autolaunch one where
# dbus-x11 is installed, which writes ~/.dbus in the program's home as if the program had.
run_quiltor() {
    (cd "$work" && exec env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME \
        HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/no-session-bus" \
        "$bin/quiltor") >>"$work/quiltor.log" 2>&1 &
    quiltor=$!
    pids+=($quiltor)
}

# The ids of the visible windows of this title; fails when there is none. xdotool dies on an X
# error when a window goes away while it reads it (a dialog closing, a tooltip), which says
# nothing about the window sought: ask again.
visible() {
    local ids
    for _ in $(seq 20); do
        ids=$(xdotool search --onlyvisible --name "^$1\$" 2>"$work/xdotool.err") && {
            echo "$ids"
            return 0
        }
        grep -q 'X Error' "$work/xdotool.err" || return 1
    done
    return 1
}
# The id of the window of this title once it is shown, or a failure. A window may wait for a
# long table written on a loaded machine.
shown() {
    local ids deadline=$((SECONDS + 120))
    until ids=$(visible "$1"); do
        [ "$SECONDS" -lt "$deadline" ] || fail "no window '$1'"
        sleep 0.1
    done
    echo "${ids%%$'\n'*}"
}
gone() {
    for _ in $(seq 300); do
        visible "$1" >/dev/null || return 0
        sleep 0.1
    done
    fail "window '$1' stays"
}
# Returns once the program has handled every key sent before, whichever of its windows has
# them: it answers the main window's pings on the thread that handles them all.
fence() {
    "$bin/quiltor_screen_probe" fence "$main" || fail "the program did not answer a ping"
}
# Fails when the window of this title closed on the keys sent before.
stays() {
    fence
    visible "$1" >/dev/null || fail "window '$1' closed: $2"
}
# A window's frame as the window manager draws it: left, top, width and height.
frame_of() {
    local x y width height left right top bottom
    read -r x y width height < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4}
        /Absolute upper-left Y/ {y = $4} /Width:/ {w = $2} /Height:/ {h = $2}
        END {print x, y, w, h}')
    IFS=', ' read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
    echo $((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))
}
# Waits until the window manager has framed the window.
framed() {
    for _ in $(seq 600); do
        xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && return 0
        sleep 0.1
    done
    fail "the window $1 was never framed"
}
# Waits until the window's frame has left this place, and the program has seen it.
moved_from() {
    local x y
    for _ in $(seq 600); do
        read -r x y _ _ < <(frame_of "$1")
        if [ "$x.$y" != "$2.$3" ]; then
            fence
            return 0
        fi
        sleep 0.1
    done
    fail "the window stays at $2,$3"
}
# Fails unless the frame stands at the centre of the screen, a pixel either way.
centred() {
    local x y width height
    read -r x y width height < <(frame_of "$1")
    local dx=$((2 * x + width - screen_width)) dy=$((2 * y + height - screen_height))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] ||
        fail "$2 at $x,$y ($width x $height) is not centred on $screen_width x $screen_height"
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
    shown "$1" >/dev/null
    keys ctrl+a
    xdotool type --delay 10 "$2"
    fence
    keys Return
    gone "$1"
}
# Waits until the window takes keys again: File info answers once a command has ended.
idle() {
    keys alt+i f
    shown Information >/dev/null
    keys Escape
    gone Information
}
# A 24-bit bitmap of random pixels: its run-length page has a cell per pixel.
noise_bitmap() {
    local width=$1 height=$2 data=$(($1 * $2 * 3))
    le() {
        local value=$1 bytes=$2 out=""
        for _ in $(seq "$bytes"); do
            out+=$(printf '\\x%02x' $((value & 255)))
            value=$((value >> 8))
        done
        printf "$out"
    }
    {
        printf 'BM'
        le $((54 + data)) 4; le 0 4; le 54 4
        le 40 4; le "$width" 4; le "$height" 4; le 1 2; le 24 2; le 0 4; le "$data" 4
        le 0 4; le 0 4; le 0 4; le 0 4
        head -c "$data" /dev/urandom
    } >"$3"
}

cp "$picture" "$work/photo.bmp"
cp "$bin/quiltor.rtf" "$work/"

# Every start: the frame is 544 x 375 at the centre of the screen.
for start in $(seq 20); do
    run_quiltor
    main=$(shown "Quiltor Converter V1.1")
    framed "$main"
    fence
    read -r _ _ width height < <(frame_of "$main")
    [ "$width.$height" = "544.375" ] || fail "start $start: the frame is $width x $height"
    centred "$main" "start $start: the window"
    if [ "$start" -eq 19 ]; then
        # "&Close" ends the program.
        keys alt+f c
        for _ in $(seq 100); do
            kill -0 "$quiltor" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$quiltor" 2>/dev/null && fail "the program did not end on Close"
    elif [ "$start" -lt 20 ]; then
        kill "$quiltor"
        wait "$quiltor" 2>/dev/null || true
    fi
done
# A move the user makes sticks.
read -r centre_x centre_y _ _ < <(frame_of "$main")
xdotool windowmove "$main" 100 80
moved_from "$main" "$centre_x" "$centre_y"
read -r x y _ _ < <(frame_of "$main")
[ "$x.$y" != "$centre_x.$centre_y" ] || fail "the window went back to the centre after a move"
xdotool windowmove "$main" 368 324
moved_from "$main" "$x" "$y"

# At start the keys go to the about document: Page Down scrolls it.
"$bin/quiltor_screen_probe" save "$work/before.png"
keys Next
"$bin/quiltor_screen_probe" changed "$work/before.png" ||
    fail "Page Down did not scroll the about document"

# Start-up settings: a run-length table without fill text or top row. The keys go to the table
# once it is written: what is typed goes below it and is saved as it stands, without a line
# break after it.
keys ctrl+o
choose Open "$work/photo.bmp"
keys F5
xdotool type --delay 10 "typed"
keys ctrl+s
choose "Save As" "$work/window1.html"
written "$work/window1.html"
"$bin/quiltor-convert" --classic -o "$work/convert1.html" "$work/photo.bmp"
printf 'typed' >>"$work/convert1.html"
cmp "$work/window1.html" "$work/convert1.html" || fail "the first page differs"
# Select All offers the page to other programs as the X11 selection.
keys ctrl+a
"$bin/quiltor_screen_probe" selection >"$work/selection.html"
tr -d '\r' <"$work/window1.html" | cmp - "$work/selection.html" ||
    fail "the X11 selection does not hold the page after Select All"

# Options: fill text "x"; Enter in the fill edit leaves the dialog open, and so does minimising
# and restoring it, which keeps the fill text. Then the browser "Netscape & IE 3" (the entry
# below the first) and top-row text "tt", where Enter does not close it either; Enter on OK
# does. Then compression off.
keys alt+o b
options=$(shown "Enter Table field input")
centred "$options" "the options dialog"
xdotool type --delay 10 "x"
keys Return
stays "Enter Table field input" "Enter in the fill edit"
xdotool windowminimize --sync "$options"
fence
xdotool windowactivate --sync "$options"
fence
keys Tab Down Tab Tab ctrl+a
xdotool type --delay 10 "tt"
keys Return
stays "Enter Table field input" "Enter in the top-row edit"
keys shift+Tab Return
gone "Enter Table field input"
keys alt+o c

# The pane holds the first table, so Create Table asks first, in a box at the centre of the
# screen; Enter answers Yes.
keys F5
confirm=$(shown Confirm)
centred "$confirm" "the clearing question"
keys Return
gone Confirm
keys ctrl+s
choose "Save As" "$work/window2.html"
written "$work/window2.html"
"$bin/quiltor-convert" --plain --fill x --browser 1 --top-row tt -o "$work/convert2.html" \
    "$work/photo.bmp"
cmp "$work/window2.html" "$work/convert2.html" || fail "the second page differs"

# Past the file-size limit a save fails in the error box; the program goes on, nothing is left
# behind, and the pane is kept: saved without the limit, it is the same page.
prlimit --pid "$quiltor" --fsize=4096:unlimited
keys ctrl+s
choose "Save As" "$work/window3.html"
shown Quiltor >/dev/null
keys Return
gone Quiltor
kill -0 "$quiltor" 2>/dev/null || fail "the program ended on a save past the file-size limit"
leftovers=$(find "$work" -maxdepth 1 -name '*window3*')
[ -z "$leftovers" ] || fail "a failed save left $leftovers"
prlimit --pid "$quiltor" --fsize=unlimited
keys ctrl+s
choose "Save As" "$work/window3.html"
written "$work/window3.html"
cmp "$work/window3.html" "$work/convert2.html" || fail "the page saved after a failed save differs"

# The other formats through the open dialog, each page equal to the converter's with the same
# settings; then the page for today, switched on in its dialog (its first control, then OK),
# equal to the converter's page for today, and switched off again.
for format in png jpg gif webp; do
    convert "$work/photo.bmp" "$work/photo.$format"
    keys ctrl+o
    choose Open "$work/photo.$format"
    keys F5
    shown Confirm >/dev/null
    keys Return
    gone Confirm
    keys ctrl+s
    choose "Save As" "$work/window-$format.html"
    written "$work/window-$format.html"
    "$bin/quiltor-convert" --plain --fill x --browser 1 --top-row tt \
        -o "$work/convert-$format.html" "$work/photo.$format"
    cmp "$work/window-$format.html" "$work/convert-$format.html" ||
        fail "the page of photo.$format differs"
done
today() { # switches the page for today on or off
    keys alt+o p
    shown "Page for today's browsers" >/dev/null
    keys space Return
    gone "Page for today's browsers"
}
today
keys F5
shown Confirm >/dev/null
keys Return
gone Confirm
keys ctrl+s
choose "Save As" "$work/window-today.html"
written "$work/window-today.html"
"$bin/quiltor-convert" -o "$work/convert-today.html" "$work/photo.webp"
cmp "$work/window-today.html" "$work/convert-today.html" || fail "the page for today differs"
today

# A table that takes a while: while it is written, as its counters in the status bar move, the
# question's box no longer shows where it stood over the picture (random pixels, none of the
# box's grey).
noise_bitmap 1500 1500 "$work/noise.bmp"
keys ctrl+o
choose Open "$work/noise.bmp"
keys F5
confirm=$(shown Confirm)
read -r box_x box_y _ box_height < <(frame_of "$confirm")
read -r main_x main_y main_width main_height < <(xwininfo -id "$main" | awk '
    /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} /Width:/ {w = $2}
    /Height:/ {h = $2} END {print x, y, w, h}')
keys Return
"$bin/quiltor_screen_probe" clear-while-busy "$box_x" $((box_y + box_height / 4)) 8 \
    $((box_height / 2)) efefef "$main_x" $((main_y + main_height - 18)) "$main_width" 18 ||
    fail "the question's box stays on the window while the table is written"
idle


# The X11 selection offered from the pane keeps its text through an edit over it: the first
# line selected, then typed over, is what another program gets.
keys ctrl+Home shift+End
xdotool type --delay 10 "x"
idle
primary=$(timeout 10 xclip -o -selection primary) || fail "no X11 selection after an edit"
[ "$primary" = "<HTML>" ] || fail "the X11 selection after an edit over it is '$primary'"

# Ended by SIGTERM while it saves the large page, the program leaves no file of it. The
# save is held at a known point: strace holds the sync of the temporary file, which comes once the
# whole page is in it, and the signal is sent while the program waits there.
fsync_number=$(printf '#include <sys/syscall.h>\nSYS_fsync\n' | cpp -P - | tail -n 1)
# The hold is 20 s, not longer: strace may keep it to its end after the signals below, and the
# program then ends all the same, its temporary file removed (a hold of 120 s ran past the
# test's timeout on a loaded machine).
strace -f -qq -p "$quiltor" -e trace=fsync -e inject=fsync:delay_enter=20000000 \
    -o "$work/strace.log" &
tracer=$!
pids+=($tracer)
traced() {
    awk '/^TracerPid:/ {exit $2 == 0}' "/proc/$quiltor/status"
}
for _ in $(seq 300); do
    traced && break
    sleep 0.1
done
traced || fail "strace did not attach to the program"
keys ctrl+s
choose "Save As" "$work/window4.html"
held() {
    read -r number _ <"/proc/$quiltor/syscall" && [ "$number" = "$fsync_number" ]
}
for _ in $(seq 600); do
    held && break
    sleep 0.1
done
held || fail "the save never reached the sync of its temporary file"
# The page being synced has no name yet: the program holds it open in the folder, unnamed.
unnamed=$(find "/proc/$quiltor/fd" -lname "$work/#* (deleted)" -print -quit)
[ -n "$unnamed" ] || fail "no unnamed page open while the page is being synced"
kill -TERM "$quiltor"
kill -TERM "$tracer"
wait "$tracer" 2>/dev/null || true
wait "$quiltor" 2>/dev/null || true
left=$(find "$work" -maxdepth 1 -name '.window4.html.*' -print -quit)
[ -z "$left" ] || fail "the program ended by SIGTERM left $left"
[ ! -e "$work/window4.html" ] || fail "a save cut short by SIGTERM was completed"

# Nothing was written to the home folder.
written=$(find "$home" -mindepth 1)
[ -z "$written" ] || fail "the program wrote to the home folder: $written"
echo "end-to-end: every check passed"
