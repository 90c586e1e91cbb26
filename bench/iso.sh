# ISO 9660 images: writing an image of a generated tree (half in 16 large files, half in 64 KiB
# files spread over 64 folders) with tpfs pack iso against xorriso -as mkisofs -J and
# genisoimage -J, then extracting that image with tpfs cp against bsdtar -xf and xorriso -osirrox.
# ISO_BENCH_MB sets the size of the tree (default 1024). Sourced by bench/run.
mb=${ISO_BENCH_MB:-1024}
dir=$BENCH_TMP/iso
src=$dir/src
mkdir -p "$dir"
python3 - "$src" "$mb" <<'PY'
import os, sys
root, mb = sys.argv[1], int(sys.argv[2])
block = os.urandom(1 << 20)
def fill(path, size, seed):
    with open(path, "wb") as f:
        off = seed * 4099 % len(block)
        while size > 0:
            n = min(size, len(block) - off)
            f.write(block[off:off + n]); size -= n; off = 0
half = mb << 19
os.makedirs(os.path.join(root, "large"), exist_ok=True)
for i in range(16):
    fill(os.path.join(root, "large", "video file %02d.bin" % i), half // 16, i)
small = half // 65536
for i in range(small):
    d = os.path.join(root, "small", "folder %02d" % (i % 64), "sub")
    os.makedirs(d, exist_ok=True)
    fill(os.path.join(d, "document-%05d.dat" % i), 65536, i + 16)
PY

BEFORE='rm -f "$dir/ours.iso"; settle' measure "tpfs pack iso" "$TPFS" pack iso "$dir/ours.iso" "$src/"
BEFORE='rm -f "$dir/xorriso.iso"; settle' measure "xorriso -as mkisofs -J" xorriso -as mkisofs -quiet -J -o "$dir/xorriso.iso" "$src"
BEFORE='rm -f "$dir/genisoimage.iso"; settle' measure "genisoimage -J" genisoimage -quiet -J -o "$dir/genisoimage.iso" "$src"
row "iso write ${mb} MiB" "tpfs pack iso" "xorriso -as mkisofs -J"
row "iso write ${mb} MiB" "tpfs pack iso" "genisoimage -J"

BEFORE='rm -rf "$dir/out-tpfs"; settle' measure "tpfs cp -r" "$TPFS" cp -r "$dir/ours.iso/" "$dir/out-tpfs"
BEFORE='rm -rf "$dir/out-bsdtar"; mkdir -p "$dir/out-bsdtar"; settle' measure "bsdtar -xf" bsdtar -xf "$dir/ours.iso" -C "$dir/out-bsdtar"
BEFORE='rm -rf "$dir/out-xorriso"; settle' measure "xorriso -osirrox" xorriso -osirrox on -indev "$dir/ours.iso" -extract / "$dir/out-xorriso"
row "iso extract ${mb} MiB" "tpfs cp -r" "bsdtar -xf"
row "iso extract ${mb} MiB" "tpfs cp -r" "xorriso -osirrox"
if ! diff -r -q "$src" "$dir/out-tpfs" >/dev/null || ! diff -r -q "$src" "$dir/out-bsdtar" >/dev/null; then
    echo "iso: the extracted trees differ from the source" >&2
    echo "iso extract ${mb} MiB (the extracted trees differ from the source)" >> "$BENCH_FAILED_ROWS"
fi
rm -rf "$dir"
