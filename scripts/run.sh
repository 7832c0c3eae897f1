#!/usr/bin/env bash
# The main job: builds the Linux client `zolva` and the demo loader plug-in, starts the demo
# operator site on loopback and runs the client on it.
#   With a display ($DISPLAY): the client opens there; play, then close it (the site stops after).
#   Without one: on a private Xvfb the script plays the journey as a player would (log in, pick a
#   server, the game starts), writes screenshots into a folder it prints, and stops.
# scripts/zpack-demo.sh is the storage tool's demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh run
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target zolva zolva3d
bin=$root/build/linux/bin

work=$(mktemp -d /tmp/zolva-run.XXXXXX)
chmod 755 "$work" # nginx's workers read the site from here
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  sh "$root/tools/demo-site/serve.sh" stop "$work/site" || true
}
trap cleanup EXIT
sh tools/demo-site/serve.sh start "$work/site" --free-ports --loader "$bin/zolva3d.lod"
printf 'mclog\n' > "$work/site/script/mc.cfg" # the client's log goes to its output
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME"

if [[ -n ${DISPLAY:-} ]]; then
  echo "== zolva on $DISPLAY (log: $work/zolva.log); close its window to end"
  (cd "$work" && "$bin/zolva" --script-dir "$work/site/script" >"$work/zolva.log" 2>&1) || true
  exit 0
fi

# No display: a private one, driven like a player with the mouse and the keyboard.
log=$work/zolva.log
source "$root/tests/e2e/driver.sh" # the driving helpers the end-to-end journey uses too
start_display
(cd "$work" && exec "$bin/zolva" --script-dir "$work/site/script" >"$log" 2>&1) &
pids+=($!)
shots=$work/screens
mkdir -p "$shots"

wait_for 30 "ready in window"
sleep 1
frame_picture "$(launcher_frame)" "$(page_window)" "$shots/1-login.png"
echo "== launcher frame with the login page: $shots/1-login.png"
# Log in: account and password, then Enter. Without a window manager the page window gets the
# keyboard the way a window manager's click would give it.
page=$(page_window)
log_in "$page" player secret
sleep 3
frame_picture "$(launcher_frame)" "$page" "$shots/2-servers.png"
echo "== the server list: $shots/2-servers.png"
# "Play" on the second server (its game parameters sit in a frame of another origin).
click_at "$page" 614 253
wait_for 30 "[MC] Show game window"
sleep 5
picture "$(main_window)" "$shots/3-game.png"
echo "== the main window with the game running: $shots/3-game.png"
echo "== the client's log: $log"
grep -E "Found game url|Server data done|Use remote loader|Show game window" "$log" || true
