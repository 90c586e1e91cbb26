#!/usr/bin/env bash
# The completion of tpfs as bash runs it: commands, options, formats, and paths also inside
# archives (a zip made here). Usage: completion_test.sh COMPLETION_FILE TPFS
set -euo pipefail
completion=$1 tpfs=$2
bash_completion=/usr/share/bash-completion/bash_completion
[ -f "$bash_completion" ] || { echo "SKIP: bash-completion is not installed"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir "sub dir"
echo a >a.txt
echo b >"sub dir/b c.txt"
zip -qr pack.zip a.txt "sub dir"
echo plain >plain.txt

# The completion function runs outside a real completion here: compopt only records.
script=$(cat <<'INNER'
source "$1"
source "$2"
tpfs=$3
compopt() { :; }
# The words after tpfs, the last one being completed (bash has taken the quotes off).
complete_words() {
    COMP_WORDS=("$tpfs" "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _tpfs
    local typed="$*" IFS='|'
    echo "$typed => ${COMPREPLY[*]}"
}
complete_words st
complete_words ls -
complete_words pack tar.
complete_words pack --capacity=7
complete_words op ""
complete_words op delete --w
complete_words ls pa
complete_words ls pl
complete_words cat pack.zip/
complete_words cat pack.zip/sub
complete_words cat "pack.zip/sub dir/"
complete_words pack zip out.zip s
INNER
)
actual=$(bash -c "$script" completion "$bash_completion" "$completion" "$tpfs" 2>&1)
expected='st => stat
ls - => -1|-l|-R|-U|-0
pack tar. => tar.gz|tar.bz2
pack --capacity=7 => 716
op  => copy|move|delete
op delete --w => --wipe|--wipe-extra
ls pa => pack.zip/
ls pl => plain.txt
cat pack.zip/ => pack.zip/a.txt|pack.zip/sub dir/
cat pack.zip/sub => pack.zip/sub dir/
cat pack.zip/sub dir/ => pack.zip/sub dir/b c.txt
pack zip out.zip s => sub dir'
if [ "$actual" != "$expected" ]; then
    echo "completions differ"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi
echo "completions as expected"
