#!/usr/bin/env python3
"""Whole-app benchmark: Morvet with a big catalogue and guide stored, under a
private Xvfb, against the loopback servers of scripts/try (tests/tools/
try_servers: the fake panel with a generated catalogue and its XMLTV guide).

  wholeapp_bench.py [--build DIR] [--starts N] [--refreshes N] [--keep DIR [--reuse]] [--nice N]
                    [--live N --movies N --series N --guide-programmes N --guide-days N]

It prints, against the targets:
  - process start to the home rows drawn (the first frame whose rows were made
    from the whole catalogue and the stored guide), median of --starts starts;
  - resident memory when that frame is shown;
  - a full refresh of the source while home is shown, --refreshes times in a
    row: the longest stretch the UI thread could not run a 5 ms timer, and
    the resident memory once the process is idle again after each refresh and
    its own heap trim has run (what lasts)
    (growth from the first to the last).

The program runs as bench/wholeapp_probe: the shipped start (open-file limit,
appMain) with a watcher inside that writes the figures to a file (see
wholeapp_probe.cpp); the program's behaviour is not changed for it. The
scratch home is seeded through the application's own code: try_servers
--seed-home adds the panel as a source (its password in a private
gnome-keyring of a D-Bus session of its own), then a first, unmeasured start
loads the catalogue and the guide as a user's first start does. Each start
then begins with them stored (and, as every start does, refreshes the source
and fetches the guide again in the background). Everything stays on
127.0.0.1; the programs' output goes to <scratch>/programs.log, and each
start's log lines with their times to <scratch>/timeline-<n>.log (kept with
--keep).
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
KEYRING_PASSWORD = "morvet-bench"

TARGET_START_MS = 3000
TARGET_RSS_MB = 600
TARGET_GAP_MS = 50
TARGET_GROWTH = 0.05


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def start_xvfb(log):
    # A display number far from the usual ones.
    for number in range(250, 350):
        if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
            continue
        xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                stdout=log, stderr=log)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or xvfb.poll() is not None:
                break
            time.sleep(0.05)
        if xvfb.poll() is None:
            return xvfb, ":%d" % number
    raise SystemExit("wholeapp_bench: no free display for Xvfb")


def read_figures(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def run_probe(args, env, log, figures, timeline, refreshes, timeout_s):
    """One start of the program; gives its start time and its figures. Its
    log lines go to `timeline`, each after its CLOCK_MONOTONIC time."""
    for path in (figures, timeline):
        if os.path.exists(path):
            os.remove(path)
    command = ([] if args.nice is None else ["nice", "-n", str(args.nice)]) + [
        os.path.join(args.bin, "wholeapp_probe"), "--figures", figures, "--timeline", timeline,
        "--refreshes", str(refreshes)]
    started = time.monotonic() * 1000.0
    probe = subprocess.Popen(command, env=env, stdout=log, stderr=log)
    deadline = time.monotonic() + timeout_s
    while probe.poll() is None and time.monotonic() < deadline:
        if any(f.get("event") in ("done", "failed") for f in read_figures(figures)):
            break
        time.sleep(0.2)
    try:
        probe.wait(timeout=120)
    except subprocess.TimeoutExpired:
        probe.kill()
        probe.wait()
    found = read_figures(figures)
    if not any(f.get("event") == "done" for f in found):
        raise SystemExit("wholeapp_bench: the program did not finish (see %s)" % log.name)
    return started, found


def in_session(args):
    """Inside the private D-Bus session: key store, servers, the starts."""
    scratch = args.scratch
    log = open(os.path.join(scratch, "programs.log"), "a")
    env = dict(os.environ)
    env.pop("GNOME_KEYRING_CONTROL", None)
    env.pop("SSH_AUTH_SOCK", None)
    keyring_env = dict(env, XDG_DATA_HOME=os.path.join(scratch, "keyring"))
    keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], env=keyring_env,
                             input=KEYRING_PASSWORD, capture_output=True, text=True)
    if keyring.returncode != 0:
        raise SystemExit("wholeapp_bench: gnome-keyring-daemon did not start: " + keyring.stderr)

    servers_out = os.path.join(scratch, "servers.log")
    servers_cmd = [os.path.join(args.bin, "try_servers"), "--live", str(args.live), "--movies", str(args.movies),
                   "--series", str(args.series), "--guide-programmes", str(args.guide_programmes),
                   "--guide-days", str(args.guide_days),
                   "--media", os.path.join(args.build, "test-media"), "--seed-home",
                   "--state", os.path.join(scratch, "servers.json")]
    with open(servers_out, "w") as out:
        servers = subprocess.Popen(servers_cmd, env=env, stdout=out, stderr=log)
    try:
        while True:
            with open(servers_out) as f:
                lines = f.read().splitlines()
            if "ready" in lines:
                break
            if servers.poll() is not None:
                raise SystemExit("wholeapp_bench: the servers did not start (see %s)" % log.name)
            time.sleep(0.2)
        print(lines[0], flush=True)

        figures = os.path.join(scratch, "figures.jsonl")
        if not args.reuse:
            print("first start (loads the catalogue and the guide, not measured) ...", flush=True)
            run_probe(args, env, log, figures, os.path.join(scratch, "timeline-first.log"), 0, 1800)

        results = []
        for i in range(args.starts):
            last = i == args.starts - 1
            print("start %d of %d%s ..." % (i + 1, args.starts, " with %d refreshes" % args.refreshes if last else ""),
                  flush=True)
            timeline = os.path.join(scratch, "timeline-%d.log" % (i + 1))
            started, found = run_probe(args, env, log, figures, timeline, args.refreshes if last else 0, 3600)
            results.append({"started": started, "figures": found, "load": load_average(), "timeline": timeline})
        with open(os.path.join(scratch, "results.json"), "w") as f:
            json.dump(results, f)
    finally:
        servers.terminate()
        try:
            servers.wait(timeout=30)
        except subprocess.TimeoutExpired:
            servers.kill()
            servers.wait()


def report(results, args):
    def event(figures, name):
        return [f for f in figures if f.get("event") == name]

    starts, first_rows, rss_home, rss_settled, cpu_home = [], [], [], [], []
    for r in results:
        drawn = event(r["figures"], "home_drawn")
        rows = event(r["figures"], "first_rows")
        settled = event(r["figures"], "settled")
        if drawn:
            starts.append(drawn[0]["mono_ms"] - r["started"])
            rss_home.append(drawn[0]["rss_mb"])
            if "cpu_ms" in drawn[0]:
                cpu_home.append(drawn[0]["cpu_ms"])
        if rows:
            first_rows.append(rows[0]["mono_ms"] - r["started"])
        if settled:
            rss_settled.append(settled[0]["rss_mb"])
    refreshes = event(results[-1]["figures"], "refresh")

    print()
    print("whole app: %d live, %d movies, %d series, %d guide programmes stored; %d starts (warm)"
          % (args.live, args.movies, args.series, args.guide_programmes, len(results)))
    print("load average during the starts: %s" % ", ".join(r["load"] for r in results))

    def line(what, values, unit, target=None):
        if not values:
            print("%-46s %s" % (what, "not measured"))
            return
        text = "%8.0f %s  (%.0f-%.0f)" % (statistics.median(values), unit, min(values), max(values))
        if target is not None:
            text += "   target at most %d %s: %s" % (target, unit, "met" if statistics.median(values) <= target
                                                       else "NOT met")
        print("%-46s %s" % (what, text))

    for name, what in (("first_frame", "the first frame"), ("home_page", "the home page made"),
                       ("lists_ready", "the catalogue lists ready"), ("guide_ready", "the guide ready")):
        values = []
        for r in results:
            found = event(r["figures"], name)
            if found:
                values.append(found[0]["mono_ms"] - r["started"])
        line("process start to " + what, values, "ms")
    line("process start to the first home rows", first_rows, "ms")
    line("process start to the home rows drawn", starts, "ms", TARGET_START_MS)
    line("CPU time (all threads) until then", cpu_home, "ms")
    line("resident memory when home is drawn", rss_home, "MB", TARGET_RSS_MB)
    line("resident memory once the start-up is idle", rss_settled, "MB")
    if refreshes:
        print()
        print("%-10s %12s %14s %12s %12s %12s %12s" % ("refresh", "until idle", "longest gap", "memory",
                                                      "heap used", "heap free", "images"))
        for r in refreshes:
            print("%-10d %9.0f ms %11.0f ms %9.0f MB %9.0f MB %9.0f MB %9.0f MB" % (
                r["index"], r["ms"], r["gap_ms"], r["rss_mb"], r.get("heap_used_mb", -1), r.get("heap_free_mb", -1),
                r.get("images_mb", -1)))
        longest = max(r["gap_ms"] for r in refreshes)
        first, last = refreshes[0]["rss_mb"], refreshes[-1]["rss_mb"]
        growth = (last - first) / first
        print("%-46s %8.0f ms   target at most %d ms: %s" % ("longest UI-thread gap during a refresh", longest,
                                                           TARGET_GAP_MS, "met" if longest <= TARGET_GAP_MS
                                                           else "NOT met"))
        print("%-46s %+7.1f %%    target within %d %%: %s" % (
            "memory after refresh %d against refresh 1" % refreshes[-1]["index"], growth * 100, TARGET_GROWTH * 100,
            "met" if abs(growth) <= TARGET_GROWTH else "NOT met"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--starts", type=int, default=3)
    parser.add_argument("--refreshes", type=int, default=10)
    parser.add_argument("--keep", help="scratch folder to use and keep (default: a temporary one)")
    parser.add_argument("--reuse", action="store_true",
                        help="start from the home of an earlier run kept in the --keep folder (same sizes), "
                             "without the first start")
    parser.add_argument("--live", type=int, default=40000)
    parser.add_argument("--movies", type=int, default=100000)
    parser.add_argument("--series", type=int, default=10000)
    parser.add_argument("--guide-programmes", type=int, default=1000000)
    parser.add_argument("--guide-days", type=int, default=9,
                        help="days of guide the panel serves (yesterday, today and the days after), "
                             "enough for --guide-programmes")
    parser.add_argument("--nice", type=int,
                        help="run the program at this niceness (a negative one needs root); other work on the "
                             "machine then blurs the figures less")
    parser.add_argument("--in-session", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--scratch", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.bin = os.path.join(args.build, "bin")
    if args.in_session:
        in_session(args)
        return 0

    for tool in ("Xvfb", "dbus-run-session", "gnome-keyring-daemon"):
        if not shutil.which(tool):
            raise SystemExit("wholeapp_bench: %s is missing (scripts/install-deps)" % tool)
    for program in ("wholeapp_probe", "try_servers"):
        if not os.access(os.path.join(args.bin, program), os.X_OK):
            raise SystemExit("wholeapp_bench: %s is missing; build first (scripts/build)" % program)

    scratch = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="wholeapp_bench.")
    if args.reuse and not (args.keep and os.path.isdir(os.path.join(scratch, "home"))):
        raise SystemExit("wholeapp_bench: --reuse needs the --keep folder of an earlier run")
    if args.keep and os.path.exists(scratch) and not args.reuse:
        shutil.rmtree(scratch)
    os.makedirs(os.path.join(scratch, "home"), exist_ok=True)
    os.makedirs(os.path.join(scratch, "keyring"), exist_ok=True)
    runtime = tempfile.mkdtemp(prefix="wab.")  # short: the session's sockets live here
    os.chmod(runtime, 0o700)
    log = open(os.path.join(scratch, "programs.log"), "a")
    xvfb, display = start_xvfb(log)
    print("load average at the start: %s" % load_average(), flush=True)
    try:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "QML", "XDG_", "DBUS_", "WAYLAND_", "GNOME_KEYRING"))}
        home = os.path.join(scratch, "home")
        env.update({"DISPLAY": display, "HOME": home, "XDG_RUNTIME_DIR": runtime,
                    "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "LIBGL_ALWAYS_SOFTWARE": "1"})
        if os.getuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # Chromium's sandbox refuses to run as root
        inner = [sys.executable, os.path.abspath(__file__), "--in-session", "--scratch", scratch,
                 "--build", args.build, "--starts", str(args.starts), "--refreshes", str(args.refreshes),
                 ] + (["--reuse", "--keep", scratch] if args.reuse else []) + [
                 "--live", str(args.live), "--movies", str(args.movies), "--series", str(args.series),
                 "--guide-programmes", str(args.guide_programmes), "--guide-days", str(args.guide_days),
                 ] + ([] if args.nice is None else ["--nice", str(args.nice)])
        status = subprocess.run(["dbus-run-session", "--"] + inner, env=env).returncode
        if status != 0:
            raise SystemExit("wholeapp_bench: the run failed; its scratch folder %s is kept" % scratch)
        with open(os.path.join(scratch, "results.json")) as f:
            results = json.load(f)
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(runtime, ignore_errors=True)
    report(results, args)
    print("load average at the end: %s" % load_average())
    return 0


if __name__ == "__main__":
    sys.exit(main())
