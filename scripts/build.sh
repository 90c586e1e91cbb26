#!/usr/bin/env bash
# Configures and builds the program, tpfs and the tests into build/ (or $TP_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TP_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DTP_WERROR=ON "$@" >/dev/null
cmake --build "$dir"
