#!/usr/bin/env python3
"""Cold start and memory of veskapp next to a bare WebKitGTK window loading the
same UI files. Run under a display, e.g.:
    dbus-run-session -- xvfb-run -a python3 bench/startup.py [runs]
Needs a build with -DVESK_AUTOMATION=ON -DVESK_BENCH=ON in build/."""
import os, shutil, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("VESK_BUILD_DIR", os.path.join(ROOT, "build"))
RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 10


def descendants(pid):
    out, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
                ppid = int(stat[stat.rindex(")") + 2 :].split()[1])
            except (OSError, ValueError):
                continue
            if ppid == parent:
                out.append(int(entry))
                frontier.append(int(entry))
    return out


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def one_run(cmd):
    home = tempfile.mkdtemp(prefix="vesk-bench-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache")
    start = time.time()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    while line.startswith("load-started"):
        line = proc.stdout.readline()
    painted = int(line.split()[1]) / 1e6 if line.startswith("first-paint") else float("nan")
    # Settled, not mid-start: on a busy machine the first paint can take
    # longer than any fixed delay from the start.
    time.sleep(2.0)
    pss = sum(pss_kib(p) for p in [proc.pid] + descendants(proc.pid))
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
    shutil.rmtree(home, ignore_errors=True)
    return (painted - start) * 1000, pss


def measure(name, cmd):
    starts, memory = [], []
    for _ in range(RUNS):
        ms, pss = one_run(cmd)
        starts.append(ms)
        memory.append(pss)
    return name, statistics.median(starts), statistics.median(memory)


def main():
    app = [os.path.join(BUILD, "veskapp-automation"), "--report-loads"]
    bare = [os.path.join(BUILD, "bench", "bare_webkit"), os.path.join(ROOT, "ui", "dist")]
    results = []
    # Interleave so drift in machine load hits both alike.
    for i in range(2):
        results.append(measure("veskapp", app))
        results.append(measure("bare WebKitGTK", bare))
    by = {}
    for name, ms, pss in results:
        by.setdefault(name, []).append((ms, pss))
    summary = {n: (statistics.median(m for m, _ in v), statistics.median(p for _, p in v)) for n, v in by.items()}
    for name, (ms, pss) in summary.items():
        print(f"{name:16s} first paint {ms:7.1f} ms (median)   PSS 2 s after it {pss / 1024:7.1f} MiB")
    a, b = summary["veskapp"], summary["bare WebKitGTK"]
    print(f"ratio            start {a[0] / b[0]:.2f}x (goal <= 1.0)   memory {a[1] / b[1]:.2f}x (goal <= 0.85)")
    size = os.path.getsize(os.path.join(BUILD, "veskapp"))
    print(f"veskapp size     {size / 1e6:.2f} MB (goal <= 3 MB)")


if __name__ == "__main__":
    main()
