#!/usr/bin/env bash
# The pane's texts under GNOME's dark theme, as a GNOME user has it: Qt's GTK platform theme with
# GTK_THEME=Adwaita:dark, on a virtual display of the test's own; the widget test measures every
# style of the page and the about document on screenshots of the pane.
#   DesktopDarkTheme.sh GUI_TESTS WORK_DIR
set -euo pipefail
tests=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
fail() {
    echo "dark theme: $*" >&2
    exit 1
}
# shellcheck source=VirtualDisplay.sh
source "$(dirname "$0")/VirtualDisplay.sh"
start_virtual_display
mkdir -p "$work/runtime" "$work/home"
chmod 700 "$work/runtime"
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 \
    GTK_THEME=Adwaita:dark QUILTOR_DESKTOP_IS_DARK=1 \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/no-session-bus" \
    "$tests" --gtest_filter='*PaneThemes*Desktop*'
