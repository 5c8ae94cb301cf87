#!/usr/bin/env bash
# Watches the home folder over a test run: "start" leaves a mark before the first test, "check"
# after the last one fails when anything under $HOME was made or changed since.
#
# The build folder, where CTest keeps its own logs, is left out when it lies under $HOME.
#
#   HomeFolder.sh start|check MARK BUILD_DIR
set -euo pipefail
mark=$2
build=${3:-}
case "$1" in
start)
    mkdir -p "$(dirname "$mark")"
    : >"$mark"
    ;;
check)
    [ -f "$mark" ] || { echo "home folder: no mark at $mark" >&2; exit 1; }
    prune=()
    if [ -n "$build" ]; then
        prune=(-path "$(realpath -m "$build")" -prune -o)
    fi
    written=$(find "$(realpath -m "$HOME")" -mindepth 1 "${prune[@]}" -newer "$mark" -print \
        2>/dev/null | head -20)
    if [ -n "$written" ]; then
        echo "home folder: the tests wrote under $HOME:" >&2
        echo "$written" >&2
        exit 1
    fi
    ;;
*)
    echo "usage: HomeFolder.sh start|check MARK" >&2
    exit 2
    ;;
esac
