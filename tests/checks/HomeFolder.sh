#!/usr/bin/env bash
# Watches the home folder over a test run: "start" leaves a mark before the first test, "check"
# after the last one fails when anything under $HOME was made or changed since.
#
#   HomeFolder.sh start|check MARK
set -euo pipefail
mark=$2
case "$1" in
start)
    mkdir -p "$(dirname "$mark")"
    : >"$mark"
    ;;
check)
    [ -f "$mark" ] || { echo "home folder: no mark at $mark" >&2; exit 1; }
    written=$(find "$HOME" -mindepth 1 -newer "$mark" -print 2>/dev/null | head -20)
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
