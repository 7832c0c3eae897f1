#!/usr/bin/env python3
"""Start-up benchmark of the Linux client against a minimal WebKitGTK program (not run in CI).

What it measures, in one run on a private Xvfb, for `zolva` (with the demo site's launcher
script) and for bench/startup/MinimalPage.cpp (one window, one web view at the client's page
size), both opening the demo site's login page served by nginx on loopback:
  - start-up: wall time from starting the program to its first page loaded -- for zolva the log
    line "[MC] Page ... ready in window" (the launcher frame's page shown), for the minimal
    program its "loaded" line (WebKit's load-finished); both polled every 5 ms from a log file;
  - CPU time (user + system, /proc/PID/stat) at that moment, of the program's own process and
    of the program with the WebKit processes it started (web and network process);
  - peak resident memory (VmHWM, /proc/PID/status) at that moment, of the program's own process
    and summed over the program and its WebKit processes.
Each program runs 5 times, alternating which goes first, every run with a fresh profile; the
figures are medians, and each ratio is zolva's median over the minimal program's.
Usage: bench/startup/startup.py [--runs N]   (needs xvfb, nginx and a built tree; builds zolva)
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TICKS = os.sysconf("SC_CLK_TCK")


def sh(*command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def tree_of(pid):
    pids, todo = [], [pid]
    while todo:
        current = todo.pop()
        pids.append(current)
        todo.extend(children_of(current))
    return pids


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def measure(name, command, marker, work, env, cwd):
    profile = tempfile.mkdtemp(prefix=f"{name}-", dir=work)
    run_env = dict(env, HOME=profile, XDG_DATA_HOME=f"{profile}/data", XDG_CACHE_HOME=f"{profile}/cache",
                   XDG_CONFIG_HOME=f"{profile}/config")
    log_path = f"{profile}/output.log"
    with open(log_path, "wb") as log:
        start = time.monotonic()
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=run_env, cwd=cwd)
        seen = None
        while seen is None and time.monotonic() - start < 60 and process.poll() is None:
            with open(log_path, "rb") as reading:
                if marker in reading.read():
                    seen = time.monotonic() - start
                    break
            time.sleep(0.005)
        tree = tree_of(process.pid)
        figures = None
        if seen is not None:
            try:
                figures = {
                    "startup": seen,
                    "cpu_own": cpu_seconds(process.pid),
                    "cpu_all": sum(cpu_seconds(p) for p in tree),
                    "rss_own": peak_rss_mb(process.pid),
                    "rss_all": sum(peak_rss_mb(p) for p in tree),
                }
            except OSError:
                figures = None
        for pid in reversed(tree):  # the web processes first, then the program
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        for pid in tree[1:]:
            for _ in range(200):
                if not os.path.exists(f"/proc/{pid}"):
                    break
                time.sleep(0.01)
    if figures is None:
        sys.exit(f"startup.py: {name} did not load its page (log: {log_path})")
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    runs = parser.parse_args().runs
    sh("cmake", "--preset", "linux", cwd=ROOT, stdout=subprocess.DEVNULL)
    sh("cmake", "--build", "--preset", "linux", "-j2", "--target", "zolva", cwd=ROOT, stdout=subprocess.DEVNULL)
    zolva = f"{ROOT}/build/linux/bin/zolva"
    work = tempfile.mkdtemp(prefix="zolva-bench-")
    os.chmod(work, 0o755)  # nginx's workers read the site from here
    minimal = f"{work}/minimal-page"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1"], check=True, capture_output=True,
                           text=True).stdout.split()
    sh("g++", "-std=c++20", "-O2", f"{ROOT}/bench/startup/MinimalPage.cpp", "-o", minimal, *flags)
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
            "zolva": ([zolva, "--script-dir", f"{site_dir}/script"], b"ready in window"),
            "minimal": ([minimal, f"{site}/login"], b"loaded"),
        }
        results = {name: [] for name in programs}
        for run in range(runs):
            order = ["zolva", "minimal"] if run % 2 == 0 else ["minimal", "zolva"]
            for name in order:
                command, marker = programs[name]
                results[name].append(measure(name, command, marker, work, env, work))
        metrics = [
            ("start-up to first page loaded (s)", "startup"),
            ("CPU time, own process (s)", "cpu_own"),
            ("CPU time, with WebKit processes (s)", "cpu_all"),
            ("peak RSS, own process (MB)", "rss_own"),
            ("peak RSS, summed with WebKit processes (MB)", "rss_all"),
        ]
        print(f"median of {runs} runs, Xvfb :{display}, page {site}/login")
        print(f"{'':45} {'zolva':>9} {'minimal':>9} {'ratio':>7}")
        for label, key in metrics:
            z = statistics.median(r[key] for r in results["zolva"])
            m = statistics.median(r[key] for r in results["minimal"])
            print(f"{label:45} {z:9.3f} {m:9.3f} {z / m if m else float('nan'):7.2f}")
        print("start-up per run (s): zolva " + " ".join(f"{r['startup']:.3f}" for r in results["zolva"]) +
              "; minimal " + " ".join(f"{r['startup']:.3f}" for r in results["minimal"]))
    finally:
        xvfb.terminate()
        xvfb.wait()
        subprocess.run(["sh", f"{ROOT}/tools/demo-site/serve.sh", "stop", site_dir])
    shutil.rmtree(work, ignore_errors=True)  # kept when a run failed: its log is there


if __name__ == "__main__":
    main()
