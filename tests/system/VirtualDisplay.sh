# Sourced by the tests that use the real window: a virtual display of their own, on a number
# nobody uses from the one given on, with openbox as its window manager, which keeps its session
# and log in a home of its own under the work folder. Uses the sourcing script's work and fail;
# exports DISPLAY. Every process whose id is added to pids is killed when the script ends.
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

start_virtual_display() {
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    local display=$1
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
    mkdir -p "$work/manager-home"
    HOME="$work/manager-home" XDG_CACHE_HOME="$work/manager-home/.cache" \
        XDG_CONFIG_HOME="$work/manager-home/.config" openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
}
