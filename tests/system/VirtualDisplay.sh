# Sourced by the tests that use the real window: a virtual display of their own, with openbox as
# its window manager, which keeps its session and log in a home of its own under the work folder;
# and, for those that read windows as a screen reader does, the accessibility bus in the session.
# Uses the sourcing script's work and fail; exports DISPLAY. Every process whose id is added to pids is killed when the script ends.
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb chooses a free display number itself and tells it, once it takes connections, on a
# descriptor of ours: two runs started at once never share a display, and no display started in
# between by anyone else is driven by mistake. Without -noreset the server starts again when its
# last client leaves, refusing whoever connects meanwhile (the window manager, 6 starts in 40).
start_virtual_display() {
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    local told="$work/display-number"
    : >"$told"
    # Mesa, which draws GL for the server and for programs such as weston, keeps a cache in the
    # home folder the password database names, whatever HOME says: none in these tests.
    export MESA_SHADER_CACHE_DISABLE=true
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$told" >"$work/xvfb.log" 2>&1 &
    local server=$!
    pids+=("$server")
    local deadline=$((SECONDS + 60))
    until [ -s "$told" ] && grep -q '^[0-9][0-9]*$' "$told"; do
        kill -0 "$server" 2>/dev/null || fail "the virtual display did not start: $(cat "$work/xvfb.log")"
        [ "$SECONDS" -lt "$deadline" ] || fail "the virtual display did not start in 60 s"
        sleep 0.05
    done
    export DISPLAY=":$(head -1 "$told")"
    xdotool getdisplaygeometry >/dev/null 2>&1 || fail "the virtual display does not answer"
    mkdir -p "$work/manager-home"
    HOME="$work/manager-home" XDG_CACHE_HOME="$work/manager-home/.cache" \
        XDG_CONFIG_HOME="$work/manager-home/.config" openbox >"$work/openbox.log" 2>&1 &
    local manager=$!
    pids+=("$manager")
    # The window manager manages once it names its check window on the root.
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        kill -0 "$manager" 2>/dev/null || fail "the window manager ended: $(cat "$work/openbox.log")"
        [ "$SECONDS" -lt "$deadline" ] || fail "the window manager did not start in 60 s"
        sleep 0.05
    done
}

# The accessibility bus of the session, started at once, with the home given; it is there once
# its name has an owner.
start_accessibility_bus() {
    HOME="$1" /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
    pids+=($!)
    local deadline=$((SECONDS + 60))
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the accessibility bus did not start"
        sleep 0.1
    done
}
