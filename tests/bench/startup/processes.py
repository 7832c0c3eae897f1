"""The programs under measurement: started with a fresh profile, their process trees, and what
/proc says of them (CPU time, resident memory)."""
import os
import signal
import subprocess
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()  # the name may hold spaces and parentheses


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if int(_stat_fields(entry)[1]) == pid:  # ppid
                found.append(int(entry))
        except OSError:
            continue
    return found


def tree_of(pid):
    """The program first, then every process it started, theirs included (WebKit's web and
    network processes)."""
    pids, todo = [], [pid]
    while todo:
        current = todo.pop()
        pids.append(current)
        todo.extend(children_of(current))
    return pids


def cpu_seconds(pid):
    """User plus system time of every thread of the process, in CLK_TCK steps (10 ms here)."""
    fields = _stat_fields(pid)
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def cpu_of_tree(pid):
    """The program's own CPU time and that of its whole tree, processes that end meanwhile left out."""
    own, total = 0.0, 0.0
    for p in tree_of(pid):
        try:
            seconds = cpu_seconds(p)
        except OSError:
            continue
        total += seconds
        if p == pid:
            own = seconds
    return own, total


def memory_mb(pid, field):
    """A line of /proc/PID/status in MB: VmHWM (peak resident) or VmRSS (resident now)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


class Program:
    """One run of a program with its own home and XDG folders, its output in a log file; started
    on entering, ended (its WebKit processes first) on leaving."""

    def __init__(self, name, command, marker, work, env):
        self.name, self.command, self.marker = name, command, marker
        self.profile = tempfile.mkdtemp(prefix=f"{name}-", dir=work)
        self.env = dict(env, HOME=self.profile, XDG_DATA_HOME=f"{self.profile}/data",
                        XDG_CACHE_HOME=f"{self.profile}/cache", XDG_CONFIG_HOME=f"{self.profile}/config")
        self.log_path = f"{self.profile}/output.log"
        self.process = None

    def __enter__(self):
        self._log = open(self.log_path, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(self.command, stdout=self._log, stderr=subprocess.STDOUT, env=self.env,
                                        cwd=self.profile)
        return self

    def wait_for_marker(self, limit=60):
        """Seconds from the start to the marker in the log, polled every 5 ms; None when it never came."""
        while time.monotonic() - self.started < limit and self.process.poll() is None:
            with open(self.log_path, "rb") as reading:
                if self.marker in reading.read():
                    return time.monotonic() - self.started
            time.sleep(0.005)
        return None

    def __exit__(self, *_):
        tree = tree_of(self.process.pid)
        for pid in reversed(tree):  # the web processes first, then the program
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for pid in tree[1:]:
            for _ in range(200):
                if not os.path.exists(f"/proc/{pid}"):
                    break
                time.sleep(0.01)
        self._log.close()
        return False
