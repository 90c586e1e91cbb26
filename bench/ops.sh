# The file manager's operations (tpfs op, the code the panes run) against the usual tools:
# copying a tree of 10,000 small files and one large file against cp -r, moving it to another file
# system against mv, deleting it against rm -r, and MD5 and CRC32 of the large file against md5sum
# and 7z h. Sourced by bench/run (which provides lib.sh); TP_BENCH_FILES and TP_BENCH_LARGE_MB
# scale it down. The other file system is /dev/shm when it is one, else the move stays on one.
files=${TP_BENCH_FILES:-10000}
large_mb=${TP_BENCH_LARGE_MB:-1024}

tree="$BENCH_TMP/optree"
dirs=$(( (files + 49) / 50 ))
for d in $(seq 0 $(( dirs - 1 ))); do
    mkdir -p "$tree/d$d"
    for f in $(seq 0 49); do printf '%*s' $(( (f * 97 + d) % 4096 + 1 )) "$d.$f" > "$tree/d$d/f$f"; done
done
head -c $(( large_mb * 1024 * 1024 )) /dev/urandom > "$tree/large.bin"
# Where the page cache cannot be dropped, the first reader would pay for the disk alone: every
# measurement starts from the same warm cache instead.
warm() { find "$1" -type f -exec cat {} + > /dev/null; }
# Before each run of a move or a delete: the tree to work on at $1 again (a copy of the tree when
# an earlier run took it away), and nothing at $2, where a move puts it.
again() {
    [ -d "$1" ] || cp -r "$tree" "$1"
    [ $# -lt 2 ] || rm -rf "$2"
    settle
}

BEFORE='rm -rf "$BENCH_TMP/ours"; settle; warm "$tree"' measure "tpfs op copy" "$TPFS" op copy "$tree" "$BENCH_TMP/ours"
BEFORE='rm -rf "$BENCH_TMP/theirs"; settle; warm "$tree"' measure "cp -r" cp -r "$tree" "$BENCH_TMP/theirs"
row "copy, $files small + ${large_mb} MB" "tpfs op copy" "cp -r"

other=$BENCH_TMP
if [ -d /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" != "$(stat -f -c %T "$BENCH_TMP")" ] &&
   [ "$(df --output=avail -k /dev/shm | tail -1)" -gt $(( large_mb * 1024 * 3 )) ]; then
    other=$(mktemp -d /dev/shm/tpbench-XXXXXX)
fi
BEFORE='again "$BENCH_TMP/ours" "$other/ours"' measure "tpfs op move" "$TPFS" op move "$BENCH_TMP/ours" "$other/ours"
BEFORE='again "$BENCH_TMP/theirs" "$other/theirs"' measure "mv" mv "$BENCH_TMP/theirs" "$other/theirs"
row "move to $( [ "$other" = "$BENCH_TMP" ] && echo 'the same' || echo 'another') fs" "tpfs op move" "mv"

BEFORE='again "$other/ours"' measure "tpfs op delete" "$TPFS" op delete "$other/ours"
BEFORE='again "$other/theirs"' measure "rm -r" rm -r "$other/theirs"
row "delete, $files small + ${large_mb} MB" "tpfs op delete" "rm -r"
[ "$other" != "$BENCH_TMP" ] && rm -rf "$other"

BEFORE='settle; warm "$tree/large.bin"' measure "tpfs md5" "$TPFS" md5 "$tree/large.bin"
BEFORE='settle; warm "$tree/large.bin"' measure "md5sum" md5sum "$tree/large.bin"
row "MD5 of ${large_mb} MB" "tpfs md5" "md5sum"
BEFORE='settle; warm "$tree/large.bin"' measure "tpfs crc" "$TPFS" crc "$tree/large.bin"
BEFORE='settle; warm "$tree/large.bin"' measure "7z h" 7z h -scrcCRC32 "$tree/large.bin"
row "CRC32 of ${large_mb} MB" "tpfs crc" "7z h"
rm -rf "$tree"
