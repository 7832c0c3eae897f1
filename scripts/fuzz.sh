#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs each for SECONDS (default 10).
# Usage: scripts/fuzz.sh [SECONDS] [fuzz_NAME...]   (no names: every target)
# Long runs: scripts/fuzz.sh 600 fuzz_zip fuzz_hash_archive
# A target may say in its source "// fuzz-max-len: N" (longest input) and
# "// fuzz-reaches: Name..." (functions the run must have entered; checked after every run).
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
# Undefined behaviour and memory errors end the run with a failure, never just a printed line.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
# Seed inputs made on the spot (no binary files in the repository) for targets whose valid
# inputs random bytes hardly ever hit.
make_seeds() {
  case $1 in
    fuzz_zip)
      python3 - "$2" <<'PY'
import io, os, sys, zipfile
for name, method in (("stored.zip", zipfile.ZIP_STORED), ("deflated.zip", zipfile.ZIP_DEFLATED)):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", method) as z:
        z.writestr("ui/logo.png", b"\x89PNG" + bytes(range(64)))
        z.writestr("readme.txt", b"hello zip " * 20)
        z.writestr("empty/", b"")
    open(os.path.join(sys.argv[1], name), "wb").write(data.getvalue())
PY
      ;;
  esac
}
# "// fuzz-<key>: value" from a target's source (empty when absent).
directive() { sed -n "s|^// fuzz-$2: *||p" "tests/fuzz/$1.cpp" | head -1; }
failed=0
for name in "${targets[@]}"; do
  bin=build/linux-fuzz/bin/$name
  [[ -x $bin ]] || { echo "fuzz $name: FAILED (not built)"; failed=1; continue; }
  mkdir -p "$corpus_root/$name"
  seeds=()
  [[ -d tests/fuzz/corpus/$name ]] && seeds=(tests/fuzz/corpus/$name)
  rm -rf "build/linux-fuzz/seeds/$name"
  mkdir -p "build/linux-fuzz/seeds/$name"
  make_seeds "$name" "build/linux-fuzz/seeds/$name"
  [[ -n $(ls -A "build/linux-fuzz/seeds/$name") ]] && seeds+=("build/linux-fuzz/seeds/$name")
  limits=()
  max_len=$(directive "$name" max-len)
  [[ -n $max_len ]] && limits=(-max_len="$max_len")
  if ! "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "${limits[@]}" \
       "$corpus_root/$name" "${seeds[@]}" >"$corpus_root/$name.log" 2>&1; then
    echo "fuzz $name: FAILED"; tail -40 "$corpus_root/$name.log"; failed=1; continue
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$corpus_root/$name.log" | grep -o '[0-9]*$' || echo '?')
  # Replays the corpus once and lists the functions it entered: a harness that never gets
  # past its input's first check would otherwise report ok forever.
  missing=()
  reaches=$(directive "$name" reaches)
  if [[ -n $reaches ]]; then
    "$bin" -runs=0 -print_coverage=1 "${limits[@]}" "$corpus_root/$name" "${seeds[@]}" >"$corpus_root/$name.cov" 2>&1 || true
    for function in $reaches; do
      grep -q "COVERED_FUNC: .*$function" "$corpus_root/$name.cov" || missing+=("$function")
    done
  fi
  if ((${#missing[@]})); then
    echo "fuzz $name: FAILED (never reached: ${missing[*]})"; failed=1
  else
    echo "fuzz $name: ok ($runs runs in ${seconds}s)"
  fi
done
exit $failed
