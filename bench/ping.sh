# Ping: 20 echo requests to 127.0.0.1 through the ping dialog's worker run (net_probe) against
# iputils ping -c 20: average round trip, CPU time and peak memory. SNTP: one query to chronyd on
# loopback (unpacked by scripts/setup.sh), compared with the system clock.
# Sourced by bench/run (which provides lib.sh). A command that fails fails the benchmark.
probe=${NET_PROBE:-$BENCH_ROOT/build/bench/net_probe}
chronyd=${TP_CHRONYD:-/opt/wxtwinpane-peers/chrony/usr/sbin/chronyd}
count=20

# timed OUT CMD...: runs CMD with its output in OUT; sets CPU (user + system seconds) and KB.
timed() {
    local out=$1; shift
    if ! /usr/bin/time -o "$BENCH_TMP/.time" -f '%U %S %M' "$@" >"$out" 2>&1; then
        echo "ping bench: '$*' failed:" >&2
        cat "$out" >&2
        exit 1
    fi
    read -r user system KB < <(tail -n 1 "$BENCH_TMP/.time")
    CPU=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

timed "$BENCH_TMP/ours.txt" "$probe" ping 127.0.0.1 $count
our_cpu=$CPU our_kb=$KB
replies=$(grep -c '^Reply\[' "$BENCH_TMP/ours.txt" || true)
if [ "$replies" -ne $count ]; then
    echo "ping bench: $replies of $count replies:" >&2
    cat "$BENCH_TMP/ours.txt" >&2
    exit 1
fi
# Our times are whole milliseconds, as the dialog shows them.
our_avg=$(sed -n 's/.* time=\([0-9]*\)ms .*/\1/p' "$BENCH_TMP/ours.txt" | awk '{ s += $1 } END { printf "%.3f", s / NR }')

timed "$BENCH_TMP/theirs.txt" ping -c $count 127.0.0.1
their_cpu=$CPU their_kb=$KB
their_avg=$(sed -n 's|^rtt .* = [0-9.]*/\([0-9.]*\)/.*|\1|p' "$BENCH_TMP/theirs.txt")
[ -n "$their_avg" ] || { echo "ping bench: no average in ping's report" >&2; exit 1; }

awk -v n="ping 127.0.0.1 x$count: avg rtt" -v o="$our_avg" -v t="$their_avg" \
    'BEGIN { printf "%-34s %-22s %7.3fms %7.3fms %+6.3f (ms)\n", n, "ping -c 20", o, t, o - t }'
awk -v n="ping 127.0.0.1 x$count: cpu, peak" -v o="$our_cpu" -v t="$their_cpu" -v om="$our_kb" -v tm="$their_kb" \
    'BEGIN { r = (t > 0) ? o / t : 0; printf "%-34s %-22s %8.2fs %8.2fs %6.2f %8d KB %8d KB\n", n, "ping -c 20", o, t, r, om, tm }'

if [ -x "$chronyd" ]; then
    conf="$BENCH_TMP/chrony"
    mkdir -p "$conf"
    chmod 0777 "$conf"
    port=$((20000 + RANDOM % 20000))
    printf 'port %d\nbindaddress 127.0.0.1\nallow\nlocal stratum 8\ncmdport 0\npidfile %s/pid\ndriftfile %s/drift\n' \
        "$port" "$conf" "$conf" >"$conf/chrony.conf"
    # -x: never touches the clock; as root it drops to user nobody.
    user_args=()
    [ "$(id -u)" -eq 0 ] && user_args=(-u nobody)
    "$chronyd" -x -U -d "${user_args[@]}" -f "$conf/chrony.conf" >"$conf/log" 2>&1 &
    chrony_pid=$!
    answer=""
    for _ in $(seq 50); do
        if answer=$("$probe" sntp "127.0.0.1:$port" 2>&1); then break; fi
        sleep 0.1
    done
    now=$(date +%s)
    kill "$chrony_pid" 2>/dev/null || true
    wait "$chrony_pid" 2>/dev/null || true
    if ! [[ "$answer" =~ ^[0-9]+$ ]]; then
        echo "ping bench: SNTP from chronyd failed: $answer" >&2
        cat "$conf/log" >&2
        exit 1
    fi
    printf "%-34s %-22s %8ds %8ds %+6d (s)\n" "sntp from chronyd on loopback" "system clock" "$answer" "$now" \
        $((answer - now))
else
    echo "sntp from chronyd: skipped, $chronyd is missing (scripts/setup.sh unpacks it)" >&2
fi
