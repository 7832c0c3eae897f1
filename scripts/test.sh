#!/usr/bin/env bash
# Every test: Linux build + tests, the same under ASan/UBSan, both Windows builds, the
# Windows x64 tests under Wine, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
step() { printf '\n=== %s (%ds)\n' "$*" $((SECONDS - start)); }

step "dependencies"
bash scripts/deps.sh
bash scripts/thirdparty.sh

jobs=$(nproc)
for preset in linux linux-asan; do
  step "build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  step "test $preset"
  ctest --preset "$preset" -j "$jobs"
done

for preset in win32 win64; do
  step "build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

step "win64 tests under Wine"
bash scripts/wine-tests.sh build/win64/bin

step "fuzz targets (short runs)"
bash scripts/fuzz.sh 10

step "all tests passed"
