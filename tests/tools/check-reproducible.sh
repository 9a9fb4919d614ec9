#!/usr/bin/env bash
# check-reproducible.sh - the Windows package has the same bytes whatever
# folder it is built in.
#
#   bash tests/tools/check-reproducible.sh [-j N]
#
# Copies the source tree (what git tracks, and what it does not ignore)
# into a folder of another name and depth under build/, packs the ZIP
# there with scripts/package-windows.sh and compares it byte for byte with
# build/package's, which the caller has made (scripts/test-all.sh does,
# after both Windows legs).  Both builds take the same SOURCE_DATE_EPOCH.
# On a difference it names the entries that differ and fails.  The copy
# builds the DLLs only, no test, so this costs seconds.
set -eu -o pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$(pwd)
jobs_arg=("$@")

first=(build/package/*.zip)
if [ ! -f "${first[0]}" ]; then
    echo "check-reproducible.sh: no ZIP in build/package (scripts/package-windows.sh makes it)" >&2
    exit 2
fi
: "${SOURCE_DATE_EPOCH:=$(git log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH

copy="$root/build/reproduce/another/folder/TESMO32"
rm -rf "$root/build/reproduce"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard \
    | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
    | tar -c --null -T - -f - | tar -x -C "$copy" -f -
sh "$copy/scripts/package-windows.sh" "${jobs_arg[@]}" >"$root/build/reproduce/package.log" 2>&1 \
    || { cat "$root/build/reproduce/package.log" >&2; exit 1; }
second=("$copy"/build/package/*.zip)

if cmp -s "${first[0]}" "${second[0]}"; then
    echo "reproducible: $(basename "${first[0]}") has the same $(wc -c <"${first[0]}") bytes when built in $copy"
    exit 0
fi
echo "NOT reproducible: ${first[0]} and ${second[0]} differ" >&2
for side in a b; do mkdir -p "$root/build/reproduce/$side"; done
(cd "$root/build/reproduce/a" && cmake -E tar xf "$root/${first[0]}")
(cd "$root/build/reproduce/b" && cmake -E tar xf "${second[0]}")
if diff -rq "$root/build/reproduce/a" "$root/build/reproduce/b" >&2; then
    echo "every entry has the same bytes: the archive's own fields differ (times, order, attributes)" >&2
fi
exit 1
