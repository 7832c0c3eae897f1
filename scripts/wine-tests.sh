#!/usr/bin/env bash
# The Windows x64 tests under Wine, through CTest: the win64 build registers its test binaries
# with Wine as their emulator (scripts/wine-env.sh sets up the prefix and display), so this is
# `ctest --preset win64` with the old calling form kept.
#
#   scripts/wine-tests.sh [BUILD_DIR] [ctest arguments...]     (default build/win64)
#
# ZOLVA_WINE_TIMEOUT (seconds, default 300) bounds each test program.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/win64}
shift || true
build=${build%/}
build=${build%/bin}   # the old form named the binaries' folder
exec ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
