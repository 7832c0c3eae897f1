#!/usr/bin/env bash
# Runs every *_tests.exe in DIR under wine64, headless, in a throw-away Wine prefix on a private
# Xvfb display. Exits non-zero when any binary fails.
#
#   scripts/wine-tests.sh DIR [gtest arguments...]
#
# GoogleTest reads its own environment variables through Wine, so GTEST_FILTER=Suite.* works too.
# ZOLVA_WINE_TIMEOUT (seconds, default 300) bounds each binary.
set -euo pipefail

# Everything runs from one function, so edits to this file during a run cannot derail it.
main() {
  dir=${1:?usage: wine-tests.sh DIR [gtest arguments...]}
  shift
  dir=$(cd "$dir" && pwd)
  timeout_s=${ZOLVA_WINE_TIMEOUT:-300}

  # Debian's wine64 package keeps the 64-bit loader off PATH; the `wine` wrapper would try the
  # 32-bit loader, which these machines do not have.
  wine64=$(command -v wine64 || true)
  if [[ -z $wine64 ]]; then
    wine64=$(dpkg -L wine64 2>/dev/null | grep -E '/wine64$' | while read -r f; do
      [[ -x $f && ! -d $f ]] && { echo "$f"; break; }
    done || true)
  fi
  [[ -n $wine64 ]] || { echo "wine-tests: wine64 not found (apt-get install wine64)" >&2; exit 1; }
  wineserver=$(dirname "$wine64")/wineserver64
  [[ -x $wineserver ]] || wineserver=$(dirname "$wine64")/wineserver

  mapfile -t binaries < <(find "$dir" -maxdepth 1 -type f -name '*_tests.exe' | sort)
  if ((${#binaries[@]} == 0)); then
    echo "wine-tests: no *_tests.exe in $dir" >&2
    exit 1
  fi

  work=$(mktemp -d -t zolva-wine.XXXXXX)
  xvfb_pid=""
  cleanup() {
    WINEPREFIX="$work/prefix" "$wineserver" -k >/dev/null 2>&1 || true
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
  }
  trap cleanup EXIT
  trap 'exit 130' INT TERM

  # A private X server: Xvfb picks a free display itself and writes its number to fd 3.
  command -v Xvfb >/dev/null || { echo "wine-tests: Xvfb not found (apt-get install xvfb)" >&2; exit 1; }
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
  xvfb_pid=$!
  display=""
  for _ in $(seq 200); do
    display=$(tr -dc 0-9 <"$work/display")
    [[ -n $display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n $display ]] || { echo "wine-tests: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }

  export DISPLAY=":$display"
  export WINEPREFIX="$work/prefix"
  export WINEDEBUG=-all
  # No Mono or Gecko installers in a fresh prefix, and no menu entries written into $HOME.
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
  unset WINEARCH

  start=$SECONDS
  echo "wine-tests: creating a Wine prefix (DISPLAY=$DISPLAY)"
  "$wine64" wineboot --init >"$work/wineboot.log" 2>&1 || {
    echo "wine-tests: wineboot failed:" >&2; cat "$work/wineboot.log" >&2; exit 1; }
  "$wineserver" -w
  echo "wine-tests: prefix ready in $((SECONDS - start))s"

  passed=0 failed=0 failed_binaries=()
  for exe in "${binaries[@]}"; do
    name=$(basename "$exe")
    log="$work/$name.log"
    t0=$SECONDS
    rc=0
    (cd "$dir" && timeout -k 10 "$timeout_s" "$wine64" "$exe" --gtest_color=no "$@") >"$log" 2>&1 || rc=$?
    sed -i 's/\r$//' "$log"   # Windows programs end lines with CR LF
    p=$(sed -n -E 's/^\[  PASSED  \] ([0-9]+) tests?.*/\1/p' "$log" | tail -n 1)
    f=$(sed -n -E 's/^\[  FAILED  \] ([0-9]+) tests?.*/\1/p' "$log" | tail -n 1)
    passed=$((passed + ${p:-0}))
    failed=$((failed + ${f:-0}))
    if ((rc == 0)); then
      echo "wine-tests: $name: ${p:-0} passed ($((SECONDS - t0))s)"
    else
      why="exit code $rc"
      ((rc == 124)) && why="timed out after ${timeout_s}s"
      # A crash leaves no gtest summary; count it so the total cannot read as a pass.
      [[ -z $f ]] && failed=$((failed + 1))
      failed_binaries+=("$name")
      echo "wine-tests: $name: FAILED ($why, $((SECONDS - t0))s)"
      if ((rc == 124)); then
        running=$(sed -n 's/^\[ RUN      \] //p' "$log" | tail -n 1)
        [[ -n $running ]] && echo "    still running: $running"
      fi
      if grep -q '^\[  FAILED  \]' "$log"; then
        # The output of each failed test, then gtest's closing summary.
        awk '/^\[ RUN      \]/ { buf = $0 "\n"; next }
             /^\[       OK \]/ { buf = ""; next }
             /^\[  FAILED  \] .* \([0-9]+ ms\)$/ && buf != "" { printf "%s%s\n", buf, $0; buf = ""; next }
             buf != "" { buf = buf $0 "\n" }' "$log" | head -n 300 | sed 's/^/    | /'
        # From gtest's last "ran." line: tests that start child programs echo their output too.
        awk '/^\[==========\] .* ran\./ { n = NR } { line[NR] = $0 }
             END { if (n) for (i = n; i <= NR; i++) print "    " line[i] }' "$log"
      else
        tail -n 60 "$log" | sed 's/^/    | /'
      fi
    fi
  done

  echo "wine-tests: ${#binaries[@]} binaries, $((SECONDS - start))s"
  echo "wine: $passed passed, $failed failed"
  if ((${#failed_binaries[@]})); then
    echo "wine-tests: failing binaries: ${failed_binaries[*]}" >&2
    exit 1
  fi
}

main "$@"
