#!/usr/bin/env python3
"""Start-up and idle benchmark of the Linux client against a minimal WebKitGTK program (not run in CI).

What it measures, in one run on a private Xvfb, for `zolva` (with the demo site's launcher
script) and for tests/bench/startup/MinimalPage.cpp (one window, one web view at the client's
page size), both opening the demo site's login page served by nginx on loopback:
  - start-up: wall time from starting the program to its first page loaded -- for zolva the log
    line "[MC] Page ... ready in window" (the launcher frame's page shown), for the minimal
    program its "loaded" line (WebKit's load-finished); both polled every 5 ms from a log file;
  - CPU time (user + system, /proc/PID/stat) at that moment, of the program's own process and
    of the program with the WebKit processes it started (web and network process);
  - peak resident memory (VmHWM, /proc/PID/status) at that moment, of the program's own process
    and summed over the program and its WebKit processes;
  - idle CPU (idle.py): % of one core over 10 s on the login page from 20 s after its load, in
    front, in the background (a window of ours raised over it, with the focus) and minimised
    (zolva by its frame's own minimise button, the minimal program by the request a window
    manager's button sends; with no window manager on Xvfb, a stand-in carries the iconify
    out), own process and with WebKit's; and resident memory (VmRSS) after the 10 s in front.
Start-up runs each program 5 times, alternating which goes first, every run with a fresh
profile; the idle part runs each program once (--idle-runs). Figures are medians, and each ratio
is zolva's median over the minimal program's.
zolva is built as scripts/run.sh builds it (preset linux), the minimal program in the
linux-bench preset (target minimal_page).
Usage: tests/bench/startup/startup.py [--runs N] [--idle-runs N]
       (needs xvfb, nginx, xdotool, x11-utils and x11-apps; builds what it runs)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import idle
from processes import Program, cpu_seconds, memory_mb, tree_of

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
ZOLVA_MINIMISE_BUTTON = (1126, 151)  # the centre of resources/LAUNCHER.LUA's addMinimizeButton


def sh(*command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def measure_startup(name, command, marker, work, env):
    with Program(name, command, marker, work, env) as program:
        seen = program.wait_for_marker()
        if seen is None:
            sys.exit(f"startup.py: {name} did not load its page (log: {program.log_path})")
        pid = program.process.pid
        tree = tree_of(pid)
        try:
            return {
                "startup": seen,
                "cpu_own": cpu_seconds(pid),
                "cpu_all": sum(cpu_seconds(p) for p in tree),
                "rss_own": memory_mb(pid, "VmHWM"),
                "rss_all": sum(memory_mb(p, "VmHWM") for p in tree),
            }
        except OSError:
            sys.exit(f"startup.py: {name} ended after loading its page (log: {program.log_path})")


def measure_idle(name, command, marker, minimise, work, env):
    with Program(name, command, marker, work, env) as program:
        if program.wait_for_marker() is None:
            sys.exit(f"startup.py: {name} did not load its page (log: {program.log_path})")
        return idle.measure(program, minimise, env)


def ratio(z, m):
    return f"{z / m:7.2f}" if m else f"{'n/a':>7}"


def print_startup(results, runs, display, site):
    metrics = [
        ("start-up to first page loaded (s)", "startup"),
        ("CPU time, own process (s)", "cpu_own"),
        ("CPU time, with WebKit processes (s)", "cpu_all"),
        ("peak RSS, own process (MB)", "rss_own"),
        ("peak RSS, summed with WebKit processes (MB)", "rss_all"),
    ]
    print(f"start-up: median of {runs} runs, Xvfb :{display}, page {site}/login")
    print(f"{'':45} {'zolva':>9} {'minimal':>9} {'ratio':>7}")
    for label, key in metrics:
        z = statistics.median(r[key] for r in results["zolva"])
        m = statistics.median(r[key] for r in results["minimal"])
        print(f"{label:45} {z:9.3f} {m:9.3f} {ratio(z, m)}")
    print("start-up per run (s): zolva " + " ".join(f"{r['startup']:.3f}" for r in results["zolva"]) +
          "; minimal " + " ".join(f"{r['startup']:.3f}" for r in results["minimal"]))


def print_idle(results, runs):
    tick = 100 / idle.IDLE_SECONDS / os.sysconf("SC_CLK_TCK")
    print(f"\nidle on the login page: % of one core over {idle.IDLE_SECONDS} s, median of {runs} run(s); "
          f"one clock tick is {tick:.1f}%; target for zolva under 1% each; n/a: the minimal program used no tick")
    print(f"{'':58} {'zolva':>9} {'minimal':>9} {'ratio':>7}")
    for state in idle.AFTER_LOAD + idle.STATES:
        for index, whose in enumerate(("own process", "with WebKit processes")):
            z = statistics.median(r[0][state][index] for r in results["zolva"])
            m = statistics.median(r[0][state][index] for r in results["minimal"])
            print(f"{state + ', ' + whose:58} {z:9.1f} {m:9.1f} {ratio(z, m)}")
    for index, whose in enumerate(("own process", "summed with WebKit processes")):
        z = statistics.median(r[1][index] for r in results["zolva"])
        m = statistics.median(r[1][index] for r in results["minimal"])
        print(f"{'RSS after idling in front, ' + whose + ' (MB)':58} {z:9.1f} {m:9.1f} {ratio(z, m)}")
    for name, runs_of in results.items():
        print(f"{name} per run (%, with WebKit processes): " + "; ".join(
            state + " " + " ".join(f"{r[0][state][1]:.1f}" for r in runs_of) for state in idle.STATES))
    for name, runs_of in results.items():
        for number, (_, _, notes) in enumerate(runs_of, 1):
            for note in notes:
                print(f"{name} idle run {number}: {note}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="start-up runs per program")
    parser.add_argument("--idle-runs", type=int, default=1, help="idle runs per program (about 65 s each)")
    options = parser.parse_args()
    runs, idle_runs = options.runs, options.idle_runs
    for preset, target in (("linux", "zolva"), ("linux-bench", "minimal_page")):
        sh("cmake", "--preset", preset, cwd=ROOT, stdout=subprocess.DEVNULL)
        sh("cmake", "--build", "--preset", preset, "-j2", "--target", target, cwd=ROOT, stdout=subprocess.DEVNULL)
    zolva = f"{ROOT}/build/linux/bin/zolva"
    minimal = f"{ROOT}/build/linux-bench/bin/minimal_page"
    work = tempfile.mkdtemp(prefix="zolva-bench-")
    os.chmod(work, 0o755)  # nginx's workers read the site from here
    site_dir = f"{work}/site"
    started = subprocess.run(["sh", f"{ROOT}/tools/demo-site/serve.sh", "start", site_dir, "--free-ports"], check=True,
                             capture_output=True, text=True).stdout
    site = next(line.split()[1] for line in started.splitlines() if line.startswith("site "))
    with open(f"{site_dir}/script/mc.cfg", "w") as cfg:
        cfg.write("mclog\n")  # the client's log goes to its output: the page-ready line is the marker
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = b""
    while not display.endswith(b"\n"):  # the number may come in pieces
        piece = os.read(read_fd, 16)
        if not piece:
            sys.exit("startup.py: Xvfb did not start")
        display += piece
    display = display.decode().strip()
    os.close(read_fd)
    env = dict(os.environ, DISPLAY=f":{display}")
    env.pop("WAYLAND_DISPLAY", None)
    try:
        programs = {
            "zolva": ([zolva, "--script-dir", f"{site_dir}/script"], b"ready in window",
                      idle.click_minimise_button(ZOLVA_MINIMISE_BUTTON)),
            "minimal": ([minimal, f"{site}/login"], b"loaded", idle.ask_to_iconify),
        }
        results = {name: [] for name in programs}
        idle_results = {name: [] for name in programs}
        for run in range(runs):
            order = ["zolva", "minimal"] if run % 2 == 0 else ["minimal", "zolva"]
            for name in order:
                command, marker, _ = programs[name]
                results[name].append(measure_startup(name, command, marker, work, env))
        for run in range(idle_runs):
            order = ["zolva", "minimal"] if run % 2 == 0 else ["minimal", "zolva"]
            for name in order:
                command, marker, minimise = programs[name]
                idle_results[name].append(measure_idle(name, command, marker, minimise, work, env))
        print_startup(results, runs, display, site)
        print_idle(idle_results, idle_runs)
    finally:
        xvfb.terminate()
        xvfb.wait()
        subprocess.run(["sh", f"{ROOT}/tools/demo-site/serve.sh", "stop", site_dir])
    shutil.rmtree(work, ignore_errors=True)  # kept when a run failed: its log is there


if __name__ == "__main__":
    main()
