#!/usr/bin/env bash
# The player's whole journey on the Linux client `zolva`, under a private Xvfb, against the demo
# operator site served by nginx on 127.0.0.1, driven with real pointer and key events (xdotool)
# and the pages' own forms. Every step waits on the client's log, the site's access log or
# window states with a bounded time, prints how long it took and leaves pictures in OUT/screens.
# Usage: journey.sh BIN_DIR SOURCE_DIR OUT_DIR
set -euo pipefail
bin=$1 src=$2 out=$3

for tool in Xvfb xdotool xwininfo xwd convert /usr/sbin/nginx python3 md5sum; do
  command -v "$tool" >/dev/null || { echo "journey: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
for program in "$bin/zolva" "$bin/zolva3d.lod"; do
  [[ -f $program ]] || { echo "journey: $program is not built" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out/screens"
bin=$(cd "$bin" && pwd) src=$(cd "$src" && pwd) out=$(cd "$out" && pwd)
chmod 755 "$out" # nginx's workers read the site from here
work=$out
log=$work/zolva.log
shots=$work/screens
site_dir=$work/site
access=$site_dir/access.log
pids=()
client=""
cleanup() {
  [[ -n $client ]] && kill "$client" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  sh "$src/tools/demo-site/serve.sh" stop "$site_dir" >/dev/null 2>&1 || true
}
trap cleanup EXIT
# shellcheck source=driver.sh
source "$src/tests/e2e/driver.sh"

current="" step_began=0
step() {
  [[ -n $current ]] && step_done
  current=$1
  step_began=$(date +%s%N)
  echo "== step $current"
}
step_done() {
  local ms=$((($(date +%s%N) - step_began) / 1000000))
  printf 'step %s took %d.%03d s\n' "$current" $((ms / 1000)) $((ms % 1000))
}
fail() {
  echo "journey: step $current failed: $*" >&2
  screen_picture "$shots/failure.png" 2>/dev/null &&
    echo "the screen at the failure: $shots/failure.png" >&2
  xwininfo -root -tree >"$work/windows-at-failure.txt" 2>&1 || true
  echo "---- the client's log (last 40 lines) ----" >&2
  tail -n 40 "$log" >&2 || true
  exit 1
}
site_saw() { grep -qE -- "$1" "$access" 2>/dev/null; }
site_count() { grep -cE -- "$1" "$access" 2>/dev/null || true; }
# The client's own top-level windows (class "zolva"); web processes' windows are not counted.
client_windows() { xwininfo -root -children 2>/dev/null | grep -F '("zolva" "Zolva")' | awk '{print $1}'; }
viewable_client_windows() {
  local w
  for w in $(client_windows); do is_viewable "$w" && echo "$w"; done
  return 0
}
none_viewable() { [[ -z $(viewable_client_windows) ]]; }
viewable() { local w; w=$("$1"); [[ -n $w ]] && is_viewable "$w"; }
not_viewable() { ! viewable "$1"; }
server_list() { window_of '"Servers": ("zolva" "Zolva")  300x110'; }
# The combo box's open list: GTK's menu of choices, an unnamed pop-up of its own.
combo_popup() { xwininfo -root -tree 2>/dev/null | grep -F '"zolva": ("zolva" "Zolva")' | grep -v ' 10x10+' | awk '{print $1}' | head -1; }
question() { window_of '"Zolva Demo": ("zolva" "Zolva")  265x112'; }
client_ended() { ! kill -0 "$client" 2>/dev/null; }
# The server list drawn in the page window: its second "Play" button is light.
servers_drawn() {
  local file=$work/probe.png
  picture "$(page_window)" "$file" 2>/dev/null || return 1
  [[ $(pixel "$file" 614 253) != 000000 ]]
}
# The demo plug-in's scene: its background is 0x10, 0x20 or 0x21 and a slowly moving blue.
scene_at() {
  local file=$work/probe.png colour
  picture "$(main_window)" "$file" 2>/dev/null || return 1
  colour=$(pixel "$file" "$1" "$2")
  [[ $colour == 1020* || $colour == 1021* ]]
}
colour_at() {
  local file=$work/probe.png
  picture "$(main_window)" "$file" 2>/dev/null || return 1
  [[ $(pixel "$file" "$1" "$2") == "$3" ]]
}
# log_in_and_play LOGIN_PICTURE SERVERS_PICTURE PLAY_Y SERVER SERVER_LISTS: the entry page, the login
# form, the server list (the site has given it SERVER_LISTS times with a cookie), "Play" on SERVER.
log_in_and_play() {
  local frame page ready_before
  wait_for 30 "ready in window" || fail "the entry page never became ready"
  wait_until 20 "the launcher frame and its page on screen" viewable page_window || fail "no page window"
  frame=$(launcher_frame)
  page=$(page_window)
  frame_picture "$frame" "$page" "$shots/$1"
  ready_before=$(log_count "ready in window")
  log_in "$page" player secret
  wait_until 20 "the server list asked for with the session cookie" \
    bash -c "[[ \$(grep -cE '^GET /servers (200|304) session=yes' '$access') -ge $5 ]]" ||
    fail "the login form did not lead to the server list with a cookie"
  wait_until 20 "the server list page ready" \
    bash -c "[[ \$(grep -cF 'ready in window' '$log') -gt $ready_before ]]" || fail "the server list never became ready"
  wait_until 10 "the server list drawn" servers_drawn || fail "the server list is not drawn"
  frame_picture "$frame" "$page" "$shots/$2"
  click_at "$page" 614 "$3" # "Play" on $4
}
# A place in the game window far from the plug-in's text and its moving square.
scene_x=900 scene_y=700

# ---------------------------------------------------------------------------------------------
step "1 start on the default script, self-update check and channel report"
serve_out=$(sh "$src/tools/demo-site/serve.sh" start "$site_dir" --free-ports --loader "$bin/zolva3d.lod" \
  --update "$bin/zolva" --silent-first-host) || fail "the demo site did not start"
site=$(sed -n 's/^site //p' <<<"$serve_out")
silent=$(sed -n 's/^silent //p' <<<"$serve_out")
loader_md5=$(sed -n 's/^loader //p' <<<"$serve_out")
update_md5=$(sed -n 's/^update //p' <<<"$serve_out")
[[ -n $site && -n $silent && -n $loader_md5 && -n $update_md5 ]] || fail "serve.sh printed: $serve_out"
printf 'mclog\n' >"$site_dir/script/mc.cfg" # the client's log goes to its output
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME"
# The player chose Ctrl+Alt+A as the boss key in an earlier session: the settings file in the
# data folder holds the hot-key box's code 0x0641 and "enabled".
data=$XDG_DATA_HOME/zolva/zolva/zolvademo
mkdir -p "$data"
printf '\x41\x06\x00\x00\x01\x00\x00\x00' >"$data/mcconfig.ini"
start_display || fail "no Xvfb"
start_client() {
  (cd "$work" && exec "$bin/zolva" --script-dir "$site_dir/script" >"$log" 2>&1) &
  client=$!
}
start_client
wait_for 30 "[MC] Local mc md5 " || fail "no self-update check"
line=$(grep -F "[MC] Local mc md5 " "$log")
[[ $line == *"Local mc md5 $update_md5, remote mc md5 $update_md5" ]] || fail "the digests differ: $line"
log_has "[MC] Report to url $site/report?channel=demo" || fail "no channel report in the log"
site_saw '^GET /report\?channel=demo 204 ' || fail "the channel report did not reach the site"
site_saw '^GET /download/client.md5 200 ' || fail "the site never gave the published MD5"
if log_has "[MC] Start download mc from"; then fail "an update was downloaded though the MD5 is the same"; fi

# ---------------------------------------------------------------------------------------------
step "2 entry page in the launcher frame, log in, pick a server"
log_in_and_play 1-login.png 2-servers.png 203 "Isle of Dawn" 1
site_saw '^GET /login\?_t=[0-9]+ 200 session=no' || fail "the entry page was not asked for without a cookie"

# ---------------------------------------------------------------------------------------------
step "3 game page recognised, main window, params read (Isle of Dawn: params in the page)"
wait_for 30 "[MC] Found game url, $site/game/play?server=1" || fail "the game page was not recognised"
wait_for 30 "[MC] Use remote loader: $silent/download/zolva3d.lod, $loader_md5" ||
  fail "the page's params were not read"
wait_for 30 "[MC] Show game window" || fail "no game window"
wait_until 20 "the main window on screen" viewable main_window || fail "the main window is not shown"
wait_until 10 "the launcher frame hidden" not_viewable launcher_frame || fail "the launcher frame stays"

# ---------------------------------------------------------------------------------------------
step "4 server data with the login cookie and the signature; menus from the reply"
sign=$(printf '%s' "S1:lantern-isles-demo" | md5sum | cut -c1-32)
wait_for 20 "[MC] Start download server info from $site/info?server=S1&sign=$sign" ||
  fail "the info request is not signed as the script says"
wait_until 20 "the info request at the site" site_saw "^GET /info\?server=S1&sign=$sign 200 session=yes" ||
  fail "the site did not answer the signed info request with the session cookie"
wait_for 20 "[MC] Server data done" || fail "no server data"
log_has '"user_name":"player"' || fail "the reply does not name the player (the cookie's account)"
wait_for 20 "[MC] Got gs name: Guide Mira" || fail "the IM page from the reply's gsurl did not run"
# The site refuses a wrong signature (its own check, not only our log).
code=$(python3 - "$site/info?server=S1&sign=0123456789abcdef0123456789abcdef" <<'PY'
import sys, urllib.request, urllib.error
request = urllib.request.Request(sys.argv[1], headers={"Cookie": "session=x; user=x"})
try:
    print(urllib.request.urlopen(request).status)
except urllib.error.HTTPError as e:
    print(e.code)
PY
)
[[ $code == 403 ]] || fail "the site accepted a wrong signature ($code)"

# ---------------------------------------------------------------------------------------------
step "5 loader: silent first host, next host, MD5, acceptance, scene, a click reaches the plug-in"
wait_for 10 "[MC] Loader download: $silent/download/zolva3d.lod?pv=10004" || fail "the first host was not tried"
# While the first host stays silent the game window shows the loading screen: the dark fill, and
# the animation with "  0%" on it in the middle.
loading_screen() {
  local file=$work/probe.png bright
  picture "$(main_window)" "$file" 2>/dev/null || return 1
  [[ $(pixel "$file" $scene_x $scene_y) == 111111 ]] || return 1
  bright=$(convert "$file" -crop 200x200+540+440 -colorspace Gray -format '%[fx:maxima>0.5]' info:)
  [[ $bright == 1 ]]
}
wait_until 5 "the loading screen with its animation" loading_screen || fail "no loading screen during the wait"
picture "$(main_window)" "$shots/3-loading.png"
wait_for 20 "[MC] Loader download: $site/download/zolva3d.lod?pv=10004" || fail "the next host was not tried"
first=$(grep -F "[MC] Loader download: $silent" "$log" | head -1 | cut -c12-19)
second=$(grep -F "[MC] Loader download: $site" "$log" | head -1 | cut -c12-19)
gap=$(($(date -d "$second" +%s) - $(date -d "$first" +%s)))
((gap >= 4 && gap <= 7)) || fail "the next host came after ${gap}s, not after about 5 s of silence"
wait_until 20 "the loader from the next host" site_saw '^GET /download/zolva3d.lod\?pv=10004 200 ' ||
  fail "the site did not serve the loader"
# The revocation list is asked for only once the loader is verified, accepted and created.
wait_until 20 "the revocation list asked for" site_saw '^GET /download/revoked.bin 200 ' ||
  fail "the loader was not loaded (no revocation list request)"
if log_has "[MC] Loader refused"; then fail "the loader was refused: $(grep -F 'Loader refused' "$log")"; fi
if log_has "[MC] Loader MD5 mismatch"; then fail "the loader's MD5 did not match"; fi
wait_until 20 "the plug-in's scene in the game window" scene_at $scene_x $scene_y ||
  fail "the game window does not show the plug-in's scene"
picture "$(main_window)" "$shots/3-game.png"
xdotool mousemove 400 300 click 1
wait_until 10 "the plug-in's mark of the click at 400,300" colour_at 400 300 40e040 ||
  fail "the click did not reach the plug-in"
picture "$(main_window)" "$shots/4-click.png"

# ---------------------------------------------------------------------------------------------
step "6a boss key hides every window and brings them back"
visible_before=$(viewable_client_windows | sort | tr '\n' ' ')
xdotool key ctrl+alt+a
wait_until 10 "every window of the client hidden" none_viewable || fail "windows stay: $(viewable_client_windows)"
screen_picture "$shots/5-boss-hidden.png"
xdotool key ctrl+alt+a
wait_until 10 "the main window back" viewable main_window || fail "the main window did not come back"
visible_after=$(viewable_client_windows | sort | tr '\n' ' ')
[[ $visible_after == "$visible_before" ]] || fail "shown before: $visible_before; after: $visible_after"
wait_until 10 "the scene running again" scene_at $scene_x $scene_y || fail "the scene did not come back"

step "6b the server drop-down changes server: Harbour of Mist (params in a cross-origin frame)"
# The operator stops publishing its (empty) revocation list; the client keeps asking for it.
rm "$site_dir/www/download/revoked.bin"
downloads_before=$(log_count "[MC] Loader download:")
xdotool mousemove 297 35 click 1 # the title bar's "Servers" item
wait_until 10 "the server list under the drop-down" viewable server_list || fail "the server list did not open"
list=$(server_list)
click_at "$list" 106 83 # the combo box
wait_until 10 "the combo box's choices" viewable combo_popup || fail "the combo box did not open"
screen_picture "$shots/6-server-list.png"
read -r cx cy < <(geometry_of "$(combo_popup)")
read -r cw ch < <(size_of "$(combo_popup)")
xdotool mousemove $((cx + cw / 2)) $((cy + ch * 3 / 4)) click 1 # the second of two: Harbour of Mist
wait_until 10 "the combo box closed" not_viewable combo_popup || fail "the combo box stays open"
click_at "$list" 243 83 # the list's button
wait_for 10 "[MC] Change server to Harbour of Mist" || fail "the button did not change server"
wait_for 30 "[MC] Found game url, $site/game/play?server=2" || fail "the other server's game page was not recognised"
wait_until 10 "the server list closed" not_viewable server_list || fail "the server list stays open"
sign2=$(printf '%s' "S2:lantern-isles-demo" | md5sum | cut -c1-32)
wait_until 20 "the signed info request for the other server" \
  site_saw "^GET /info\?server=S2&sign=$sign2 200 session=yes" || fail "no signed info request for Harbour of Mist"
wait_until 20 "the revocation list asked for by the new load" site_saw '^GET /download/revoked.bin 404 ' ||
  fail "the plug-in was not loaded again"
(($(log_count "[MC] Loader download:") == downloads_before)) || fail "the verified file on disk was downloaded again"
wait_for 20 '"server_name":"Harbour of Mist","server_url"' || fail "the info reply does not name the new server"
wait_until 20 "the plug-in's scene again" scene_at $scene_x $scene_y || fail "no scene after the change"
picture "$(main_window)" "$shots/6-changed.png"

step "6c a revocation list for the running build stops it with its message"
message="This build is withdrawn, please restart the client"
python3 "$src/tools/demo-site/revocation-list.py" "$site_dir/www/download/revoked.bin" "$bin/zolva3d.lod" "$message"
wait_for 20 "[MC] Loader revoked: $message" || fail "the build was not stopped"
# The loading screen: the dark grey 0x111111 and the message in white under the animation.
wait_until 10 "the loading screen in the game window" colour_at $scene_x $scene_y 111111 || fail "no loading screen"
# The message in white in the 400 × 60 box under the animation's place (the window's middle).
message_shown() {
  local file=$work/probe.png bright
  picture "$(main_window)" "$file" 2>/dev/null || return 1
  bright=$(convert "$file" -crop 400x60+440+540 -colorspace Gray -format '%[fx:maxima>0.8]' info:)
  [[ $bright == 1 ]]
}
wait_until 10 "the message under the animation" message_shown || fail "no message text on the loading screen"
picture "$(main_window)" "$shots/7-revoked.png"

# ---------------------------------------------------------------------------------------------
step "7 closing asks the exit question; Yes ends the process with 0 and every window gone"
# close_and_quit PICTURE: the title bar's close button goes to the default script's exit page (the
# server list in the launcher frame); the frame's close button asks the exit question; "Yes".
# The page window's header (the site's dark blue, not the frame's black web area) on the screen.
exit_page_on_screen() {
  local file=$work/probe-screen.png px py
  screen_picture "$file" 2>/dev/null || return 1
  read -r px py < <(geometry_of "$(page_window)")
  [[ $(pixel "$file" $((px + 40)) $((py + 30))) != 000000 ]]
}
close_and_quit() {
  local frame status=0
  xdotool mousemove 1263 11 click 1
  wait_until 20 "the launcher frame with the exit page" viewable launcher_frame || fail "no launcher frame"
  wait_until 20 "the main window hidden" not_viewable main_window || fail "the main window stays"
  frame=$(launcher_frame)
  # A click on the frame's key art brings the frame to the front: its exit page must stay on it.
  click_at "$frame" 200 400
  wait_until 10 "the exit page drawn over the launcher frame" exit_page_on_screen ||
    fail "the exit page is not on the screen over the launcher frame"
  click_at "$frame" 1174 170 # the launcher frame's close button
  wait_until 10 "the exit question" viewable question || fail "no exit question"
  screen_picture "$shots/$1"
  click_at "$(question)" 66 92 # "Yes", the first of the two buttons
  wait_until 10 "the client's end after Yes" client_ended || fail "the client is still running 10 s after Yes"
  wait "$client" || status=$?
  client=""
  ((status == 0)) || fail "the client ended with exit code $status"
  [[ -z $(client_windows) ]] || fail "windows left: $(client_windows)"
}
close_and_quit 8-exit-question.png

step "8 the player comes back: Harbour of Mist (params in a cross-origin frame), the loader from disk"
first_log=$log
log=$work/zolva-2.log
# The operator lifts the revocation: an empty list again.
: >"$site_dir/www/download/revoked.bin"
revocation_asks=$(site_count '^GET /download/revoked.bin 200 ')
start_client
log_in_and_play 9-login.png 10-servers.png 253 "Harbour of Mist" 2
wait_for 30 "[MC] Found game url, $site/game/play?server=2" || fail "the second server's game page was not recognised"
wait_for 30 "[MC] Use remote loader: $silent/download/zolva3d.lod, $loader_md5" ||
  fail "the params in the cross-origin frame were not read"
wait_until 20 "the main window on screen" viewable main_window || fail "the main window is not shown"
sign2=$(printf '%s' "S2:lantern-isles-demo" | md5sum | cut -c1-32)
wait_until 20 "the signed info request for the second server" \
  site_saw "^GET /info\?server=S2&sign=$sign2 200 session=yes" || fail "no signed info request for Harbour of Mist"
wait_until 20 "the revocation list asked for by this load" \
  bash -c "[[ \$(grep -cE '^GET /download/revoked.bin 200 ' '$access') -gt $revocation_asks ]]" ||
  fail "the plug-in was not loaded"
if log_has "[MC] Loader download:"; then fail "the verified loader on disk was downloaded again"; fi
wait_until 20 "the plug-in's scene for Harbour of Mist" scene_at $scene_x $scene_y || fail "no scene"
picture "$(main_window)" "$shots/11-game-mist.png"
close_and_quit 12-exit-question.png
step_done
current="log"

# ---------------------------------------------------------------------------------------------
# The log, line by line: the system's own texts in the order the journey produced them.
expected=(
  "[MC] Report to url $site/report?channel=demo"
  "[MC] Start download mc md5 from $site/download/client.md5"
  "[MC] Local mc md5 $update_md5, remote mc md5 $update_md5"
  "[MC] Show frame window, 0, 0"
  "[MC] Found game url, $site/game/play?server=1"
  "[MC] Got cookie of $site/info?server={server}&sign={sign}"
  "[MC] Start download server info from $site/info?server=S1&sign=$sign"
  "[MC] Use remote loader: $silent/download/zolva3d.lod, $loader_md5"
  "[MC] Show game window, game stage 2, mc type 1"
  "[MC] _WM_INVOKE called, pluginok"
  "[MC] Loader download: $silent/download/zolva3d.lod?pv=10004"
  "[MC] Loader download: $site/download/zolva3d.lod?pv=10004"
  "[MC] Change server to Harbour of Mist"
  "[MC] Switch location to: $site/game/play?server=2, restart 1"
  "[MC] Found game url, $site/game/play?server=2"
  "[MC] Start download server info from $site/info?server=S2&sign="
  "[MC] Use remote loader: $silent/download/zolva3d.lod, $loader_md5"
  "[MC] Loader revoked: $message"
  "[MC] Exit to $site/servers?_t="
  "[MC] Switch location to: $site/servers?_t="
  "[MC] Switching to frame url $site/servers?_t="
)
at=0
for text in "${expected[@]}"; do
  found=$(tail -n +$((at + 1)) "$first_log" | grep -nF -- "$text" | head -1 | cut -d: -f1)
  [[ -n $found ]] || fail "\"$text\" is not in the log after line $at"
  at=$((at + found))
done
# No cookie value in the log: neither the session's nor a cookie header.
for secret in "demo-player" "session=" "user=player"; do
  for file in "$first_log" "$log"; do
    if grep -qF -- "$secret" "$file"; then fail "$file holds \"$secret\": $(grep -F -- "$secret" "$file" | head -1)"; fi
  done
done
echo "journey passed; pictures in $shots"
