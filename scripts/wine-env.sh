#!/usr/bin/env bash
# The Wine side of the Windows x64 tests: a throw-away Wine prefix on a private Xvfb display,
# shared by every test of one build folder. CTest runs each test binary through `run` (the
# build's CMAKE_CROSSCOMPILING_EMULATOR); the wine_down test ends the display and the server.
#
#   scripts/wine-env.sh run STATE EXE [arguments...]   start the prefix when needed, run EXE
#   scripts/wine-env.sh down STATE                     stop the Wine server and the display
#
# STATE is a folder of the build (the prefix, the display number, logs). ZOLVA_WINE_TIMEOUT
# (seconds, default 300) bounds each run. Windows programs end lines with CR LF; `run` passes
# the output on with plain line ends, so CTest reads the test lists as on Linux.
set -euo pipefail

find_wine() {
  # Debian's wine64 package keeps the 64-bit loader off PATH; the `wine` wrapper would try the
  # 32-bit loader, which these machines do not have.
  wine64=$(command -v wine64 || true)
  if [[ -z $wine64 ]]; then
    wine64=$(dpkg -L wine64 2>/dev/null | grep -E '/wine64$' | while read -r f; do
      [[ -x $f && ! -d $f ]] && { echo "$f"; break; }
    done || true)
  fi
  [[ -n $wine64 ]] || { echo "wine-env: wine64 not found (apt-get install wine64)" >&2; exit 1; }
  wineserver=$(dirname "$wine64")/wineserver64
  [[ -x $wineserver ]] || wineserver=$(dirname "$wine64")/wineserver
}

environment() {
  export DISPLAY=":$(cat "$state/display")"
  export WINEPREFIX="$state/prefix"
  export WINEDEBUG=-all
  # No Mono or Gecko installers in a fresh prefix, and no menu entries written into $HOME.
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
  unset WINEARCH
}

display_alive() {
  [[ -s $state/xvfb.pid && -s $state/display ]] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null
}

server_running() { [[ -s $state/wineserver.pid ]] && kill -0 "$(cat "$state/wineserver.pid")" 2>/dev/null; }

# GDI+ draws text only with fonts in the prefix: Wine's own (Debian's fonts-wine) go into its
# Fonts folder and the faces programs ask for by name are served by DejaVu Sans. A crashing
# program must end (exit status 5) instead of waiting in winedbg's dialog.
prefix_fonts_and_crashes() {
  if [[ -d /usr/share/wine/fonts ]]; then
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  else
    echo "wine-env: no /usr/share/wine/fonts (apt-get install fonts-wine): text will not draw" >&2
  fi
  local face
  for face in "Arial" "Segoe UI" "Microsoft Sans Serif"; do
    "$wine64" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "DejaVu Sans" /f \
      >>"$state/wineboot.log" 2>&1 9>&- || true
  done
  # Message boxes and controls draw in the system's dialog face (Wine's own Tahoma), which has
  # no Chinese: the face links to one that has, as a Chinese system's does.
  for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
    "$wine64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
      /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >>"$state/wineboot.log" 2>&1 9>&- || true
  done
  "$wine64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >>"$state/wineboot.log" 2>&1 9>&- || true
  # Windows draw their whole frame themselves: with no window manager on the display, a window
  # Wine leaves "decorated" loses its top rows (the programs' own title bars) to nobody.
  "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f \
    >>"$state/wineboot.log" 2>&1 9>&- || true
}

# Starts the display and makes the prefix once; later callers find them ready.
up() {
  mkdir -p "$state"
  exec 9>"$state/lock"
  flock 9
  if ! display_alive; then
    command -v Xvfb >/dev/null || { echo "wine-env: Xvfb not found (apt-get install xvfb)" >&2; exit 1; }
    rm -f "$state/display"
    # Xvfb picks a free display itself and writes its number to fd 3; it outlives this script
    # (setsid) until `down`.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 3>"$state/display" 9>&- &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 200); do
      [[ -n $(tr -dc 0-9 <"$state/display") ]] && break
      kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || break
      sleep 0.1
    done
    [[ -n $(tr -dc 0-9 <"$state/display") ]] || { echo "wine-env: Xvfb did not start:" >&2; cat "$state/xvfb.log" >&2; exit 1; }
  fi
  environment
  if [[ ! -f $state/prefix/.ready ]]; then
    rm -rf "$state/prefix"
    "$wine64" wineboot --init >"$state/wineboot.log" 2>&1 9>&- || {
      echo "wine-env: wineboot failed:" >&2; cat "$state/wineboot.log" >&2; exit 1; }
    "$wineserver" -w
    touch "$state/prefix/.ready"
  fi
  if [[ ! -f $state/prefix/.fonts-ready ]]; then
    prefix_fonts_and_crashes
    server_running || "$wineserver" -w
    touch "$state/prefix/.fonts-ready"
  fi
  # One server that stays until `down`: a server ending after its last client while the next
  # test starts made that test fail with "cannot connect to it".
  if ! server_running; then
    setsid "$wineserver" -f -p >"$state/wineserver.log" 2>&1 9>&- &
    echo $! >"$state/wineserver.pid"
    sleep 0.5
    # The first program of a new server starts Wine's system services, which inherit its output
    # and keep it open: a test's output pipe would then never end. Start them here, on a log.
    "$wine64" cmd.exe /c exit </dev/null >"$state/services.log" 2>&1 9>&- || true
  fi
  flock -u 9
}

run() {
  up
  local exe=$1
  shift
  local rc=0
  set +e +o pipefail
  # Output goes through a file, not a pipe: a process the program leaves behind (a service Wine
  # starts late) cannot keep the run from ending.
  local out
  out=$(mktemp "$state/out.XXXXXX")
  timeout -k 10 "${ZOLVA_WINE_TIMEOUT:-300}" "$wine64" "$exe" "$@" >"$out" 2>&1 9>&-
  rc=$?
  tr -d '\r' <"$out"
  rm -f "$out"
  set -e -o pipefail
  ((rc == 124)) && echo "wine-env: $(basename "$exe") timed out after ${ZOLVA_WINE_TIMEOUT:-300}s" >&2
  return "$rc"
}

down() {
  [[ -d $state ]] || return 0
  if [[ -d $state/prefix ]]; then WINEPREFIX="$state/prefix" "$wineserver" -k >/dev/null 2>&1 || true; fi
  if display_alive; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$state/xvfb.pid" "$state/display" "$state/wineserver.pid"
}

command=${1:?usage: wine-env.sh run STATE EXE [arguments...] | down STATE}
state=${2:?usage: wine-env.sh run STATE EXE [arguments...] | down STATE}
shift 2
find_wine
case $command in
  run) run "$@" ;;
  down) down ;;
  *) echo "wine-env: unknown command $command" >&2; exit 2 ;;
esac
