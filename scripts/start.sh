#!/usr/bin/env bash
# Installs what is needed, builds, and starts the file manager.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
TP_BUILD_DIR=build bash scripts/build.sh
exec ./build/twinpane "$@"
