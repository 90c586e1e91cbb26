# Shared helpers of the benchmarks; sourced by bench/*.sh.
#
# measure LABEL CMD...   runs CMD $BENCH_RUNS times (default 3), each after the command in $BEFORE
#                        (default settle; set it for the call: BEFORE=fresh measure ...), which
#                        is not timed. Keeps the median wall time in SECONDS_OF and the largest peak
#                        RSS in KB_OF. A run that exits non-zero ends the label's runs and marks it
#                        failed (FAILED_OF: its exit status and last line of error output).
# row NAME OURS_LABEL THEIRS_LABEL   prints one table line with the ratio ours/theirs (below 1 is
#                        faster); when either label failed the line says FAILED instead, and the
#                        row is recorded so that bench/run exits 1.
set -euo pipefail

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TPFS=${TPFS:-$BENCH_ROOT/build/tpfs}
BENCH_TMP=${BENCH_TMP:-$(mktemp -d "${TMPDIR:-/tmp}/tpbench-XXXXXX")}
BENCH_RUNS=${BENCH_RUNS:-3}
# The rows that failed, one per line (bench/run reads it at the end).
BENCH_FAILED_ROWS=${BENCH_FAILED_ROWS:-$BENCH_TMP/.failed-rows}
declare -A SECONDS_OF KB_OF FAILED_OF

# Drops the page cache where allowed so that every tool starts cold; otherwise runs warm for all.
settle() { sync; [ -w /proc/sys/vm/drop_caches ] && echo 3 > /proc/sys/vm/drop_caches || true; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() {
    local label=$1; shift
    local run status seconds kb peak=0 times=""
    unset "FAILED_OF[$label]"
    for ((run = 0; run < BENCH_RUNS; run++)); do
        eval "${BEFORE:-settle}"
        # time writes its report to a file: the command's output is discarded, its errors kept
        # for the message of a failed row.
        status=0
        /usr/bin/time -o "$BENCH_TMP/.time" -f '%e %M' "$@" >/dev/null 2>"$BENCH_TMP/.stderr" || status=$?
        if [ "$status" -ne 0 ]; then
            FAILED_OF[$label]="exit $status: $(tail -n 1 "$BENCH_TMP/.stderr")"
            break
        fi
        read -r seconds kb < <(tail -n 1 "$BENCH_TMP/.time")
        times+="$seconds"$'\n'
        if (( kb > peak )); then peak=$kb; fi
    done
    SECONDS_OF[$label]=$(printf '%s' "$times" | median)
    KB_OF[$label]=$peak
}

row() {
    local name=$1 ours=$2 theirs=$3 label
    for label in "$ours" "$theirs"; do
        if [ -n "${FAILED_OF[$label]:-}" ]; then
            printf "%-34s %-22s FAILED: %s: %s\n" "$name" "$theirs" "$label" "${FAILED_OF[$label]}"
            printf '%s (%s)\n' "$name" "$label" >> "$BENCH_FAILED_ROWS"
            return 0
        fi
    done
    awk -v n="$name" -v o="${SECONDS_OF[$ours]}" -v t="${SECONDS_OF[$theirs]}" \
        -v om="${KB_OF[$ours]}" -v tm="${KB_OF[$theirs]}" -v tl="$theirs" \
        'BEGIN { r = (t > 0) ? o / t : 0; printf "%-34s %-22s %8.2fs %8.2fs %6.2f %8d KB %8d KB\n", n, tl, o, t, r, om, tm }'
}

header() {
    printf "%-34s %-22s %9s %9s %6s %11s %11s\n" "benchmark" "against" "ours" "theirs" "ratio" "our peak" "their peak"
    printf "(median of %d runs each; peak: the largest resident size of a run)\n" "$BENCH_RUNS"
}
