# Compress: packing a generated tree of about 1 GiB (text that deflates to three quarters, random
# bytes that do not compress, a repetitive log, and small files, over 16 folders) with tpfs pack
# into zip, tar.gz, tar.bz2 and iso, against zip -r -9, tar czf, tar cjf and
# xorriso -as mkisofs -J. tpfs writes gzip at level 9, as the compress command does; tar czf uses
# gzip's default level 6. Sourced by bench/run (bench/lib.sh is loaded); needs about 4 GiB in
# $BENCH_TMP. Not run by CI.
set -euo pipefail

dir=$BENCH_TMP/compress
tree=$dir/tree
if [ ! -d "$tree" ]; then
    for d in $(seq -w 0 15); do
        mkdir -p "$tree/folder $d/sub"
        head -c 18000000 /dev/urandom | base64 -w 100 > "$tree/folder $d/text.txt"
        head -c 16000000 /dev/urandom > "$tree/folder $d/sub/random.bin"
        # yes ends on SIGPIPE when head has enough.
        { yes "2024-05-01 12:00:00 service: request handled in 3 ms, nothing to report" || true; } |
            head -c 24000000 > "$tree/folder $d/service.log"
        for i in $(seq 1 200); do head -c 3072 /dev/urandom | base64 > "$tree/folder $d/sub/note $i.txt"; done
    done
fi
mb=$(( $(du -sm "$tree" | cut -f1) ))

out=$dir/out
fresh() { rm -rf "$out" && mkdir -p "$out"; settle; }

BEFORE=fresh measure "tpfs pack zip" "$TPFS" pack zip "$out/ours.zip" "$tree/"
BEFORE=fresh measure "zip -r -9" sh -c 'cd "$1" && zip -q -r -9 "$2" .' - "$tree" "$out/theirs.zip"
row "pack zip, ${mb} MiB" "tpfs pack zip" "zip -r -9"

BEFORE=fresh measure "tpfs pack tar.gz" "$TPFS" pack tar.gz "$out/ours.tar.gz" "$tree/"
BEFORE=fresh measure "tar czf" tar czf "$out/theirs.tar.gz" -C "$tree" .
row "pack tar.gz, ${mb} MiB" "tpfs pack tar.gz" "tar czf"

BEFORE=fresh measure "tpfs pack tar.bz2" "$TPFS" pack tar.bz2 "$out/ours.tar.bz2" "$tree/"
BEFORE=fresh measure "tar cjf" tar cjf "$out/theirs.tar.bz2" -C "$tree" .
row "pack tar.bz2, ${mb} MiB" "tpfs pack tar.bz2" "tar cjf"

BEFORE=fresh measure "tpfs pack iso" "$TPFS" pack iso "$out/ours.iso" "$tree/"
BEFORE=fresh measure "xorriso -as mkisofs -J" xorriso -as mkisofs -quiet -J -o "$out/theirs.iso" "$tree"
row "pack iso, ${mb} MiB" "tpfs pack iso" "xorriso -as mkisofs -J"
rm -rf "$out"
