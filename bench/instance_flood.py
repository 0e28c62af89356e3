#!/usr/bin/env python3
"""Latency of the running application under a connect flood (not a test).

Starts the built application on its own Xvfb under the desktop's usual
descriptor limit (soft 1024, the hard limit as it is), lets its detail page
call get_status over and over, and after --quiet seconds floods its
single-instance socket for --flood seconds: --clients threads connect as
fast as the socket takes them, never send a byte, and each keeps its
--held newest connections open. Every --probe seconds a real launch's line
("reopen", answered "ok") is sent as well. Printed: get_status latency
before and under the flood, the launch line's round trip and how many
were turned away, the connects made, the application's peak descriptor
count, whether it survived, and the machine's 1-minute load at the start
and the end (the figures move with it).

Usage: bench/instance_flood.py [--app build/default/bin/ferrowatch]
           [--quiet 8] [--flood 10] [--clients 8] [--held 256] [--probe 0.2]
"""

import argparse
import json
import os
import resource
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_footprint import App, Sandbox, load1, start_xvfb  # noqa: E402

# Runs in the detail page: get_status calls back to back for `total` ms,
# each as [start in epoch ms, latency in ms].
STATUS_LOOP = """
const total = %d;
const post = (cmd, args) => window.webkit.messageHandlers.ferrowatch.postMessage({cmd, args});
const samples = [];
const end = Date.now() + total;
while (Date.now() < end) {
  const at = Date.now();
  const t0 = performance.now();
  await post('get_status', {});
  samples.push([at, performance.now() - t0]);
  await new Promise((done) => setTimeout(done, 20));
}
return samples;
"""


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def describe(values):
    return "p50 %.1f ms, p95 %.1f ms, max %.1f ms (%d calls)" % (
        percentile(values, 50), percentile(values, 95), max(values) if values else float("nan"), len(values))


def flood(path, stop, held, counter):
    kept = []
    while not stop.is_set():
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(5)
        try:
            s.connect(path)
        except OSError:
            s.close()
            continue
        counter[0] += 1
        kept.append(s)
        if len(kept) > held:
            kept.pop(0).close()
    for s in kept:
        s.close()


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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", default=os.path.join(here, "..", "build", "default", "bin", "ferrowatch"))
    parser.add_argument("--quiet", type=float, default=8.0)
    parser.add_argument("--flood", type=float, default=10.0)
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--held", type=int, default=256)
    parser.add_argument("--probe", type=float, default=0.2)
    args = parser.parse_args()

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    # The flood's own connections need room in this process.
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    xvfb, display = start_xvfb()
    sandbox = Sandbox(os.path.abspath(args.app), "signed-out")
    total_ms = int((args.quiet + args.flood + 3.0) * 1000)
    load_start = load1()
    # The application inherits the desktop's usual soft limit.
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(1024, hard), hard))
    app = App(sandbox, display, STATUS_LOOP % total_ms, toggle_popup=False)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    path = os.path.join(sandbox.folder, "runtime", "ferrowatch", "instance.sock")
    try:
        deadline = time.time() + 60
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(args.quiet)
        stop = threading.Event()
        counter = [0]
        threads = [threading.Thread(target=flood, args=(path, stop, args.held, counter), daemon=True)
                   for _ in range(args.clients)]
        flood_start = time.time() * 1000.0
        for t in threads:
            t.start()
        trips, turned_away, peak = [], 0, 0
        while time.time() * 1000.0 < flood_start + args.flood * 1000.0:
            trip = launch_line(path)
            if trip is None:
                turned_away += 1
            else:
                trips.append(trip)
            peak = max(peak, descriptor_count(app.proc.pid))
            time.sleep(args.probe)
        stop.set()
        for t in threads:
            t.join()
        flood_end = time.time() * 1000.0
        survived = app.proc.poll() is None
        app.wait_for("[test-script] detail ", timeout=total_ms / 1000.0 + 30)
        load_end = load1()
        samples = []
        for line in app.lines:
            if line.startswith("[test-script] detail "):
                samples = json.loads(line[len("[test-script] detail "):])
        quiet = [ms for at, ms in samples if at < flood_start]
        flooded = [ms for at, ms in samples if flood_start <= at < flood_end]
        print("load (1 min) at start %.2f, at end %.2f, %d cores" % (load_start, load_end, os.cpu_count()))
        print("application started under a soft limit of %d (hard %d)" % (min(1024, hard), hard))
        print("flood: %d connects in %.1f s from %d clients holding %d each" % (
            counter[0], (flood_end - flood_start) / 1000.0, args.clients, args.held))
        print("get_status before the flood: " + describe(quiet))
        print("get_status under the flood:  " + describe(flooded))
        print("launch line under the flood: %s; %d turned away" % (describe(trips).replace("calls", "answered"),
                                                                     turned_away))
        print("peak descriptors of the application: %d; still running: %s" % (peak, survived))
    finally:
        app.stop()
        xvfb.kill()
        xvfb.wait()
        sandbox.remove()
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


if __name__ == "__main__":
    main()
