#!/usr/bin/env python3
"""Start-up benchmark: the time from the process start to the first painted
frame, for morvet and for an empty Qt Quick window (bench/empty_quick_window,
same Qt, same Basic style, same window size), side by side under a private
Xvfb. Both are timed from outside by bench/first_paint_watch, which reads the
screen until the window's content shows; neither program is changed for it.

  startup_bench.py [--build DIR] [--runs N] [--morvet PROGRAM] [--nice N]

--morvet times another build's morvet (an older commit's, say) against the
same empty window. --nice runs both programs at that niceness (a negative one
needs root), which keeps other work on the machine from blurring the figures.

Warm runs start with the programs' files in the page cache. Cold runs first
drop from the page cache every file the program mapped at its first frame
(libraries, plugins; as far as the kernel lets an unprivileged process) with
posix_fadvise(DONTNEED). The runs of the two programs alternate. morvet runs
with a HOME of its own that already holds its settings (made by one warm-up
start), without a key store (no session bus) and with no outside network use.
Prints the median of each set and the ratio morvet / empty window.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def start_xvfb():
    # A display number far from the usual ones, so that no program of the
    # session (one with a stale DISPLAY=:0, say) puts a window on it.
    for number in range(150, 250):
        if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
            continue
        xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1920x1080x24", "-br", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or xvfb.poll() is not None:
                break
            time.sleep(0.05)
        if xvfb.poll() is None:
            return xvfb, ":%d" % number
    raise SystemExit("startup_bench: no free display for Xvfb")


def evict(files):
    for path in files:
        try:
            fd = os.open(path, os.O_RDONLY)
        except OSError:
            continue
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)


def measure(watch, program, env, log, maps=None, nice=None):
    command = ([] if nice is None else ["nice", "-n", str(nice)]) + [watch, "--log", log]
    if maps:
        command += ["--maps", maps]
    out = subprocess.run(command + [program], env=env, capture_output=True, text=True, check=False)
    if out.returncode != 0:
        raise SystemExit("startup_bench: %s: %s (see %s)" % (program, out.stderr.strip(), log))
    return json.loads(out.stdout.strip().splitlines()[-1])["first_paint_ms"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--morvet")
    parser.add_argument("--nice", type=int)
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    watch = os.path.join(bin_dir, "first_paint_watch")
    programs = [("empty Qt Quick window", os.path.join(bin_dir, "empty_quick_window")),
                ("morvet", os.path.abspath(args.morvet) if args.morvet else os.path.join(bin_dir, "morvet"))]
    for path in [watch] + [p for _, p in programs]:
        if not os.access(path, os.X_OK):
            raise SystemExit("startup_bench: %s is missing; build first (scripts/build)" % path)

    work = tempfile.mkdtemp(prefix="startup_bench.")
    xvfb, display = start_xvfb()
    try:
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "QML", "XDG_", "DBUS_", "WAYLAND_"))}
        env.update({"DISPLAY": display, "HOME": os.path.join(work, "home"), "XDG_RUNTIME_DIR": runtime,
                    "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(work, "no-bus")})
        os.mkdir(env["HOME"])
        log = os.path.join(work, "programs.log")

        mapped = {}
        for name, program in programs:  # warm-up: page cache, morvet's first-run files
            maps = os.path.join(work, os.path.basename(program) + ".maps")
            measure(watch, program, env, log, maps, args.nice)
            with open(maps) as f:
                mapped[name] = [line.strip() for line in f if line.strip()]

        figures = {name: {"warm": [], "cold": []} for name, _ in programs}
        for _ in range(args.runs):
            for name, program in programs:
                figures[name]["warm"].append(measure(watch, program, env, log, nice=args.nice))
        for _ in range(args.runs):
            for name, program in programs:
                evict(mapped[name])
                figures[name]["cold"].append(measure(watch, program, env, log, nice=args.nice))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    print("first paint after process start, ms (median of %d runs; min-max)" % args.runs)
    print("%-24s %22s %22s" % ("", "warm", "cold"))
    medians = {}
    for name, _ in programs:
        row = []
        for kind in ("warm", "cold"):
            values = figures[name][kind]
            medians[(name, kind)] = statistics.median(values)
            row.append("%6.0f (%4.0f-%4.0f)" % (medians[(name, kind)], min(values), max(values)))
        print("%-24s %22s %22s" % (name, row[0], row[1]))
    base, app = programs[0][0], programs[1][0]
    print("%-24s %22.2f %22.2f" % ("ratio morvet / empty",
                                   medians[(app, "warm")] / medians[(base, "warm")],
                                   medians[(app, "cold")] / medians[(base, "cold")]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
