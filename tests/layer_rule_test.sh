#!/usr/bin/env bash
# The layer rule's own test: a copy of the source tree with one bad include (or misplaced file)
# planted at a time must fail check_layers.sh with the message that names the fault; the copy as
# it is must pass. Usage: layer_rule_test.sh LAYER_LIST_DIR
set -u
lists=${1:?usage: layer_rule_test.sh LAYER_LIST_DIR}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../src" && pwd)
check=$here/../scripts/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
    rm -rf "$work/src" "$work/lists"
    cp -r "$src" "$work/src"
    mkdir "$work/lists"
    for l in "$lists"/*.txt; do sed "s#^$src/#$work/src/#" "$l" >"$work/lists/$(basename "$l")"; done
}
plant() { # file line: adds an include line at the top of FILE (below src/)
    sed -i "1i $2" "$work/src/$1"
}

failures=0
expect() { # want(pass|fail) pattern description
    local out rc
    out=$("$check" "$work/lists" "$work/src" 2>&1)
    rc=$?
    if [ "$1" = pass ] && [ $rc -ne 0 ]; then
        echo "FAIL ($3): the rule failed on a sound tree:"; echo "$out"; failures=$((failures + 1))
    elif [ "$1" = fail ] && { [ $rc -eq 0 ] || ! grep -qE "$2" <<<"$out"; }; then
        echo "FAIL ($3): expected a failure matching /$2/, got (status $rc):"; echo "$out"; failures=$((failures + 1))
    else
        echo "ok: $3"
    fi
}

fresh_copy
expect pass '' "the tree as it is"

# file | planted line | expected message | what it shows
while IFS='|' read -r file line pattern what; do
    [ -n "$file" ] || continue
    fresh_copy
    plant "$file" "$line"
    expect fail "$pattern" "$what"
done <<'CASES'
panes/pane_caption.cpp|#include "app/tarvel_module.h"|pane_caption.cpp \(panes\) includes "app/tarvel_module.h" \(app\)|a GUI folder reaching up into app
ops/engine/rename_mask.cpp|#include "ops/operation_runner.h"|rename_mask.cpp \(ops/engine\) includes "ops/operation_runner.h" \(ops\)|an engine file reaching its GUI folder
engine/catalogue.cpp|#include "app/engine/launcher.h"|^layer rule: the includes between folders close a cycle|engine and app/engine including each other
resources/xrc.h|#include "panes/pane_caption.h"|^layer rule: the includes between folders close a cycle|resources and panes including each other
cli/tpfs_list.cpp|#include "panes/pane.h"|tpfs_list.cpp \(cli\) includes "panes/pane.h" \(panes\)|tpfs reaching the GUI
fs/memory.cpp|#include "engine/catalogue.h"|memory.cpp \(fs\) includes "engine/catalogue.h" \(engine\)|the file-system layer reaching the engine
CASES

# A tp_engine file outside an engine folder.
fresh_copy
printf '%s\n' "$work/src/panes/pane_caption.h" >>"$work/lists/tp_engine.txt"
expect fail 'pane_caption.h belongs to tp_engine but lies outside an engine folder' "an engine file in a GUI folder"

exit $((failures > 0))
