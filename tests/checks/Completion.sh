#!/usr/bin/env bash
# The converter's bash completion as a shell with bash-completion loaded uses it: it offers every
# option the converter's --help lists, folders alone after --output-dir, the browser's numbers,
# and nothing for a free value.
#
#   Completion.sh COMPLETION CONVERTER
set -euo pipefail
export LC_ALL=C
completion=$1
converter=$2
source /usr/share/bash-completion/bash_completion
source "$completion"
# Outside a completion bash refuses compopt; what it would set does not change what is offered.
compopt() { :; }

here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
mkdir "$here/pages"
touch "$here/photo.png" "$here/scan"

# What completing the last word of a command line offers, sorted, on one line.
offered() {
    COMP_WORDS=(quiltor-convert "$@")
    COMP_CWORD=$#
    COMP_LINE="quiltor-convert $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quiltor_convert quiltor-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

failures=0
expect() {
    local want=$1
    shift
    local got
    got=$(offered "$@")
    if [ "$got" != "$want" ]; then
        echo "quiltor-convert $*<TAB>: offered '$got', expected '$want'" >&2
        failures=$((failures + 1))
    fi
}

expect "--email --eml" --em
expect "--email" --ema
expect "--output-dir= --output=" --out
expect "0 1 2" --browser ""
expect "$here/pages" --output-dir "$here/"
expect "$here/pages" "--output-dir=$here/"
expect "$here/pages $here/photo.png $here/scan" "$here/"
expect "$here/pages $here/photo.png $here/scan" -o "$here/"
expect "" --width ""

# Every long option the help lists is offered, with "=" where it takes a value, and every option
# offered (the converter's own table) is listed: a help that fails or lists nothing fails here.
help=$("$converter" --help)
listed=$(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | sort -u)
all=" $(offered --) "
for option in $listed; do
    # Prose names an option without its "="; its line in the list shows it.
    if [[ $all != *" $option "* && $all != *" $option= "* ]]; then
        echo "--help lists $option, which completion does not offer" >&2
        failures=$((failures + 1))
    fi
done
for option in $all; do
    if ! grep -qx -- "${option%=}" <<<"$listed"; then
        echo "completion offers $option, which --help does not list" >&2
        failures=$((failures + 1))
    fi
done
if [ "$(wc -w <<<"$all")" -lt 20 ]; then
    echo "completion offers only: $all" >&2
    failures=$((failures + 1))
fi
exit $((failures > 0))
