#!/usr/bin/env bash
# A page saved from the pane reaches the disk before it replaces the old file (the new file is
# synced before the rename, its folder after it), so a crash right after a save leaves the old
# page or the new one whole. The converter, whose pages can be made again, does not sync. Seen
# in the system calls of both.
#
#   SyncedSaves.sh BIN_DIR PICTURE WORK_DIR
set -euo pipefail
bin=$1
picture=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

fail() {
    echo "synced saves: $*" >&2
    exit 1
}

# The calls that matter, one a line: "open FD NAME" (NAME "(unnamed)" for a file made without
# a name), "sync FD", "rename", "umask".
calls() {
    strace -f -qq -e trace=openat,fsync,fdatasync,rename,renameat,renameat2,umask -o "$work/trace" "$@" \
        >/dev/null 2>&1 || fail "$* failed"
    awk -v dir="$work" '
        /openat\(/ && index($0, "\"" dir) {
            split($0, q, "\""); n = split($0, r, "= ")
            print "open", r[n] + 0, /O_TMPFILE/ ? "(unnamed)" : q[2]
        }
        /(fsync|fdatasync)\(/ { match($0, /\(([0-9]+)\)/); print "sync", substr($0, RSTART + 1, RLENGTH - 2) }
        /rename/ && index($0, dir) { print "rename" }
        /^([0-9]+ +)?umask\(/ { print "umask" }
    ' "$work/trace"
}

# The pane: the new page is synced, renamed, then the folder is opened and synced.
pane=$(calls "$bin/quiltor_pane_save" "$work/page.html")
echo "$pane" | awk -v dir="$work" '
    $1 == "open" { name[$2] = $3 }
    $1 == "sync" && !renamed && (name[$2] == "(unnamed)" || name[$2] ~ /\/\.page\.html\./) {
        fileSynced = 1
    }
    $1 == "rename" { renamed = fileSynced }
    $1 == "sync" && renamed && (name[$2] == dir || name[$2] == dir "/") { folderSynced = 1 }
    END { exit !(fileSynced && renamed && folderSynced) }
' || fail "the pane's save is not synced before and after its rename:
$pane"

# The converter: renamed into place, never synced.
converter=$(calls "$bin/quiltor-convert" -o "$work/converted.html" "$picture")
echo "$converter" | grep -q '^rename' || fail "the converter did not rename its page into place"
if echo "$converter" | grep -q '^sync'; then
    fail "the converter synced its page:
$converter"
fi
# Neither changes the umask of the whole process, even for a moment: a new page gets the mode
# the umask gives from the kernel.
if echo "$pane$converter" | grep -q '^umask'; then
    fail "a save changed the process's umask"
fi
echo "synced saves: the pane syncs, the converter does not"
