# Driving the Linux client as a player does, on a private Xvfb with xdotool, shared by
# scripts/run.sh and the end-to-end journey (tests/e2e/journey.sh). Source it after setting
# `work` (a folder for the log and pictures) and `log` (the client's output).
# Without a window manager the windows are found by their titles and sizes in xwininfo's tree.

# start_display: a private Xvfb; exports DISPLAY and appends its pid to `pids`. The screen's
# memory is kept in $work/Xvfb_screen0 (see screen_picture).
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir "$work" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(cat "$work/display")"
}

# window_of TEXT: the first mapped window whose line in the tree holds TEXT (empty when none).
window_of() { xwininfo -root -tree 2>/dev/null | grep -F "$1" | awk '{print $1}' | head -1; }
# geometry_of WINDOW: its upper-left corner on the screen, "x y".
geometry_of() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'; }
# size_of WINDOW: "width height".
size_of() { xwininfo -id "$1" | awk '/^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print w, h}'; }
# is_viewable WINDOW: mapped and all its ancestors mapped.
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# wait_until SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds; on time-out
# says what was awaited (WHAT) and fails.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  echo "gave up after ${seconds}s waiting for: $what (log: $log)" >&2
  return 1
}
log_has() { grep -qF -- "$1" "$log" 2>/dev/null; }
# wait_for SECONDS TEXT: until the client's log holds TEXT.
wait_for() { wait_until "$1" "\"$2\" in the client's log" log_has "$2"; }
# log_count TEXT: how many lines of the client's log hold TEXT.
log_count() { grep -cF -- "$1" "$log" 2>/dev/null || true; }

# screen_picture FILE: the whole screen as the player sees it, from the server's screen memory.
# (`xwd -root` reads the root window through the server, which gives black where GTK pop-ups and
# web views are drawn on this Xvfb.)
screen_picture() { convert "xwd:$work/Xvfb_screen0" "$1"; }
# picture WINDOW FILE: one window as PNG.
picture() { xwd -id "$1" | convert xwd:- "$2"; }
# frame_picture FRAME PAGE FILE: a frame with its page window laid over it, as one picture.
frame_picture() {
  local fx fy px py
  read -r fx fy < <(geometry_of "$1")
  read -r px py < <(geometry_of "$2")
  picture "$1" "$work/frame.png"
  picture "$2" "$work/page.png"
  convert "$work/frame.png" "$work/page.png" -geometry "+$((px - fx))+$((py - fy))" -composite "$3"
}
# pixel FILE X Y: the colour there as "rrggbb".
pixel() { convert "$1" -format '%[hex:p{'"$2,$3"'}]' info: | tr 'A-F' 'a-f' | cut -c1-6; }

# click_at WINDOW X Y: a left click at that point of the window.
click_at() {
  local wx wy
  read -r wx wy < <(geometry_of "$1")
  xdotool mousemove $((wx + $2)) $((wy + $3)) click 1
}
# Without a window manager a click does not give a window the keyboard: do what its click would.
focus_window() { xdotool windowfocus --sync "$1"; }

# The client's windows with the default script on a 1280 × 1024 screen.
main_window() { window_of '"Zolva Demo": ("zolva" "Zolva")  1280x1024'; }
launcher_frame() { window_of '"Zolva Demo": ("zolva" "Zolva")  1200x780'; }
page_window() { window_of '("zolva" "Zolva")  680x370'; }

# log_in PAGE ACCOUNT PASSWORD: the demo site's login form in PAGE, filled and sent.
log_in() {
  click_at "$1" 152 195
  focus_window "$1"
  click_at "$1" 152 195
  xdotool type --delay 30 "$2"
  click_at "$1" 152 242
  xdotool type --delay 30 "$3"
  xdotool key Return
}
