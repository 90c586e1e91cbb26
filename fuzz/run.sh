#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS on a scratch copy of its seed corpus.
set -euo pipefail
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
found=0
for bin in "$build"/fuzz/*_fuzz; do
    [ -x "$bin" ] || continue
    found=1
    name=$(basename "$bin" _fuzz)
    mkdir -p "$scratch/$name" "$build/fuzz-artifacts"
    seeds="$here/corpus/$name"
    [ -d "$seeds" ] || seeds=""
    echo "-- fuzz $name for ${seconds}s"
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$name-" "$scratch/$name" $seeds 2>&1 | tail -n 12
done
[ $found = 1 ] || echo "no fuzz targets built"
