#!/usr/bin/env bash
# Quiltor as a user meets it once installed: the build is installed into a staging folder, the
# desktop files and manual pages pass their validators without a warning, the bash completion
# lies where bash-completion looks, the installed converter run from another folder makes the
# build's page and finds its icon reader, and the window started as the menu entry starts it
# opens the about document, and the picture it is given.
#
#   InstalledFiles.sh BUILD_DIR PREFIX PICTURE WORK_DIR
set -euo pipefail
build=$1
prefix=$2
picture=$3
work=$4
rm -rf "$work"
mkdir -p "$work/elsewhere"
work=$(cd "$work" && pwd)
stage=$work/stage

fail() {
    echo "installed files: $*" >&2
    exit 1
}

DESTDIR=$stage cmake --install "$build" >/dev/null || fail "cmake --install failed"
installed=$stage$prefix

# The validators: nothing but their infos.
desktop=$installed/share/applications/quiltor.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$installed"/share/metainfo/*.metainfo.xml 2>&1) ||
    fail "appstreamcli: $out"
if echo "$out" | grep -E '^[EW]:'; then
    fail "appstreamcli: $out"
fi
for page in quiltor quiltor-convert; do
    out=$(zcat "$installed/share/man/man1/$page.1.gz" | groff -ww -man -Tutf8 -z 2>&1)
    [ -z "$out" ] || fail "groff on $page(1): $out"
done
# bash-completion loads a command's completion from a file of the command's name.
completion=$installed/share/bash-completion/completions/quiltor-convert
out=$(bash -n "$completion" 2>&1) || fail "the completion is not bash: $out"
grep -q '^complete -F _quiltor_convert quiltor-convert$' "$completion" ||
    fail "the completion does not complete quiltor-convert"

# The converter from another folder: the build's page, and the icon reader found where the
# program lies (without it an icon fails with "Cannot load the icon reader").
cd "$work/elsewhere"
"$build/bin/quiltor-convert" -o expected.html "$picture" || fail "the build's converter failed"
"$installed/bin/quiltor-convert" -o page.html "$picture" || fail "the installed converter failed"
cmp -s expected.html page.html || fail "the installed converter made another page"
{
    printf '\0\0\1\0\1\0'                                     # an icon of one image
    printf '\20\20\0\0\1\0\40\0\150\4\0\0\26\0\0\0'          # 16 x 16, 32 bits, 1128 bytes at 22
    printf '\50\0\0\0\20\0\0\0\40\0\0\0\1\0\40\0'            # its bitmap header
    head -c 1112 /dev/zero
} >icon.ico
out=$("$installed/bin/quiltor-convert" icon.ico 2>&1) && fail "an icon was converted"
[ "$out" = "icon.ico: Can only modify an image if it contains a bitmap." ] ||
    fail "the icon gave: $out"

# The window as the menu entry starts it: from the entry's folder, by the entry's command, %f
# given a picture as a file manager gives it, or dropped as a menu gives none.
folder=$(sed -n 's/^Path=//p' "$desktop")
command=$(sed -n 's/^Exec=//p' "$desktop")
[ "$command" = "quiltor %f" ] || fail "the entry runs '$command'"
grep -qx 'MimeType=image/bmp;image/png;image/jpeg;image/gif;image/webp;' "$desktop" ||
    fail "the entry names other types"
started() { # FILE PATTERN: the window started with FILE, until it opens what PATTERN matches
    cd "$stage$folder"
    # shellcheck disable=SC2086 # the command's words, as the launcher splits them
    PATH=$installed/bin:$PATH QT_QPA_PLATFORM=offscreen \
        strace -f -qq -e trace=openat -o "$work/trace" ${command/\%f/$1} >/dev/null 2>&1 &
    window=$!
    local pattern=$2
    opened() { grep -Eq "$pattern\", O_RDONLY[^)]*\) = [0-9]+$" "$work/trace" 2>/dev/null; }
    for _ in $(seq 100); do
        opened && break
        sleep 0.2
    done
    # strace holds off fatal signals while it writes to a file; its child, the window, takes
    # them.
    pkill -P "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    opened
}
started "" 'quiltor\.rtf' || fail "the window did not open its about document from $folder"
started "$picture" "$(basename "$picture")" || fail "the window did not open $picture"
echo "installed files: the validators, the converter and the menu entry agree"
