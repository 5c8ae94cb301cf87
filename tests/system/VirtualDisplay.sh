# Sourced by the tests that use the real window: a virtual display of their own, with openbox as
# its window manager, which keeps its session and log in a home of its own under the work folder.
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
# between by anyone else is driven by mistake.
start_virtual_display() {
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    local told="$work/display-number"
    : >"$told"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$told" >"$work/xvfb.log" 2>&1 &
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
