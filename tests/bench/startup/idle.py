"""Idle CPU of a program sitting on its page in three states: in front, in the background (a
window of ours raised over it, with the keyboard focus) and minimised, after the first 20 s from
the page's load (measured too). Each state settles for a moment, then the program's CPU time over
IDLE_SECONDS gives its use as % of one core, for its own process and with the WebKit processes it
started."""
import re
import subprocess
import time

from processes import cpu_of_tree, memory_mb, tree_of

IDLE_SECONDS = 10
SETTLE_SECONDS = 2
SCREEN = (1280, 1024)
STATES = ["front", "background", "minimised"]
COVER_TITLE = "zolva-bench-cover"
AFTER_LOAD = ["0-10 s after load", "10-20 s after load"]


def _run(env, *command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True, env=env).stdout


def visible_windows(pid, env):
    """The program's mapped top-level windows (GTK records its process id on each)."""
    found = _run(env, "xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False)
    return [int(w) for w in found.split()]


def window_info(window, env):
    text = _run(env, "xwininfo", "-id", str(window), check=False)
    field = lambda name: (re.search(rf"{name}:\s+(\S+)", text) or [None, None])[1]
    return {"x": int(field("Absolute upper-left X") or 0), "y": int(field("Absolute upper-left Y") or 0),
            "width": int(field("Width") or 0), "height": int(field("Height") or 0),
            "map": field("Map State") or "gone"}


def map_states(windows, env):
    return ", ".join(f"{w:#x} {window_info(w, env)['map']}" for w in windows)


class IconifyStandIn:
    """Xvfb runs no window manager, so a program's request to be iconified (the WM_CHANGE_STATE
    message it sends to the root window) reaches no one. This plays the window manager's part:
    it watches the root window for such requests and unmaps the window asking, with the windows
    that are transient for it, as a window manager does when it iconifies."""

    def __init__(self, env, log_path):
        self.env, self.log_path = env, log_path

    def __enter__(self):
        self._log = open(self.log_path, "w")
        # Line-buffered, so a request shows in the file as soon as xev sees it.
        self.watcher = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], stdout=self._log,
                                        stderr=subprocess.DEVNULL, env=self.env)
        time.sleep(0.5)  # xev has selected its events
        return self

    def requests(self):
        """The windows that have asked to be iconified so far."""
        with open(self.log_path) as log:
            text = log.read()
        pattern = r"ClientMessage event.*?window (0x[0-9a-f]+),\s+message_type \S+ \(WM_CHANGE_STATE\)"
        return [int(w, 16) for w in re.findall(pattern, text, re.S)]

    def wait_for_request(self, windows, limit=5):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            asked = [w for w in self.requests() if w in windows]
            if asked:
                return asked[0]
            time.sleep(0.05)
        return None

    def iconify(self, window, candidates):
        transient = [w for w in candidates if w != window and f"# {window:#x}" in
                     _run(self.env, "xprop", "-id", str(w), "WM_TRANSIENT_FOR", check=False)]
        for w in [window] + transient:
            _run(self.env, "xdotool", "windowunmap", "--sync", str(w), check=False)
        return [window] + transient

    def __exit__(self, *_):
        self.watcher.terminate()
        self.watcher.wait()
        self._log.close()
        return False


def cpu_percent(pid):
    """% of one core over IDLE_SECONDS: the program's own process and with its whole tree."""
    own_before, all_before = cpu_of_tree(pid)
    time.sleep(IDLE_SECONDS)
    own_after, all_after = cpu_of_tree(pid)
    return (100 * (own_after - own_before) / IDLE_SECONDS, 100 * (all_after - all_before) / IDLE_SECONDS)


def measure(program, minimise, env):
    """Figures of one program already showing its page: {state: (own %, with WebKit %)}, resident
    memory after idling in front, and notes on what the window states really were."""
    pid = program.process.pid
    figures, notes = {}, []
    _run(env, "xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1))  # off every window
    # WebKit's web process goes on working for a while after the load finished (here about 20%
    # of a core over the first 10 s, a few % over the next): measured and shown, not counted.
    for state in AFTER_LOAD:
        figures[state] = cpu_percent(pid)
    windows = visible_windows(pid, env)
    notes.append("windows shown: " + ", ".join(
        f"{w:#x} {i['width']}x{i['height']}+{i['x']}+{i['y']}" for w in windows for i in [window_info(w, env)]))

    figures["front"] = cpu_percent(pid)
    tree = tree_of(pid)
    rss = (memory_mb(pid, "VmRSS"), sum(memory_mb(p, "VmRSS") for p in tree))

    # Background: a plain window of ours over the whole screen, raised and given the keyboard
    # focus as a window manager's click would.
    cover = subprocess.Popen(["xlogo", "-title", COVER_TITLE, "-geometry", f"{SCREEN[0]}x{SCREEN[1]}+0+0"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Found by its title: X toolkit programs record no process id on their windows.
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{COVER_TITLE}$"],
                               check=True, capture_output=True, text=True, env=env, timeout=10).stdout.split()
        cover_window = int(found[0])
        _run(env, "xdotool", "windowraise", str(cover_window))
        _run(env, "xdotool", "windowfocus", "--sync", str(cover_window))
        time.sleep(SETTLE_SECONDS)
        focus = int(_run(env, "xdotool", "getwindowfocus", check=False) or 0)
        if focus != cover_window:  # a state that is not the one named never counts
            raise SystemExit(f"idle.py: {program.name} in the background: the focus is on {focus:#x}, "
                             f"not on the covering window {cover_window:#x}")
        notes.append(f"background: {cover_window:#x} covers the screen and has the focus")
        figures["background"] = cpu_percent(pid)
    finally:
        cover.terminate()
        cover.wait()

    with IconifyStandIn(env, f"{program.profile}/root-events.log") as stand_in:
        minimise(windows, env)
        asked = stand_in.wait_for_request(windows)
        if asked is None:
            raise SystemExit(f"idle.py: {program.name} did not ask to be iconified; its windows: "
                             f"{map_states(windows, env)} (log: {program.log_path})")
        before = map_states(windows, env)
        unmapped = stand_in.iconify(asked, windows)
        time.sleep(SETTLE_SECONDS)
        now = map_states(windows, env)
        if window_info(asked, env)["map"] == "IsViewable":
            raise SystemExit(f"idle.py: {program.name} is still shown after the iconify: {now}")
        notes.append(f"minimised: {asked:#x} asked to be iconified (WM_CHANGE_STATE); before the stand-in "
                     f"acted: {before}; it unmapped {', '.join(f'{w:#x}' for w in unmapped)}; now: {now}")
        figures["minimised"] = cpu_percent(pid)
    return figures, rss, notes


def click_minimise_button(offset):
    """The minimise action of a program whose frame draws its own button at offset (x, y) of its
    largest window: a click there."""

    def minimise(windows, env):
        frames = sorted((window_info(w, env) for w in windows), key=lambda i: i["width"] * i["height"])
        frame = frames[-1]
        _run(env, "xdotool", "mousemove", str(frame["x"] + offset[0]), str(frame["y"] + offset[1]), "click", "1")
        _run(env, "xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1))

    return minimise


def ask_to_iconify(windows, env):
    """The minimise action of a program without a button of its own: the request a window
    manager's button would make (xdotool windowminimize sends WM_CHANGE_STATE for the window)."""
    for w in windows:
        _run(env, "xdotool", "windowminimize", str(w))
