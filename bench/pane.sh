# Panes: reading and sorting a folder of 100,000 entries in the pane's code path (pane_list)
# against `ls -l --sort=extension`, and the real pane under Xvfb (pane_gui_bench): opening the
# folder, sorting it by every order and scrolling it page by page.
# Sourced by bench/run (bench/lib.sh is loaded).
set -euo pipefail

dir=$BENCH_TMP/pane
big=$dir/big
PANE_LIST=${PANE_LIST:-$BENCH_ROOT/build/bench/pane_list}
PANE_GUI=${PANE_GUI:-$BENCH_ROOT/build/bench/pane_gui_bench}
if [ ! -d "$big" ]; then
    mkdir -p "$big"
    # 100,000 small files with mixed names, extensions and sizes, and 1,000 folders.
    (cd "$big" && awk 'BEGIN {
        srand(11)
        split("txt c h jpg png zip tar.gz md pdf", ext, " ")
        for (i = 0; i < 99000; i++) {
            f = sprintf("file%d_%c%c.%s", i, 97 + int(rand() * 26), 97 + int(rand() * 26), ext[1 + i % 9])
            printf "%*s", int(rand() * 200), "" > f
            close(f)
        }
        for (i = 0; i < 1000; i++) system("mkdir dir" i)
    }')
fi

measure "pane-ext" "$PANE_LIST" "$big"
measure "ls -l --sort=extension" ls -l --sort=extension "$big"
row "read+sort 100k, extension" "pane-ext" "ls -l --sort=extension"
measure "pane-all" "$PANE_LIST" --all-orders "$big"
row "read+sort 100k, 7 orders" "pane-all" "ls -l --sort=extension"
measure "pane-name" "$PANE_LIST" --sort name "$big"
measure "ls -l" ls -l "$big"
row "read+sort 100k, name" "pane-name" "ls -l"

if [ -x "$PANE_GUI" ] && command -v xvfb-run >/dev/null; then
    home=$dir/home
    mkdir -p "$home"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local TMPDIR=$dir \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$PANE_GUI" "$big" | sed 's/^/  pane under Xvfb: /'
fi
