#!/usr/bin/env python3
"""Latency of the running application under a sustained connect flood (not a test).

Starts each built application given with --app on an Xvfb of its own under
the desktop's usual descriptor limit (soft 1024, the hard limit as it is),
lets its detail page call get_status over and over (each call given 5 s
to answer), and after --quiet seconds floods its single-instance socket for
--duration seconds: --processes processes connect as fast as the socket
takes them, never send a byte, and each keeps its --held newest connections
open. Every --probe seconds a real launch's line ("reopen", answered "ok")
is sent as well.

Printed per run: get_status before and under the flood (median, p99, max,
and the calls left unanswered for 5 s), the launch line's round trip and
how many were turned away, the connects made per second, the application's
peak descriptor count, whether it survived, and beside the figures the
machine's 1-minute load at the start, its mean under the flood and at the
end (the figures move with it). With several --app values (main's build and
a branch's, say) they are measured in turn, --rounds times over, and a
table puts them side by side.

Usage: bench/instance_flood.py [--app build/default/bin/ferrowatch ...]
           [--quiet 8] [--duration 60] [--processes 4] [--held 256]
           [--probe 0.2] [--rounds 1]
"""

import argparse
import collections
import json
import multiprocessing
import os
import resource
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_footprint import App, Sandbox, load1, start_xvfb, window_with_width  # noqa: E402

ANSWER_WAIT_MS = 5000

# Runs in the detail page: get_status calls back to back for `total` ms,
# each as [start in epoch ms, latency in ms or null when it got no answer
# within ANSWER_WAIT_MS].
STATUS_LOOP = """
const total = %d;
const wait = %d;
const post = (cmd, args) => window.webkit.messageHandlers.ferrowatch.postMessage({cmd, args});
const samples = [];
const end = Date.now() + total;
while (Date.now() < end) {
  const at = Date.now();
  const t0 = performance.now();
  const answered = await Promise.race([
    post('get_status', {}).then(() => true),
    new Promise((done) => setTimeout(() => done(false), wait)),
  ]);
  samples.push([at, answered ? performance.now() - t0 : null]);
  await new Promise((done) => setTimeout(done, 20));
}
return samples;
"""


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def summary(samples):
    """median, p99, max of the answered calls; unanswered and all calls."""
    answered = [ms for ms in samples if ms is not None]
    return {"p50": percentile(answered, 50), "p99": percentile(answered, 99),
            "max": max(answered) if answered else float("nan"),
            "unanswered": len(samples) - len(answered), "calls": len(samples)}


def describe(s):
    return "median %.1f ms, p99 %.1f ms, max %.1f ms, %d of %d unanswered" % (
        s["p50"], s["p99"], s["max"], s["unanswered"], s["calls"])


def flood_process(path, stop_at, held, total):
    """One flooding process: connects until `stop_at`, adds its count to `total`."""
    kept = collections.deque()
    made = 0
    while time.time() < stop_at:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(5)
        try:
            s.connect(path)
        except OSError:
            s.close()
            continue
        made += 1
        kept.append(s)
        if len(kept) > held:
            kept.popleft().close()
    for s in kept:
        s.close()
    with total.get_lock():
        total.value += made


def launch_line(path):
    """Round trip of a later launch's line in ms; None when turned away."""
    t0 = time.perf_counter()
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(5)
        try:
            s.connect(path)
            s.sendall(b"reopen \n")
            answer = s.recv(16)
        except OSError:
            return None
    return (time.perf_counter() - t0) * 1000.0 if answer == b"ok\n" else None


