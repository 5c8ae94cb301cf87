#!/usr/bin/env bash
# The formats' libraries' own test files (from their Debian source packages, in tests/data/corpus):
# each is made a page or refused in one line of the converter's own, within a time and a memory
# bound, never a crash, and no page is left after a refusal; the damaged files of damaged/ are
# refused.
#   OutsideFiles.sh CONVERTER CORPUS_DIR WORK_DIR
set -uo pipefail
converter=$1 corpus=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
readonly seconds=60 kilobytes=$((512 * 1024))
failures=0 files=0 pages=0 most=0
for file in "$corpus"/*/*; do
    case $file in *.txt | *README*) continue ;; esac
    files=$((files + 1))
    rm -f "$work/page.html"
    /usr/bin/time -f %M -o "$work/peak" timeout "$seconds" "$converter" "$file" \
        -o "$work/page.html" 2>"$work/told" >/dev/null
    status=$?
    peak=$(tail -n 1 "$work/peak")
    ((peak > most)) && most=$peak
    lines=$(wc -l <"$work/told")
    if [[ $status == 0 && $file == */damaged/* ]]; then
        echo "FAILED $file: damaged, yet made a page" && failures=$((failures + 1))
    elif [[ $status == 0 ]]; then
        pages=$((pages + 1))
    elif [[ -e $work/page.html ]]; then
        echo "FAILED $file: refused, yet left a page" && failures=$((failures + 1))
    elif [[ $status != 1 || $lines != 1 ]] || ! grep -q "^$file: " "$work/told"; then
        echo "FAILED $file: status $status, told:" && cat "$work/told"
        failures=$((failures + 1))
    fi
    if ((peak > kilobytes)); then
        echo "FAILED $file: $peak KB at the peak" && failures=$((failures + 1))
    fi
done
echo "$files files, $pages made pages, the rest refused; peak memory at most $most KB"
((files > 0 && failures == 0))
