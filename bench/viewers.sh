# Viewers: finding a word on the last line of a 50 MiB text of a million lines as the text viewer
# does (read whole, decoded, searched without case) against `grep -F -i -n` (goal: at most 5
# times its time), and the candidates of a 4 GiB file, which must read at most 1 MiB (the row
# fails otherwise).
# Sourced by bench/run (bench/lib.sh is loaded).
set -euo pipefail

dir=$BENCH_TMP/viewers
TEXT_BENCH=${TEXT_BENCH:-$BENCH_ROOT/build/bench/text_viewer_bench}
mkdir -p "$dir"
text=$dir/million.txt
if [ ! -f "$text" ]; then
    awk 'BEGIN { srand(5); for (i = 1; i < 1000000; i++) { printf "line %07d", i; n = int(rand() * 8);
                 for (k = 0; k < n; k++) printf " word%d", int(rand() * 1000); printf "\n" }
                 print "the last line holds Zebracorn once" }' > "$text"
    # Fill up to 50 MiB with longer lines before the last one is kept out of it: pad every line.
    awk '{ printf "%-52s\n", $0 }' "$text" > "$text.tmp" && mv "$text.tmp" "$text"
fi
measure "text viewer find" "$TEXT_BENCH" find "$text" zebracorn
measure "grep -F -i -n" grep -F -i -n zebracorn "$text"
row "find last line, 50 MiB text" "text viewer find" "grep -F -i -n"

big=$dir/sparse-4g.bin
[ -f "$big" ] || { printf 'some text first\n' > "$big"; truncate -s 4G "$big"; }
measure "viewer candidates" "$TEXT_BENCH" candidates "$big"
measure "head -c 1024" head -c 1024 "$big"
row "candidates of a 4 GiB file" "viewer candidates" "head -c 1024"
