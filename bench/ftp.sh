# FTP on loopback vsftpd (anonymous, chrooted; needs root for vsftpd's chroot): tpfs ls -l of a
# folder of 10,000 files against lftp cls -l and curl, downloads and uploads of one large file
# against curl (plain and explicit TLS), a tree of 1,000 small files down and up against lftp
# mirror, and the memory of a listing of 100,000 entries.
# Sourced by bench/run (which provides lib.sh). TP_BENCH_FTP_MB (1024) and TP_BENCH_FTP_FILES
# (10,000) scale it down.
large_mb=${TP_BENCH_FTP_MB:-1024}
files=${TP_BENCH_FTP_FILES:-10000}
fixtures="$BENCH_ROOT/tests/fixtures/ftp"

root="$BENCH_TMP/ftproot"
pub="$root/pub"
mkdir -p "$pub/many" "$pub/small" "$pub/huge"
chmod 755 "$root"
(cd "$pub/many" && seq -f "file%06g.txt" 1 "$files" | xargs touch)
(cd "$pub/huge" && seq -f "entry%06g.dat" 1 100000 | xargs touch)
for d in $(seq 0 19); do
    mkdir -p "$pub/small/d$d"
    for f in $(seq 0 49); do printf '%*s' $(( (f * 131 + d) % 8192 + 1 )) "$d.$f" > "$pub/small/d$d/f$f"; done
done
head -c $(( large_mb * 1024 * 1024 )) /dev/urandom > "$pub/big.bin"
cp -r "$pub/small" "$BENCH_TMP/small-local"
chown -R ftp "$pub"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$BENCH_TMP/cert.pem" -out "$BENCH_TMP/cert.pem" 2>/dev/null

# The server runs until its standard input closes (the descriptor below, at the end).
exec {server_in}> >("$fixtures/vsftpd_server.sh" "$root" "$BENCH_TMP/cert.pem" > "$BENCH_TMP/port")
for _ in $(seq 100); do [ -s "$BENCH_TMP/port" ] && break; sleep 0.1; done
port=$(cat "$BENCH_TMP/port")
url="ftp://127.0.0.1:$port/pub"
plain="env TPFS_FTP_TLS=off"
tls="env TPFS_FTP_TLS=require TPFS_FTP_CAFILE=$BENCH_TMP/cert.pem"
lftp_plain="set ftp:ssl-allow no; open ftp://127.0.0.1:$port"

measure "tpfs ls -l (ftp)" $plain "$TPFS" ls -l "$url/many/"
measure "lftp cls -l" lftp -c "$lftp_plain; cls -l /pub/many/"
measure "curl (LIST)" curl -sS "$url/many/"
row "ftp ls -l, $files files" "tpfs ls -l (ftp)" "lftp cls -l"
row "ftp ls -l, $files files" "tpfs ls -l (ftp)" "curl (LIST)"

for mode in plain tls; do
    if [ "$mode" = plain ]; then run=$plain; curl_tls=(); else run=$tls; curl_tls=(--ssl-reqd --cacert "$BENCH_TMP/cert.pem"); fi
    BEFORE='rm -f "$BENCH_TMP/down"; settle' measure "tpfs cp down ($mode)" $run "$TPFS" cp "$url/big.bin" "$BENCH_TMP/down"
    BEFORE='rm -f "$BENCH_TMP/down"; settle' measure "curl -o ($mode)" curl -sS "${curl_tls[@]}" -o "$BENCH_TMP/down" "$url/big.bin"
    row "ftp download ${large_mb} MB, $mode" "tpfs cp down ($mode)" "curl -o ($mode)"
    BEFORE='rm -f "$pub/up.bin"; settle' measure "tpfs cp up ($mode)" $run "$TPFS" cp "$pub/big.bin" "$url/up.bin"
    BEFORE='rm -f "$pub/up.bin"; settle' measure "curl -T ($mode)" curl -sS "${curl_tls[@]}" -T "$pub/big.bin" "$url/up.bin"
    row "ftp upload ${large_mb} MB, $mode" "tpfs cp up ($mode)" "curl -T ($mode)"
done
rm -f "$BENCH_TMP/down" "$pub/up.bin"

BEFORE='rm -rf "$BENCH_TMP/m"; settle' measure "tpfs cp -r down (ftp)" $plain "$TPFS" cp -r "$url/small" "$BENCH_TMP/m"
BEFORE='rm -rf "$BENCH_TMP/m"; settle' measure "lftp mirror" lftp -c "$lftp_plain; mirror /pub/small $BENCH_TMP/m"
row "ftp 1,000 small files down" "tpfs cp -r down (ftp)" "lftp mirror"
BEFORE='rm -rf "$pub/up"; settle' measure "tpfs cp -r up (ftp)" $plain "$TPFS" cp -r "$BENCH_TMP/small-local" "$url/up"
BEFORE='rm -rf "$pub/up"; settle' measure "lftp mirror -R" lftp -c "$lftp_plain; mirror -R $BENCH_TMP/small-local /pub/up"
row "ftp 1,000 small files up" "tpfs cp -r up (ftp)" "lftp mirror -R"

# Memory: the peak of a listing of 100,000 entries over that of an empty folder, per entry.
mkdir -p "$pub/none" && chown ftp "$pub/none"
measure "tpfs ls -l 100,000 (ftp)" $plain "$TPFS" ls -l "$url/huge/"
measure "tpfs ls -l empty (ftp)" $plain "$TPFS" ls -l "$url/none/"
row "ftp ls -l, 100,000 entries" "tpfs ls -l 100,000 (ftp)" "tpfs ls -l empty (ftp)"
if [ -z "${FAILED_OF[tpfs ls -l 100,000 (ftp)]:-}" ] && [ -z "${FAILED_OF[tpfs ls -l empty (ftp)]:-}" ]; then
    awk -v a="${KB_OF[tpfs ls -l 100,000 (ftp)]}" -v b="${KB_OF[tpfs ls -l empty (ftp)]}" \
        'BEGIN { printf "%-34s %d bytes per entry (peak over an empty listing)\n", "ftp listing memory", (a - b) * 1024 / 100000 }'
fi
exec {server_in}>&-
rm -rf "$root" "$BENCH_TMP/small-local" "$BENCH_TMP/m" "$BENCH_TMP/cert.pem"
