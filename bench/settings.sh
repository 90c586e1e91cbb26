# The settings dialog in the real program under Xvfb, driven by xdotool as a person would:
# Ctrl+F9 until the dialog is on the screen, and OK until it is gone again (the options are
# applied, the panes re-read and the store saved before the dialog closes), each against
# `zenity --forms` with 40 fields from its start until its window is on the screen. Then the
# resident size after 20 open/cancel cycles against the size after the first.
# Sourced by bench/run (bench/lib.sh is loaded).
set -euo pipefail

TWINPANE=${TWINPANE:-$BENCH_ROOT/build/twinpane}
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null || ! command -v zenity >/dev/null; then
    echo "settings: xvfb-run, xdotool and zenity are needed" >&2
    exit 1
fi
dir=$BENCH_TMP/settings
mkdir -p "$dir/home"
script=$dir/drive.sh
cat > "$script" <<'DRIVE'
#!/usr/bin/env bash
# Runs inside xvfb-run: prints "open SECONDS", "ok SECONDS", "zenity SECONDS" lines and
# "rss1 KB", "rss20 KB".
set -euo pipefail
runs=$1 twinpane=$2
now() { date +%s.%N; }
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
wait_shown() { local i; for ((i = 0; i < 3000; i++)); do visible "$1" && return 0; sleep 0.005; done; return 1; }
wait_gone() { local i; for ((i = 0; i < 3000; i++)); do visible "$1" || return 0; sleep 0.005; done; return 1; }
openbox >/dev/null 2>&1 &
"$twinpane" --sdi >/dev/null 2>&1 &
pid=$!
wait_shown 'wxTwinpane [0-9]' || { echo "the program's window did not appear" >&2; exit 1; }
sleep 1
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"; }
for ((r = 0; r < runs; r++)); do
    xdotool search --onlyvisible --name 'wxTwinpane [0-9]' windowactivate --sync 2>/dev/null || true
    t0=$(now); xdotool key ctrl+F9
    wait_shown '^Options$' || { echo "the dialog did not open" >&2; exit 1; }
    t1=$(now); echo "open $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')"
    sleep 0.3
    d=$(xdotool search --onlyvisible --name '^Options$' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$d")"
    xdotool mousemove --window "$d" --sync $((WIDTH - 50)) $((HEIGHT - 26))
    t0=$(now); xdotool click 1
    wait_gone '^Options$' || { echo "OK did not close the dialog" >&2; exit 1; }
    t1=$(now); echo "ok $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')"
    sleep 0.3
done
fields=()
for ((f = 1; f <= 40; f++)); do fields+=(--add-entry="Field $f"); done
for ((r = 0; r < runs; r++)); do
    t0=$(now)
    zenity --forms --title="Zenity forms" "${fields[@]}" >/dev/null 2>&1 &
    z=$!
    wait_shown '^Zenity forms$' || { echo "zenity did not show its window" >&2; exit 1; }
    t1=$(now); echo "zenity $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')"
    kill "$z" 2>/dev/null || true; wait "$z" 2>/dev/null || true
done
for ((c = 1; c <= 20; c++)); do
    xdotool search --onlyvisible --name 'wxTwinpane [0-9]' windowactivate --sync 2>/dev/null || true
    xdotool key ctrl+F9
    wait_shown '^Options$' || { echo "the dialog did not open" >&2; exit 1; }
    xdotool search --onlyvisible --name '^Options$' windowactivate --sync 2>/dev/null || true
    xdotool key Escape
    wait_gone '^Options$' || { echo "Escape did not close the dialog" >&2; exit 1; }
    sleep 0.2
    [ "$c" -eq 1 ] && echo "rss1 $(rss)"
done
echo "rss20 $(rss)"
xdotool key F10 || true
wait "$pid" 2>/dev/null || true
DRIVE
chmod +x "$script"
out=$dir/out.txt
status=0
HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local TMPDIR=$dir \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$script" "$BENCH_RUNS" "$TWINPANE" > "$out" 2> "$dir/err.txt" || status=$?
pick() { awk -v k="$1" '$1 == k { print $2 }' "$out"; }
for label in open ok zenity; do
    if [ "$status" -ne 0 ]; then
        FAILED_OF[$label]="exit $status: $(tail -n 1 "$dir/err.txt")"
    else
        SECONDS_OF[$label]=$(pick "$label" | median)
        KB_OF[$label]=0
    fi
done
row "settings: Ctrl+F9 to dialog shown" open zenity
row "settings: OK to applied and closed" ok zenity
if [ "$status" -eq 0 ]; then
    awk -v a="$(pick rss1)" -v b="$(pick rss20)" 'BEGIN {
        printf "%-34s %-22s %8d KB %8d KB %6.3f (goal: within 2%%)\n", "settings: RSS after 20 open/cancel", "after the first", b, a, b / a }'
fi
