# Hex viewer and quick view, without a display (viewer_probe runs their code paths):
#   - tpfs hexdump of a file (HEX_DUMP_MB, default 1024 MiB) against xxd;
#   - the last page (Ctrl+End) of a 4 GiB sparse file against that of a 4 KiB file: time and
#     peak memory, and the probe fails when it read more than 1 MiB;
#   - Ctrl+End then 100 x Up in a 256 MiB deflated member (zip -9) against one unzip -p of it;
#   - the folder count of a 100,000-entry tree against du -sb, failing when it differs from find.
# Sourced by bench/run (bench/lib.sh is loaded).
set -euo pipefail

dir=$BENCH_TMP/hex
PROBE=${VIEWER_PROBE:-$BENCH_ROOT/build/bench/viewer_probe}
mkdir -p "$dir"
dump_mb=${HEX_DUMP_MB:-1024}

# Random bytes: the dump's work is the same for any content, and random data cannot be cached
# in a compressed form by anyone.
if [ ! -f "$dir/data.bin" ]; then
    head -c $((dump_mb << 20)) /dev/urandom > "$dir/data.bin"
fi
measure "tpfs hexdump" "$TPFS" hexdump "$dir/data.bin" "$dir/ours.txt"
measure "xxd" sh -c 'xxd "$1" > "$2"' sh "$dir/data.bin" "$dir/theirs.txt"
row "hexdump ${dump_mb} MiB" "tpfs hexdump" "xxd"
rm -f "$dir/ours.txt" "$dir/theirs.txt"

# The last page of a 4 GiB sparse file reads a block or two: at most 1 MiB, or the row fails.
truncate -s 4G "$dir/sparse4g"
printf 'the end' | dd of="$dir/sparse4g" bs=1 seek=$(((4 << 30) - 7)) conv=notrunc status=none
head -c 4096 /dev/urandom > "$dir/small4k"
measure "last page 4 GiB" "$PROBE" last-page "$dir/sparse4g" 50 $((1 << 20))
measure "last page 4 KiB" "$PROBE" last-page "$dir/small4k" 50
row "hex Ctrl+End, 4 GiB sparse" "last page 4 GiB" "last page 4 KiB"
"$PROBE" last-page "$dir/sparse4g" 50 | sed 's/^/  hex Ctrl+End, 4 GiB sparse: /'

# A 256 MiB member deflated with zip -9: Ctrl+End then 100 x Up, against inflating it once.
if [ ! -f "$dir/big.zip" ]; then
    awk 'BEGIN { srand(7); split("the file manager shows two panes of folders and archives copy move pack delete with care", w, " ")
                 while (n < 268435456) { s = w[1 + int(rand() * 16)] (rand() < 0.1 ? "\n" : " "); printf "%s", s; n += length(s) } }' \
        | head -c 268435456 > "$dir/big.txt"
    (cd "$dir" && zip -q -9 big.zip big.txt)
    rm -f "$dir/big.txt"
fi
measure "Ctrl+End, 100 x Up" "$PROBE" up "$dir/big.zip/big.txt" 50 100
measure "unzip -p" sh -c 'unzip -p "$1" big.txt > /dev/null' sh "$dir/big.zip"
row "hex 256 MiB deflated member" "Ctrl+End, 100 x Up" "unzip -p"

# The quick view's folder count of 100,000 entries, checked against find.
tree=$dir/tree
if [ ! -d "$tree" ]; then
    mkdir -p "$tree"
    (cd "$tree" && awk 'BEGIN {
        srand(13)
        for (d = 0; d < 1000; d++) system("mkdir -p d" int(d / 100) "/s" d)
        for (i = 0; i < 98990; i++) {
            f = sprintf("d%d/s%d/f%d", int(i % 1000 / 100), i % 1000, i)
            printf "%*s", int(rand() * 300), "" > f
            close(f)
        }
    }')
fi
files=$(find "$tree" -mindepth 1 ! -type d | wc -l)
folders=$(find "$tree" -mindepth 1 -type d | wc -l)
bytes=$(find "$tree" -mindepth 1 ! -type d -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
measure "quick view count" "$PROBE" count "$tree" "$files" "$folders" "$bytes"
measure "du -sb" du -sb "$tree"
row "folder count 100k entries" "quick view count" "du -sb"
