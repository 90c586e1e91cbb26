#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test:
#   1. the unit, command-line and GUI tests (GUI tests under Xvfb),
#   2. the libraries and unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. the Debian package: built, installed, run and removed again,
#   4. every libFuzzer target for a short while on its seed corpus.
# TP_FUZZ_SECONDS sets the time per fuzz target (default 20; 0 skips fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

echo "== build and test"
TP_BUILD_DIR=build bash scripts/build.sh
xvfb-run -a -s "-screen 0 1600x1000x24" \
    ctest --test-dir build --output-on-failure -j"$jobs" --timeout 900

echo "== sanitizers"
TP_BUILD_DIR=build-asan bash scripts/build.sh -DTP_SANITIZE=ON -DTP_GUI=OFF
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -L unit --output-on-failure -j"$jobs" --timeout 900

echo "== package"
bash scripts/package.sh

seconds=${TP_FUZZ_SECONDS:-20}
if [ "$seconds" != 0 ]; then
    echo "== fuzzing"
    CC=clang CXX=clang++ TP_BUILD_DIR=build-fuzz bash scripts/build.sh -DTP_FUZZ=ON -DTP_GUI=OFF -DTP_TESTS=OFF
    bash fuzz/run.sh build-fuzz "$seconds"
fi
echo "== all tests passed"
