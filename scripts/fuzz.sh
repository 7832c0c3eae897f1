#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs each for SECONDS (default 10).
# Usage: scripts/fuzz.sh [SECONDS] [fuzz_NAME...]   (no names: every target)
# Long runs: scripts/fuzz.sh 600 fuzz_zip fuzz_hash_archive
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,4p' "$0" | sed 's/^# //'; exit 0
fi
seconds=${1:-10}
shift || true
cmake --preset linux-fuzz >/dev/null
# Only the fuzz programs (and the libraries they link), not the tools and tests.
targets=()
if (($#)); then
  for name in "$@"; do
    [[ -f tests/fuzz/$name.cpp ]] || { echo "fuzz.sh: no fuzz target named $name" >&2; exit 2; }
    targets+=("$name")
  done
else
  for src in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build --preset linux-fuzz -j "$(nproc)" --target "${targets[@]}"
corpus_root=build/linux-fuzz/corpus
failed=0
for name in "${targets[@]}"; do
  bin=build/linux-fuzz/bin/$name
  [[ -x $bin ]] || { echo "fuzz $name: FAILED (not built)"; failed=1; continue; }
  mkdir -p "$corpus_root/$name"
  seeds=()
  [[ -d tests/fuzz/corpus/$name ]] && seeds=(tests/fuzz/corpus/$name)
  if "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
       "$corpus_root/$name" "${seeds[@]}" >"$corpus_root/$name.log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$corpus_root/$name.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz $name: ok ($runs runs in ${seconds}s)"
  else
    echo "fuzz $name: FAILED"; tail -40 "$corpus_root/$name.log"; failed=1
  fi
done
exit $failed
