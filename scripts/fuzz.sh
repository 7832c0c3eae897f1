#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs each for SECONDS (default 10).
# Long runs: scripts/fuzz.sh 600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
cmake --preset linux-fuzz >/dev/null
# Only the fuzz programs (and the libraries they link), not the tools and tests.
targets=()
for src in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build --preset linux-fuzz -j "$(nproc)" --target "${targets[@]}"
corpus_root=build/linux-fuzz/corpus
failed=0
for bin in build/linux-fuzz/bin/fuzz_*; do
  [[ -x $bin ]] || continue
  name=$(basename "$bin")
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