def descriptor_count(pid):
    try:
        return len(os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return 0


def measure(app_path, display, args, hard):
    """One run of one build: a dict of the figures."""
    sandbox = Sandbox(os.path.abspath(app_path), "signed-out")
    total_ms = int((args.quiet + args.duration + 3.0) * 1000)
    load_start = load1()
    # The application inherits the desktop's usual soft limit.
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(1024, hard), hard))
    app = App(sandbox, display, STATUS_LOOP % (total_ms, ANSWER_WAIT_MS), toggle_popup=False)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    path = os.path.join(sandbox.folder, "runtime", "ferrowatch", "instance.sock")
    try:
        # The detail page's calls begin about when its window shows.
        deadline = time.time() + 120
        while (not os.path.exists(path) or window_with_width(display, 960) is None) and time.time() < deadline:
            time.sleep(0.2)
        time.sleep(args.quiet)
        if app.proc.poll() is not None:
            sys.exit("%s exited before the flood (status %d)" % (app_path, app.proc.returncode))
        total = multiprocessing.Value("q", 0)
        flood_start = time.time() * 1000.0
        stop_at = flood_start / 1000.0 + args.duration
        floods = [multiprocessing.Process(target=flood_process, args=(path, stop_at, args.held, total), daemon=True)
                  for _ in range(args.processes)]
        for p in floods:
            p.start()
        trips, turned_away, peak, loads = [], 0, 0, []
        next_load = 0.0
        while time.time() < stop_at:
            trip = launch_line(path)
            if trip is None:
                turned_away += 1
            else:
                trips.append(trip)
            peak = max(peak, descriptor_count(app.proc.pid))
            if time.time() >= next_load:
                loads.append(load1())
                next_load = time.time() + 5.0
            time.sleep(args.probe)
        for p in floods:
            p.join()
        flood_end = time.time() * 1000.0
        survived = app.proc.poll() is None
        app.wait_for("[test-script] detail ", timeout=total_ms / 1000.0 + 30)
        load_end = load1()
        samples = []
        for line in app.lines:
            if line.startswith("[test-script] detail "):
                samples = json.loads(line[len("[test-script] detail "):])
    finally:
        app.stop()
        sandbox.remove()
    seconds = (flood_end - flood_start) / 1000.0
    return {
        "app": app_path,
        "load_start": load_start,
        "load_flood": sum(loads) / len(loads) if loads else float("nan"),
        "load_end": load_end,
        "quiet": summary([ms for at, ms in samples if at < flood_start]),
        "flooded": summary([ms for at, ms in samples if flood_start <= at < flood_end]),
        "connects_per_s": total.value / seconds if seconds > 0 else float("nan"),
        "trips": trips,
        "turned_away": turned_away,
        "peak": peak,
        "survived": survived,
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", action="append",
                        help="an executable to measure (repeat to compare); default build/default/bin/ferrowatch")
    parser.add_argument("--quiet", type=float, default=8.0)
    parser.add_argument("--duration", type=float, default=60.0)
    parser.add_argument("--processes", type=int, default=4)
    parser.add_argument("--held", type=int, default=256)
    parser.add_argument("--probe", type=float, default=0.2)
    parser.add_argument("--rounds", type=int, default=1)
    args = parser.parse_args()
    apps = args.app or [os.path.join(here, "..", "build", "default", "bin", "ferrowatch")]

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    # The flood's own connections need room in this process and its children.
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    xvfb, display = start_xvfb()
    runs = []
    try:
        for round_number in range(1, args.rounds + 1):
            for app_path in apps:
                run = measure(app_path, display, args, hard)
                run["round"] = round_number
                runs.append(run)
                print("%s, round %d (%d flood processes, %.0f s):" % (app_path, round_number, args.processes,
                                                                      args.duration))
                print("  load (1 min): at start %.2f, mean under the flood %.2f, at end %.2f; %d cores" % (
                    run["load_start"], run["load_flood"], run["load_end"], os.cpu_count()))
                print("  connects: %.0f a second" % run["connects_per_s"])
                print("  get_status before the flood: " + describe(run["quiet"]))
                print("  get_status under the flood:  " + describe(run["flooded"]))
                trips = run["trips"]
                print("  launch line under the flood: median %.1f ms, p99 %.1f ms, %d answered, %d turned away" % (
                    percentile(trips, 50), percentile(trips, 99), len(trips), run["turned_away"]))
                print("  peak descriptors of the application: %d; still running: %s" % (run["peak"],
                                                                                        run["survived"]))
                sys.stdout.flush()
    finally:
        xvfb.kill()
        xvfb.wait()
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))

    print()
    print("get_status under the flood, side by side (load: mean 1-minute load under the flood):")
    print("%-44s %5s %8s %8s %8s %10s %9s %7s %8s" % ("app", "round", "median", "p99", "max", "unanswered",
                                                       "connects/s", "load", "survived"))
    for run in runs:
        f = run["flooded"]
        print("%-44s %5d %6.1fms %6.1fms %6.1fms %5d/%-4d %9.0f %7.2f %8s" % (
            run["app"][-44:], run["round"], f["p50"], f["p99"], f["max"], f["unanswered"], f["calls"],
            run["connects_per_s"], run["load_flood"], run["survived"]))


if __name__ == "__main__":
    main()
