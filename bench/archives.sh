# Archives: listing and extracting a zip of 100,000 small entries and a zip of about 1 GiB,
# cabinets of 20,000 small entries and of about 300 MB (read through the library helper), and
# packing trees into .zip and .tar.gz; tpfs against unzip, bsdtar, 7z, cabextract, zip and tar.
# Sourced by bench/run (bench/lib.sh is loaded). Needs about 6 GiB in $BENCH_TMP.
set -euo pipefail

dir=$BENCH_TMP/archives
mkdir -p "$dir"

# 100,000 files of 64 to 400 bytes in 1,000 folders.
small=$dir/small
if [ ! -d "$small" ]; then
    mkdir -p "$small"
    awk -v root="$small" 'BEGIN {
        srand(7)
        for (d = 0; d < 1000; d++) system("mkdir -p " root "/d" d)
        for (i = 0; i < 100000; i++) {
            f = root "/d" (i % 1000) "/file" i ".txt"
            n = 64 + int(rand() * 336)
            s = ""
            while (length(s) < n) s = s "entry " i " line " length(s) " of a small text file\n"
            printf "%s", substr(s, 1, n) > f
            close(f)
        }
    }'
fi
# About 1 GiB of zip: text that deflates to three quarters of its size, in 14 files.
big=$dir/big
if [ ! -d "$big" ]; then
    mkdir -p "$big"
    for i in $(seq 1 14); do head -c 75000000 /dev/urandom | base64 -w 100 > "$big/part$i.txt"; done
fi
[ -f "$dir/small.zip" ] || (cd "$small" && zip -q -r -1 "$dir/small.zip" .)
[ -f "$dir/big.zip" ] || (cd "$big" && zip -q -r -1 "$dir/big.zip" .)
pack_big=$dir/pack-big # 2 of the big files: 200 MB to deflate at level 9
if [ ! -d "$pack_big" ]; then mkdir -p "$pack_big" && cp "$big/part1.txt" "$big/part2.txt" "$pack_big/"; fi

out=$dir/out
fresh() { rm -rf "$out" && mkdir -p "$out"; settle; }

for set in small big; do
    zip=$dir/$set.zip
    label="zip of $( [ $set = small ] && echo '100k entries' || echo '1 GiB')"

    BEFORE=fresh measure "ls-ours" "$TPFS" ls -R "$zip/"
    BEFORE=fresh measure "unzip -l" unzip -l "$zip"
    BEFORE=fresh measure "bsdtar -tf" bsdtar -tf "$zip"
    BEFORE=fresh measure "7z l" 7z l "$zip"
    for theirs in "unzip -l" "bsdtar -tf" "7z l"; do row "ls -R, $label" "ls-ours" "$theirs"; done

    BEFORE=fresh measure "cp-ours" "$TPFS" cp -r "$zip/" "$out"
    BEFORE=fresh measure "unzip -q" unzip -q "$zip" -d "$out"
    BEFORE=fresh measure "bsdtar -xf" bsdtar -xf "$zip" -C "$out"
    BEFORE=fresh measure "7z x" 7z x -y -o"$out" "$zip"
    for theirs in "unzip -q" "bsdtar -xf" "7z x"; do row "cp -r, $label" "cp-ours" "$theirs"; done
done

# Cabinets (gcab, MS-ZIP): the first 20,000 small files (200 folders), and three big files.
if [ ! -f "$dir/small.cab" ]; then
    # One command line (about 440 KB of names): a cabinet is written whole by one gcab.
    (cd "$small" && gcab -cz "$dir/small.cab" $(find $(printf 'd%d ' $(seq 0 199)) -type f | sort))
fi
[ -f "$dir/big.cab" ] || (cd "$big" && gcab -cz "$dir/big.cab" part1.txt part2.txt part3.txt)
for set in small big; do
    cab=$dir/$set.cab
    label="cab of $( [ $set = small ] && echo '20k entries' || echo '300 MB')"
    fresh; measure "ls-ours" "$TPFS" ls -R "$cab/"
    fresh; measure "cabextract -l" cabextract -l "$cab"
    fresh; measure "7z l" 7z l "$cab"
    for theirs in "cabextract -l" "7z l"; do row "ls -R, $label" "ls-ours" "$theirs"; done
    fresh; measure "cp-ours" "$TPFS" cp -r "$cab/" "$out"
    fresh; measure "cabextract -q" cabextract -q -d "$out" "$cab"
    fresh; measure "7z x" 7z x -y -o"$out" "$cab"
    for theirs in "cabextract -q" "7z x"; do row "cp -r, $label" "cp-ours" "$theirs"; done
done

for set in small pack-big; do
    tree=$dir/$set
    label=$( [ $set = small ] && echo '100k files' || echo '200 MB')
    BEFORE=fresh measure "pack-zip" "$TPFS" pack zip "$out/a.zip" "$tree"
    cd "$dir"; BEFORE=fresh measure "zip -r -9" zip -q -r -9 "$out/a.zip" "$set"; cd - >/dev/null
    row "pack .zip, $label" "pack-zip" "zip -r -9"
    BEFORE=fresh measure "pack-tgz" "$TPFS" pack tgz "$out/a.tgz" "$tree"
    cd "$dir"; BEFORE=fresh measure "tar czf" tar czf "$out/a.tgz" "$set"; cd - >/dev/null
    # gzip members are written at level 9; tar czf uses gzip's default 6. The same level:
    cd "$dir"; BEFORE=fresh measure "tar cf | gzip -9" bash -c 'tar cf - "$1" | gzip -9 > "$2"' _ "$set" "$out/a.tgz"; cd - >/dev/null
    row "pack .tar.gz, $label" "pack-tgz" "tar czf"
    row "pack .tar.gz, $label" "pack-tgz" "tar cf | gzip -9"
done
rm -rf "$out"
