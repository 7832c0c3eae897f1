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
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
(cd "$work" && exec "$bin/zolva" --script-dir "$work/site/script" >"$work/zolva.log" 2>&1) &
pids+=($!)
shots=$work/screens
mkdir -p "$shots"

window_of() { xwininfo -root -tree | grep -F "$1" | awk '{print $1}' | head -1; }
geometry_of() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'; }
wait_for() { # wait_for SECONDS TEXT: until the client's log holds TEXT
  for _ in $(seq $(($1 * 10))); do grep -qF "$2" "$work/zolva.log" 2>/dev/null && return 0; sleep 0.1; done
  echo "run.sh: gave up waiting for \"$2\" (log: $work/zolva.log)" >&2
  return 1
}
# The launcher frame with its page window laid over it, as one picture.
frame_picture() {
  local frame page
  frame=$(window_of '"Zolva Demo": ("zolva" "Zolva")  1200x780')
  page=$(window_of '680x370')
  read -r fx fy < <(geometry_of "$frame")
  read -r px py < <(geometry_of "$page")
  xwd -id "$frame" | convert xwd:- "$work/frame.png"
  xwd -id "$page" | convert xwd:- "$work/page.png"
  convert "$work/frame.png" "$work/page.png" -geometry "+$((px - fx))+$((py - fy))" -composite "$1"
  echo "$fx $fy"
}

wait_for 30 "ready in window"
sleep 1
read -r fx fy < <(frame_picture "$shots/1-login.png")
echo "== launcher frame with the login page: $shots/1-login.png"
# Log in: account and password, then Enter. Without a window manager the page window gets the
# keyboard the way a window manager's click would give it.
page=$(window_of '680x370')
read -r px py < <(geometry_of "$page")
xdotool mousemove $((px + 152)) $((py + 195)) click 1
xdotool windowfocus --sync "$page"
xdotool mousemove $((px + 152)) $((py + 195)) click 1 type --delay 30 player
xdotool mousemove $((px + 152)) $((py + 242)) click 1 type --delay 30 secret
xdotool key Return
sleep 3
frame_picture "$shots/2-servers.png" >/dev/null
echo "== the server list: $shots/2-servers.png"
# "Play" on the second server (its game parameters sit in a frame of another origin).
xdotool mousemove $((px + 614)) $((py + 253)) click 1
wait_for 30 "[MC] Show game window"
sleep 5
main=$(window_of '"Zolva Demo": ("zolva" "Zolva")  1280x1024')
xwd -id "$main" | convert xwd:- "$shots/3-game.png"
echo "== the main window with the game running: $shots/3-game.png"
echo "== the client's log: $work/zolva.log"
grep -E "Found game url|Server data done|Use remote loader|Show game window" "$work/zolva.log" || true
