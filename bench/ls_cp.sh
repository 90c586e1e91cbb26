# tpfs ls -l on a folder of 100,000 files against ls -l -U and ls -l --sort=extension, and
# tpfs cp -r of a tree (many small files and one large file) against cp -r, and the copy of
# $files small files by tpfs cp -r and tpfs op copy against cp -r.
# Sourced by bench/run (which provides lib.sh); TP_BENCH_FILES and TP_BENCH_LARGE_MB scale it down.
files=${TP_BENCH_FILES:-100000}
large_mb=${TP_BENCH_LARGE_MB:-256}

flat="$BENCH_TMP/flat"
mkdir -p "$flat"
# Names with a spread of extensions, so that sorting by extension has work to do.
awk -v n="$files" 'BEGIN { split("txt dat c h cpp md png jpg tar gz", ext, " ");
    for (i = 0; i < n; i++) printf "file%06d.%s\n", i, ext[i % 10 + 1] }' |
    (cd "$flat" && xargs touch)

measure "tpfs ls -l" "$TPFS" ls -l "$flat"
measure "ls -l -U" ls -l -U "$flat"
measure "ls -l --sort=extension" ls -l --sort=extension "$flat"
row "ls -l, $files files" "tpfs ls -l" "ls -l -U"
row "ls -l, $files files" "tpfs ls -l" "ls -l --sort=extension"
rm -rf "$flat"

tree="$BENCH_TMP/tree"
for d in $(seq 0 199); do
    mkdir -p "$tree/d$d/sub"
    for f in $(seq 0 49); do printf '%*s' $(( (f * 97 + d) % 4096 + 1 )) "$d.$f" > "$tree/d$d/sub/f$f"; done
done
head -c $(( large_mb * 1024 * 1024 )) /dev/urandom > "$tree/large.bin"

BEFORE='rm -rf "$BENCH_TMP/ours"; settle' measure "tpfs cp -r" "$TPFS" cp -r "$tree" "$BENCH_TMP/ours"
BEFORE='rm -rf "$BENCH_TMP/theirs"; settle' measure "cp -r" cp -r "$tree" "$BENCH_TMP/theirs"
row "cp -r, 10,000 small + ${large_mb} MB" "tpfs cp -r" "cp -r"
rm -rf "$tree" "$BENCH_TMP/ours" "$BENCH_TMP/theirs"

# The copy row of the table: $files small files (64 to 400 bytes) in folders of 100, by
# tpfs cp -r and tpfs op copy (both the panes' transfer) against cp -r.
small="$BENCH_TMP/small"
awk -v root="$small" -v n="$files" 'BEGIN {
    srand(7)
    for (d = 0; d * 100 < n; d++) system("mkdir -p " root "/d" d)
    for (i = 0; i < n; i++) {
        f = root "/d" int(i / 100) "/file" i ".txt"
        k = 64 + int(rand() * 336)
        s = ""
        while (length(s) < k) s = s "entry " i " line " length(s) " of a small text file\n"
        printf "%s", substr(s, 1, k) > f
        close(f)
    }
}'
BEFORE='rm -rf "$BENCH_TMP/ours"; settle' measure "tpfs cp -r" "$TPFS" cp -r "$small" "$BENCH_TMP/ours"
BEFORE='rm -rf "$BENCH_TMP/ours"; settle' measure "tpfs op copy" "$TPFS" op copy "$small" "$BENCH_TMP/ours"
BEFORE='rm -rf "$BENCH_TMP/theirs"; settle' measure "cp -r" cp -r "$small" "$BENCH_TMP/theirs"
row "tpfs cp -r, $files small files" "tpfs cp -r" "cp -r"
row "tpfs op copy, $files small files" "tpfs op copy" "cp -r"
rm -rf "$small" "$BENCH_TMP/ours" "$BENCH_TMP/theirs"
