#!/usr/bin/env bash
# Photos as people take them (turned, in profiles' colours, in today's formats): each page against
# the file itself in Chromium.
#   PhotosAsShown.sh CONVERTER WORK_DIR
set -euo pipefail
converter=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
/usr/bin/python3 "$here/PhotoFiles.py" "$work" >"$work/table"
/usr/bin/python3 "$here/PhotosInChromium.py" "$work" "$converter" /usr/bin/chromium
