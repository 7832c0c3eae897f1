#!/usr/bin/env bash
# The player's journey on the Windows client under Wine, driven from the X side as a person
# would: zolva.exe starts the demo site's loader directly (no pages: Wine has no HTML engine),
# checks for an update, fetches the loader past a silent host (the loading screen meanwhile),
# runs it, asks the exit question on Alt+F4, hides and shows on the boss key and ends on the
# exit question. Every step is timed and leaves a screenshot.
#
#   journey.sh STATE BIN OUT
#
# STATE is the Wine state folder of scripts/wine-env.sh (prefix and display), BIN the win64
# build's bin folder (zolva.exe, zolva3d.lod), OUT the folder for screenshots and logs.
set -euo pipefail
state=${1:?usage: journey.sh STATE BIN OUT}
bin=${2:?usage: journey.sh STATE BIN OUT}
out=${3:?usage: journey.sh STATE BIN OUT}
mkdir -p "$state" "$out"
state=$(cd "$state" && pwd) bin=$(cd "$bin" && pwd) out=$(cd "$out" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
wine_env=$root/scripts/wine-env.sh

for tool in nginx xdotool xwd xwininfo convert compare iconv python3; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] ||
    { echo "journey: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done

rm -rf "$out"
mkdir -p "$out/screens"
# CTest shows a passing test's output only when asked (-V): the step times are kept here too.
exec > >(tee "$out/journey.log") 2>&1
work=$(mktemp -d /tmp/zolva-winjourney.XXXXXX)
chmod 755 "$work" # nginx's workers read the site from here
site_dir=$work/site
jobs_started=()
cleanup() {
  # wine-env.sh runs Wine under `timeout`, which makes a process group of its own.
  local group child
  for group in "${jobs_started[@]}"; do
    for child in $(ps -o pid= --ppid "$group" 2>/dev/null); do kill -- "-$child" 2>/dev/null || true; done
    kill -- "-$group" 2>/dev/null || true
  done
  sh "$root/tools/demo-site/serve.sh" stop "$site_dir" >/dev/null 2>&1 || true
  # The client's log stays with the screenshots.
  cp "$work"/site/direct/data/*.log "$out/" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "journey: FAILED: $*"
  exit 1
}
now() { date +%s.%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# The display and the prefix first (a no-op when the other Windows tests already made them).
"$wine_env" run "$state" cmd.exe /c exit >/dev/null 2>&1 || true
[[ -s $state/display ]] || fail "no Wine display in $state"
export DISPLAY=":$(cat "$state/display")"

# The demo site with a silent first host and the script that starts the loader directly; the
# published update is this very program, so the check must find nothing to do.
serve_output=$(sh "$root/tools/demo-site/serve.sh" start "$site_dir" --free-ports --loader "$bin/zolva3d.lod" \
  --update "$bin/zolva.exe" --silent --direct)
echo "$serve_output"
field() { awk -v key="$1" '$1 == key { print $2 }' <<<"$serve_output"; }
site=$(field site)
silent=$(field silent)
loader_md5=$(field loader)
program_md5=$(field update)
[[ -n $site && -n $silent && -n $loader_md5 && -n $program_md5 ]] || fail "the demo site did not start"

script=$site_dir/direct
mkdir -p "$script/data"
printf 'mclog\n' >"$script/data/mc.cfg" # the client's log goes to files in its data folder
# The saved boss key: Ctrl+Alt+B (virtual key 0x42, modifiers Ctrl 2 | Alt 4), enabled.
printf '\x42\x06\x00\x00\x01\x00\x00\x00' >"$script/data/mcconfig.ini"

log_text() { cat "$script"/data/*"[Trace].log" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -d '\r'; }
wait_log() { # wait_log SECONDS TEXT: until the client's log holds TEXT
  local tries=$(($1 * 10))
  while ((tries-- > 0)); do
    log_text | grep -qF -- "$2" && return 0
    kill -0 "$client" 2>/dev/null || fail "zolva.exe ended while waiting for \"$2\""
    sleep 0.1
  done
  fail "no \"$2\" in the client's log within $1 s"
}
expect_log() { log_text | grep -qF -- "$1" || fail "no \"$1\" in the client's log"; }
refuse_log() { ! log_text | grep -qF -- "$1" || fail "the client's log says \"$1\""; }

# X windows of zolva.exe titled by the script, with their sizes: "ID WIDTHxHEIGHT".
client_windows() {
  xwininfo -root -tree | awk '/"Zolva Direct": \("zolva.exe"/ { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, s, "+"); print $1, s[1] } }'
}
main_window() { client_windows | awk '{ split($2, s, "x"); if (s[1] + 0 > 600) { print $1; exit } }'; }
map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State/ { print $3 }'; }
wait_map_state() { # wait_map_state SECONDS WINDOW STATE
  local tries=$(($1 * 10))
  while ((tries-- > 0)); do
    [[ $(map_state "$2") == "$3" ]] && return 0
    sleep 0.1
  done
  fail "window $2 did not become $3 within $1 s"
}
shot() { xwd -id "$1" | convert xwd:- "$2"; }
root_shot() { xwd -root | convert xwd:- "$1"; }
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]\n" info:; }

# A picture of the window with the demo scene whole in it: its colour in the middle and its
# white text drawn (the plug-in paints straight onto the window, so a picture can fall between
# its fill and its text). Fails after SECONDS.
scene_shot() { # scene_shot SECONDS WINDOW FILE
  local tries=$(($1 * 10)) red green white
  while ((tries-- > 0)); do
    shot "$2" "$3"
    read -r red green _ < <(pixel "$3" 476 400)
    white=$(convert "$3" -fill black +opaque white -format '%[fx:int(mean*1000000)]\n' info:)
    ((red == 64 && green == 32 && white > 0)) && return 0
    sleep 0.1
  done
  fail "no demo scene in the game window (middle pixel $red,$green)"
}

# A picture of the window showing the loading screen: the dark grey 0x111111 away from the
# animation in the middle. Fails after SECONDS.
# (Bounded by the clock, as a picture takes a while under Wine. The screen stays from the main
# window's showing through the silent host's 5 s until the plug-in's first frame, so a limit
# past that only matters when it never came.)
loading_shot() { # loading_shot SECONDS WINDOW FILE
  local since colour=""
  since=$(now)
  while awk -v s="$(seconds_since "$since")" -v limit="$1" 'BEGIN { exit !(s < limit) }'; do
    shot "$2" "$3"
    colour=$(pixel "$3" 100 300)
    [[ $colour == "17 17 17" ]] && return 0
    sleep 0.1
  done
  fail "no loading screen in the game window within $1 s (pixel 100,300 is $colour)"
}

# The exit question: the client's one viewable window besides the main window. Its id, or
# nothing (status 1) after SECONDS.
exit_question() { # exit_question SECONDS MAIN
  local tries=$(($1 * 10)) window
  while ((tries-- > 0)); do
    window=$(client_windows | awk -v main="$2" '$1 != main { print $1; exit }')
    [[ -n $window && $(map_state "$window") == IsViewable ]] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}

windows_path() { echo "Z:${1//\//\\}"; }

# The client, in its own process group so that a failed run can end it.
start=$(now)
setsid "$wine_env" run "$state" "$bin/zolva.exe" --script-dir "$(windows_path "$script")" >"$out/zolva.out" 2>&1 &
client=$!
jobs_started+=("$client")

# 1. Self-update check against the site: the published MD5 is the program's own.
step=$(now)
wait_log 60 "[MC] Local mc md5 "
expect_log "[MC] Start download mc md5 from $site/download/client.md5"
expect_log "[MC] Local mc md5 $program_md5, remote mc md5 $program_md5"
refuse_log "[MC] Start download mc from"
for _ in $(seq 50); do [[ -n $(client_windows) ]] && break; sleep 0.1; done
first=$(client_windows | awk '{ print $1; exit }')
[[ -n $first ]] || fail "no window of zolva.exe after the update check"
shot "$first" "$out/screens/1-update-check.png"
echo "step 1 (self-update check: same MD5, no update): $(seconds_since "$step") s"

# 2. Loader download: the first host takes the connection and stays silent, so after 5 s
#    without progress the next host ("cdnip") serves the file, which must carry the MD5.
step=$(now)
wait_log 30 "[MC] Use remote loader: $silent/download/zolva3d.lod, $loader_md5"
wait_log 30 "[MC] Loader download: $silent/download/zolva3d.lod?pv=10004"
silent_since=$(now)
main=$(main_window)
[[ -n $main ]] || fail "no main window"
# While the first host stays silent the game window shows the loading screen.
loading_shot 10 "$main" "$out/screens/2-silent-host.png"
wait_log 30 "[MC] Loader download: $site/download/zolva3d.lod?pv=10004"
rotated_after=$(seconds_since "$silent_since")
awk -v s="$rotated_after" 'BEGIN { exit !(s >= 4.0) }' || fail "the next host was asked after $rotated_after s, not after 5"
wait_log 30 "<-> ${site#http://} (200)"
refuse_log "[MC] Loader MD5 mismatch"
refuse_log "[MC] Loader refused"
stored=$(python3 "$root/tools/demo-site/digest.py" "$script/data/zolva3d.lod" 2>/dev/null || true)
[[ $stored == "$loader_md5" ]] || fail "the stored loader's digest is \"$stored\", the published one $loader_md5"
echo "step 2 (loader download past the silent host after $rotated_after s, MD5 checked): $(seconds_since "$step") s"

# 3. The plug-in runs in the game window: the demo scene's colour fills the middle of the
#    window, and it moves (two pictures differ).
step=$(now)
expect_log "[MC] Show game window, game stage 0, mc type 2"
scene_shot 10 "$main" "$out/screens/3-game.png"
sleep 0.5
shot "$main" "$work/3-game-later.png"
changed=$(compare -metric AE "$out/screens/3-game.png" "$work/3-game-later.png" null: 2>&1 || true)
((${changed%% *} > 0)) || fail "the game window does not change: the plug-in is not drawing"
refuse_log "[MC] Loader revoked"
echo "step 3 (plug-in running, $changed pixels changed in 0.5 s): $(seconds_since "$step") s"

# 3b. Alt+F4 while the game has the keyboard (the stage gave it the focus): the same exit
#     question as the title bar's close button; "No" keeps the game running.
step=$(now)
xdotool key alt+F4
question=$(exit_question 10 "$main") || fail "no exit question after Alt+F4 in the game"
shot "$question" "$out/screens/3-alt-f4-question.png"
xdotool windowfocus --sync "$question"
xdotool key n
for _ in $(seq 100); do [[ $(map_state "$question") == IsViewable ]] || break; sleep 0.1; done
[[ $(map_state "$question") != IsViewable ]] || fail "the exit question stays after No"
kill -0 "$client" 2>/dev/null || fail "zolva.exe ended although the exit question was answered No"
scene_shot 10 "$main" "$out/screens/3-after-no.png"
echo "step 3b (Alt+F4 in the game asks the exit question, No goes on): $(seconds_since "$step") s"

# 4. Boss key: with X focus on the game, Ctrl+Alt+B hides everything; pressed again (X focus
#    on another Wine program's window, as the player's desktop would have) it comes back.
step=$(now)
xdotool windowfocus --sync "$main"
xdotool key ctrl+alt+b
wait_map_state 10 "$main" IsUnMapped
for window in $(client_windows | awk '{ print $1 }'); do
  [[ $(map_state "$window") != IsViewable ]] || fail "window $window still shows after the boss key"
done
root_shot "$out/screens/4-boss-hidden.png"
setsid "$wine_env" run "$state" notepad.exe >/dev/null 2>&1 &
notepad=$!
jobs_started+=("$notepad")
other=""
for _ in $(seq 200); do
  other=$(xwininfo -root -tree | awk '/Notepad": \("notepad.exe"/ { print $1; exit }')
  [[ -n $other && $(map_state "$other") == IsViewable ]] && break
  sleep 0.1
done
[[ -n $other ]] || fail "no other Wine window to give the focus to"
xdotool windowfocus --sync "$other"
xdotool key ctrl+alt+b
wait_map_state 10 "$main" IsViewable
python3 "$here/x_close.py" "$other"
wait "$notepad" 2>/dev/null || true
scene_shot 10 "$main" "$out/screens/4-boss-back.png"
echo "step 4 (boss key hides and brings back): $(seconds_since "$step") s"

# 5. Exit: a click on the title bar's close button (the right-most, 28 x 22 at the top edge),
#    the exit question answered "Yes"; the process ends with exit code 0 and no window left.
step=$(now)
width=$(xwininfo -id "$main" | awk '/^ *Width:/ { print $2 }')
xdotool mousemove --window "$main" $((width - 17)) 13 click 1
wait_log 10 "[MC] Exit to "
question=$(exit_question 10 "$main") || fail "no exit question after closing the main window"
shot "$question" "$out/screens/5-exit-question.png"
xdotool windowfocus --sync "$question"
xdotool key Return
code=""
for _ in $(seq 300); do
  if ! kill -0 "$client" 2>/dev/null; then
    wait "$client" && code=0 || code=$?
    break
  fi
  sleep 0.1
done
[[ -n $code ]] || fail "zolva.exe still runs 30 s after the exit question was answered"
((code == 0)) || fail "zolva.exe ended with exit code $code"
[[ -z $(xwininfo -root -tree | grep -F '("zolva.exe"') ]] || fail "windows of zolva.exe remain"
echo "step 5 (exit question answered Yes, exit code 0, no window left): $(seconds_since "$step") s"
echo "journey: passed in $(seconds_since "$start") s; screenshots in $out/screens"
