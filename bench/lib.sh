# Shared helpers of the benchmarks; sourced by bench/*.sh.
#
# measure LABEL CMD...   runs CMD once, prints nothing, sets LAST_SECONDS and LAST_KB (peak RSS)
# row NAME OURS_LABEL THEIRS_LABEL   prints one table line with the ratio ours/theirs (below 1 is faster)
set -euo pipefail

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TPFS=${TPFS:-$BENCH_ROOT/build/tpfs}
BENCH_TMP=${BENCH_TMP:-$(mktemp -d "${TMPDIR:-/tmp}/tpbench-XXXXXX")}
declare -A SECONDS_OF KB_OF

measure() {
    local label=$1; shift
    local out
    # time writes its report to a file: the command's own output (stderr included) is discarded.
    /usr/bin/time -o "$BENCH_TMP/.time" -f '%e %M' "$@" >/dev/null 2>/dev/null || true
    out=$(tail -n 1 "$BENCH_TMP/.time")
    SECONDS_OF[$label]=${out% *}
    KB_OF[$label]=${out#* }
}

# Drops the page cache where allowed so that every tool starts cold; otherwise runs warm for all.
settle() { sync; [ -w /proc/sys/vm/drop_caches ] && echo 3 > /proc/sys/vm/drop_caches || true; }

row() {
    local name=$1 ours=$2 theirs=$3
    awk -v n="$name" -v o="${SECONDS_OF[$ours]}" -v t="${SECONDS_OF[$theirs]}" \
        -v om="${KB_OF[$ours]}" -v tm="${KB_OF[$theirs]}" -v tl="$theirs" \
        'BEGIN { r = (t > 0) ? o / t : 0; printf "%-34s %-22s %8.2fs %8.2fs %6.2f %8d KB %8d KB\n", n, tl, o, t, r, om, tm }'
}

header() {
    printf "%-34s %-22s %9s %9s %6s %11s %11s\n" "benchmark" "against" "ours" "theirs" "ratio" "our peak" "their peak"
}
