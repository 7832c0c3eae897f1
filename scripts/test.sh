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

# A compiler cache kept with the user's other caches: a machine that keeps ~/.cache between
# runs (as it keeps the third-party builds) compiles only what changed. Paths inside the
# checkout are hashed relative to it, so another clone of the same tree hits the same entries.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=20G
fi

jobs=$(nproc)
# Runs a test preset; a test that skips without being listed in scripts/expected-skips.txt
# (plainly, or after "<preset>:") fails the run (a skip that hides a missing server or tool must not read as a pass).
run_tests() {
  local log
  log=$(mktemp)
  ctest --preset "$1" -j "$jobs" 2>&1 | tee "$log"
  local unexpected
  unexpected=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" |
               grep -vxF -f <(sed -n -e '/^#/d' -e '/^[a-z0-9-]*:/!p' -e "s/^$1://p" scripts/expected-skips.txt) || true)
  rm -f "$log"
  if [[ -n $unexpected ]]; then
    echo "unexpected skips on $1:" >&2
    echo "$unexpected" >&2
    return 1
  fi
}

for preset in linux linux-asan; do
  step "build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  step "test $preset"
  run_tests "$preset"
done

for preset in win32 win64; do
  step "build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

step "win64 tests under Wine"
run_tests win64

step "fuzz targets (short runs)"
bash scripts/fuzz.sh 10

step "all tests passed"
