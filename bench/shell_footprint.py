#!/usr/bin/env python3
"""Memory and CPU of the desktop application, measured (not a test).

Runs the built application on its own Xvfb with HOME and XDG_RUNTIME_DIR in a
temporary folder, and prints for its whole process tree (the application, its
web and network processes, the daemon):

  * idle CPU in three states: signed out (the sign-in view, its key field
    focused) and signed in (a stored sign-in: the popup view and the detail
    window's Home page, their live pollers running), both with the popup and
    the detail window open; and all day (signed in, the popup never shown,
    the detail window closed as a window manager closes it: the state the
    application spends its day in, the hidden popup's poller alone): after
    --settle seconds of warm-up, the CPU-seconds each process of the tree
    used in --idle seconds, their sum as a share of one core, the same share
    per --slice seconds (a share that still falls shows warm-up not yet
    over), the summed proportional set size (Pss, /proc/<pid>/smaps_rollup),
    and the 1-minute load average of the machine at the start and the end;
  * memory, three windows (popup, detail, settings) against one (the popup
    alone): the ratio of the summed Pss.

The default --settle of 60 s covers start-up, the caret's 10 s quiet period
(after it the focused field stops blinking) and the first dozen polls of the
signed-in pages, during which WebKit's JavaScript tiers compile the pollers'
code; later slices stay level. The figures move two to three times with the
load of other work on the machine: compare only runs taken together, and read
each figure with the load printed beside it. Several --app values are
measured in turn, state by state and --rounds times over, so that two builds
are compared under the same load.

--day (repeatable) seeds the daemon's saved day before each run: "empty"
(no saved day: the default), "120" or "500" work blocks, or "1200": a long
day of 1200 work blocks in one session, a switch of tool every 30 s (every
10 s or 2 s when it is too early in the day for that). The day is made
once per size, before the first run, by feeding the daemon next to the first
--app a day of "windowFocus" lines (two development tools in turn, a break
that ends the session after every 20 blocks but in the long day, the last
line a minute before the seeding) and letting it save its
tracking-day.json; every run of that
size starts from a copy of that file, so builds are compared on the same
day. Each run checks that the daemon loaded it: the detail page's script
waits until get_sessions_with_blocks answers the seeded blocks and counts
the timeline's bars on the Home page; both are printed with the run, and
the size of that answer.

The popup is opened and the settings window asked for through the
application's test hooks (FERROWATCH_TEST_TOGGLE_POPUP, FERROWATCH_TEST_SCRIPT);
the detail window is closed with WM_DELETE_WINDOW, as a window manager does
(the all-day state closes it before its warm-up begins). The daemon next to
each executable is used when there is one, else a stand-in that only reads
its input.

Usage: bench/shell_footprint.py [--app build/default/bin/ferrowatch ...]
           [--state signed-out|signed-in|all-day ...] [--signed-in | --signed-out | --all-day]
           [--day empty|120|500|1200 ...] [--settle 60] [--idle 120] [--slice 30] [--rounds 1]
           [--cpu-only]
"""

import argparse
import ctypes
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

GOALS = {"pss_mib": 250.0, "ratio": 1.3}
# Idle CPU, in percent of one core, per state.
CPU_GOALS = {"signed-out": 0.5, "signed-in": 0.6, "all-day": 0.5}

STAND_IN_DAEMON = """#!/bin/sh
while IFS= read -r line; do :; done
"""

LOADED_SCRIPT = "return 'loaded';"
SETTINGS_SCRIPT = """
await window.webkit.messageHandlers.ferrowatch.postMessage({cmd: 'open_settings', args: {}});
return 'settings';
"""

STATES = ("signed-out", "signed-in", "all-day")
# Saved days to start from: work blocks of each.
DAYS = {"empty": 0, "120": 120, "500": 500, "1200": 1200}
# Days of one session: a switch of tool at every step, no break.
ONE_SESSION_DAYS = {"1200"}

# For a seeded day: waits until the daemon's seeded blocks reach the
# commands, then counts the Home page's timeline bars once it drew them.
SEEDED_SCRIPT = """
const call = (cmd) => window.webkit.messageHandlers.ferrowatch.postMessage({cmd, args: {}});
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
for (let i = 0; i < 300; i++) {
  const reply = await call('get_sessions_with_blocks');
  const today = typeof reply === 'string' ? JSON.parse(reply) : reply;
  const blocks = today.sessions.reduce((n, s) => n + s.work_blocks.length, 0);
  if (blocks > 0) {
    await pause(6000);  // the next poll of the page
    return {blocks, sessions: today.sessions.length, bytes: reply.length,
            bars: document.querySelectorAll('[data-testid="timeline-bar"]').length};
  }
  await pause(200);
}
return {blocks: 0, sessions: 0, bars: 0};
"""
WHAT_IS_OPEN = {
    "signed-out": "popup and detail open",
    "signed-in": "popup and detail open",
    "all-day": "popup never shown, detail closed",
}


def start_xvfb():
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1600x1200x24"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = os.read(read_end, 64).decode().strip()
    os.close(read_end)
    return proc, ":" + number


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_ticks(pid):
    """utime + stime of the process, its ended threads included."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError):
        return 0


def tree_ticks(root):
    return {pid: cpu_ticks(pid) for pid in descendants(root)}


def tree_pss(root):
    rows = [(pid, process_name(pid), pss_kib(pid)) for pid in descendants(root)]
    return sum(r[2] for r in rows) / 1024.0, rows


def load1():
    return os.getloadavg()[0]


class X11:
    """Just enough Xlib to find top-level windows and ask one to close."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + display)

    def close_window(self, window):
        event = X11.ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = self.x.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = self.x.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.dpy)


def window_with_width(display, width):
    """A mapped window named Ferrowatch whose outer width is `width` +- 16."""
    env = dict(os.environ, DISPLAY=display)
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Ferrowatch$"],
                         capture_output=True, text=True, env=env).stdout.split()
    for wid in ids:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                                  capture_output=True, text=True, env=env).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        if abs(int(values.get("WIDTH", "0")) - width) <= 16:
            return int(wid)
    return None


# A stored sign-in as the credential file holds it; the key is a made-up one.
SIGNED_IN_CLI_JSON = json.dumps({"auth_state": json.dumps({
    "apiKey": "fwt_benchmark", "userId": "u1", "email": "dev@example.com",
    "authenticatedAt": "2026-01-01T08:00:00+00:00"})})


def rfc3339(ms):
    """An instant as the application stamps its "windowFocus" lines."""
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(ms // 1000)) + f".{ms % 1000:03d}+00:00"


def focus_line(ms, code, idle=False):
    app, bundle = ("Code", "code") if code else ("GNOME Terminal", "org.gnome.terminal")
    return json.dumps({"jsonrpc": "2.0", "method": "windowFocus", "params": {
        "app_name": app, "bundle_id": bundle, "is_dev_tool": True, "is_idle": idle,
        "timestamp": rfc3339(ms)}}, separators=(",", ":")) + "\n"


def day_lines(blocks, now_ms, breaks=True):
    """ "windowFocus" lines of today that make `blocks` work blocks: two tools
    in turn, with `breaks` a break of 17 minutes (longer than the daemon's
    15-minute idle time-out) after every 20 blocks. Blocks take 2 minutes each
    when today has time enough before now (30 s without breaks), less when it
    is early in the day."""
    lt = time.localtime(now_ms / 1000)
    midnight_ms = int(time.mktime((lt.tm_year, lt.tm_mon, lt.tm_mday, 0, 0, 0, 0, 0, -1)) * 1000)
    room = now_ms - 60000 - (midnight_ms + 60000)
    breaks = (blocks - 1) // 20
    steps = ((4, 30, True), (2, 30, True), (1, 30, True), (1, 30, False), (1, 10, False), (1, 2, False))
    for per_block, step_s, with_breaks in (step for step in steps if breaks or not step[2]):
        step = step_s * 1000
        needed = blocks * per_block * step + step + (breaks * 17 * 60000 if with_breaks else 0)
        if needed <= room:
            break
    else:
        sys.exit(f"today has not time enough before now for a day of {blocks} blocks")
    t = now_ms - 60000 - needed
    lines = []
    for b in range(blocks):
        if with_breaks and b > 0 and b % 20 == 0:
            lines.append(focus_line(t, b % 2 == 1, idle=True))
            t += 17 * 60000
        for _ in range(per_block):
            lines.append(focus_line(t, b % 2 == 0))
            t += step
    lines.append(focus_line(t, (blocks - 1) % 2 == 0))  # ends the last block's last interval
    return lines


def seed_day(daemon, blocks, breaks=True):
    """The daemon's saved day of `blocks` work blocks, as the text of its
    tracking-day.json, made by the daemon itself from a day of lines."""
    folder = tempfile.mkdtemp(prefix="ferrowatch-seed-")
    try:
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = dict(os.environ, HOME=home)
        env.pop("XDG_DATA_HOME", None)
        lines = day_lines(blocks, int(time.time() * 1000), breaks)
        proc = subprocess.Popen([daemon], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=env, text=True)
        proc.communicate("".join(lines) + '{"id":0,"jsonrpc":"2.0","method":"stop"}\n', timeout=600)
        with open(os.path.join(home, ".local", "share", "ferrowatch", "tracking-day.json")) as f:
            text = f.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    day = json.loads(text)
    made = sum(len(session["stretches"]) for session in day["sessions"])
    print(f"Seeded day {blocks}: {made} work blocks in {len(day['sessions'])} sessions,"
          f" {len(lines)} windowFocus lines, {len(text) / 1024:.0f} KiB saved")
    if made != blocks:
        sys.exit(f"the daemon made {made} work blocks of the {blocks} seeded")
    return text


class Sandbox:
    """The executable and its daemon copied into a temporary folder with a
    home of their own, signed in or not, with the daemon's saved day when
    one is given."""

    def __init__(self, app_path, state, saved_day=None):
        self.folder = tempfile.mkdtemp(prefix="ferrowatch-bench-")
        os.makedirs(os.path.join(self.folder, "bin"))
        os.makedirs(os.path.join(self.folder, "home"))
        if state != "signed-out":
            config = os.path.join(self.folder, "home", ".config", "ferrowatch")
            os.makedirs(config)
            with open(os.path.join(config, "cli.json"), "w") as f:
                f.write(SIGNED_IN_CLI_JSON)
        if saved_day is not None:
            data = os.path.join(self.folder, "home", ".local", "share", "ferrowatch")
            os.makedirs(data)
            with open(os.path.join(data, "tracking-day.json"), "w") as f:
                f.write(saved_day)
        os.makedirs(os.path.join(self.folder, "runtime"), mode=0o700)
        shutil.copy2(app_path, os.path.join(self.folder, "bin", "ferrowatch"))
        daemon = os.path.join(os.path.dirname(app_path), "ferrowatch-sidecar")
        target = os.path.join(self.folder, "bin", "ferrowatch-sidecar")
        if os.path.exists(daemon):
            shutil.copy2(daemon, target)
            self.daemon_kind = "the built daemon"
        else:
            with open(target, "w") as f:
                f.write(STAND_IN_DAEMON)
            os.chmod(target, 0o755)
            self.daemon_kind = "a stand-in daemon (no ferrowatch-sidecar next to the application)"

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class App:
    def __init__(self, sandbox, display, script, toggle_popup=True):
        folder = sandbox.folder
        with open(os.path.join(folder, "script.js"), "w") as f:
            f.write(script)
        env = dict(os.environ,
                   HOME=os.path.join(folder, "home"),
                   XDG_RUNTIME_DIR=os.path.join(folder, "runtime"),
                   DISPLAY=display,
                   WEBKIT_DISABLE_COMPOSITING_MODE="1",
                   NO_AT_BRIDGE="1",
                   FERROWATCH_TEST_SCRIPT=os.path.join(folder, "script.js"))
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("XDG_DATA_HOME", None)  # the daemon's saved day lives in this HOME
        if toggle_popup:
            env["FERROWATCH_TEST_TOGGLE_POPUP"] = "700,30"
        self.proc = subprocess.Popen([os.path.join(folder, "bin", "ferrowatch")], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def wait_for(self, text, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if any(text in line for line in self.lines):
                return True
            time.sleep(0.1)
        return False

    def stop(self):
        tree = descendants(self.proc.pid)
        self.proc.kill()
        self.proc.wait()
        for other in tree[1:]:
            try:
                os.kill(other, 9)
            except OSError:
                pass


def close_detail_window(display):
    """Asks the detail window to close, as a window manager does, and waits until it is gone."""
    detail = window_with_width(display, 960)
    if detail is None:
        sys.exit("the detail window was not found")
    X11(display).close_window(detail)
    deadline = time.time() + 15
    while window_with_width(display, 960) is not None:
        if time.time() > deadline:
            sys.exit("the detail window did not close")
        time.sleep(0.2)


def measure_idle(app_path, state, display, args, day="empty", saved_day=None):
    """One idle measurement: a dict of the figures."""
    sandbox = Sandbox(app_path, state, saved_day)
    seeded = saved_day is not None and state != "signed-out"
    app = App(sandbox, display, SEEDED_SCRIPT if seeded else LOADED_SCRIPT, toggle_popup=state != "all-day")
    shown = ""
    try:
        if not app.wait_for("[test-script] detail", timeout=120 if seeded else 60):
            sys.exit("the detail page did not load")
        if seeded:
            line = next(line for line in app.lines if line.startswith("[test-script] detail"))
            seen = json.loads(line.split(" ", 2)[2])
            if seen.get("blocks") != DAYS[day] or not seen.get("bars"):
                sys.exit(f"the seeded day of {DAYS[day]} blocks did not reach the pages: {line}")
            shown = (f"; pages show {seen['blocks']} blocks in {seen['sessions']} sessions, {seen['bars']} bars"
                     f" (sessions answer {seen['bytes'] / 1e6:.2f} MB)")
        if state == "all-day":
            close_detail_window(display)
        time.sleep(args.settle)
        if app.proc.poll() is not None:
            sys.exit(f"the application exited during the warm-up (status {app.proc.returncode})")
        hz = os.sysconf("SC_CLK_TCK")
        load_start = load1()
        start = tree_ticks(app.proc.pid)
        t0 = time.time()
        slices, previous, t_prev = [], dict(start), t0
        while time.time() - t0 < args.idle - 1e-3:
            time.sleep(min(args.slice, args.idle - (time.time() - t0)))
            now, t_now = tree_ticks(app.proc.pid), time.time()
            used = sum(ticks - previous.get(pid, 0) for pid, ticks in now.items())
            slices.append(100.0 * used / hz / (t_now - t_prev))
            previous, t_prev = now, t_now
        elapsed = t_prev - t0
        if app.proc.poll() is not None:
            sys.exit(f"the application exited while it was measured (status {app.proc.returncode})")
        per_process = {pid: (ticks - start.get(pid, 0)) / hz for pid, ticks in previous.items()}
        pss, rows = tree_pss(app.proc.pid)
        load_end = load1()
    finally:
        app.stop()
        sandbox.remove()
    cpu_s = sum(per_process.values())
    return {"app": app_path, "state": state, "day": day, "shown": shown, "elapsed": elapsed, "cpu_s": cpu_s,
            "percent": 100.0 * cpu_s / elapsed, "slices": slices, "per_process": per_process,
            "rows": rows, "pss": pss, "load_start": load_start, "load_end": load_end,
            "daemon": sandbox.daemon_kind}


def measure_memory(app_path, state, display, settle, saved_day=None):
    """Pss of three windows and of the popup alone."""
    sandbox = Sandbox(app_path, state, saved_day)
    try:
        app = App(sandbox, display, SETTINGS_SCRIPT)
        if not app.wait_for("[test-script] detail \"settings\""):
            sys.exit("the settings window did not open")
        time.sleep(settle)
        three, rows3 = tree_pss(app.proc.pid)
        app.stop()

        app = App(sandbox, display, LOADED_SCRIPT)
        if not app.wait_for("[test-script] detail"):
            sys.exit("the detail page did not load")
        close_detail_window(display)
        time.sleep(settle)
        one, rows1 = tree_pss(app.proc.pid)
        app.stop()
    finally:
        sandbox.remove()
    return three, rows3, one, rows1


def print_rows(rows, cpu=None):
    for pid, name, kib in sorted(rows, key=lambda r: -r[2]):
        used = f"  CPU {cpu.get(pid, 0.0):6.2f} s" if cpu is not None else ""
        print(f"    {name:<24} pid {pid:<8} Pss {kib / 1024.0:8.1f} MiB{used}")


def report_idle(m):
    print(f"{m['state']}, day {m['day']}, {m['app']} ({m['daemon']}): {WHAT_IS_OPEN[m['state']]},"
          f" idle {m['elapsed']:.0f} s, load {m['load_start']:.2f} -> {m['load_end']:.2f}{m['shown']}")
    print_rows(m["rows"], m["per_process"])
    print(f"  Pss of the process tree: {m['pss']:.1f} MiB (goal <= {GOALS['pss_mib']:.0f})")
    print(f"  CPU of the process tree: {m['cpu_s']:.2f} s = {m['percent']:.3f} % of one core"
          f" (goal <= {CPU_GOALS[m['state']]})")
    print("  per slice: " + "  ".join(f"{p:.3f}" for p in m["slices"]) + " %")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", action="append",
                        help="executable to measure (repeat to compare builds); default build/default/bin/ferrowatch")
    which = parser.add_mutually_exclusive_group()
    which.add_argument("--state", action="append", choices=STATES,
                       help="a state to measure (repeat for several); default all three")
    which.add_argument("--signed-in", action="store_true", help="only the signed-in state, popup and detail open")
    which.add_argument("--signed-out", action="store_true", help="only the signed-out state")
    which.add_argument("--all-day", action="store_true",
                       help="only the all-day state: signed in, popup never shown, detail window closed")
    parser.add_argument("--day", action="append", choices=list(DAYS),
                        help="the daemon's saved day to start from, in work blocks (repeat for several); default empty")
    parser.add_argument("--settle", type=float, default=60.0, help="warm-up before the idle CPU is taken (s)")
    parser.add_argument("--idle", type=float, default=120.0, help="length of the idle CPU measurement (s)")
    parser.add_argument("--slice", type=float, default=30.0, help="length of each slice of the idle time (s)")
    parser.add_argument("--rounds", type=int, default=1, help="measure every state and app this many times")
    parser.add_argument("--memory-settle", type=float, default=15.0,
                        help="wait before the three-window and one-window Pss (s)")
    parser.add_argument("--cpu-only", action="store_true", help="leave out the three-window/one-window memory")
    args = parser.parse_args()
    apps = args.app or ["build/default/bin/ferrowatch"]
    for app in apps:
        if not os.path.exists(app):
            sys.exit(f"{app} is not built")
    if args.state:
        states = [state for state in STATES if state in args.state]
    else:
        states = ["signed-in"] if args.signed_in else ["signed-out"] if args.signed_out else \
            ["all-day"] if args.all_day else list(STATES)

    days = [day for day in DAYS if day in (args.day or ["empty"])]
    daemon = os.path.join(os.path.dirname(apps[0]), "ferrowatch-sidecar")
    if any(DAYS[day] for day in days) and not os.path.exists(daemon):
        sys.exit(f"a seeded day needs {daemon}")
    saved_days = {day: seed_day(daemon, DAYS[day], day not in ONE_SESSION_DAYS) if DAYS[day] else None
                  for day in days}

    xvfb, display = start_xvfb()
    results = []
    print(f"Display {display}; {os.cpu_count()} cores; load at start {load1():.2f};"
          f" settle {args.settle:.0f} s, idle {args.idle:.0f} s")
    try:
        for round_number in range(1, args.rounds + 1):
            for day in days:
                for state in states:
                    for app in apps:
                        m = measure_idle(app, state, display, args, day, saved_days[day])
                        m["round"] = round_number
                        results.append(m)
                        report_idle(m)
        if not args.cpu_only:
            # The memory part opens and closes its own windows: all day is signed in.
            for day in days:
                for state in dict.fromkeys("signed-in" if state == "all-day" else state for state in states):
                    for app in apps:
                        three, rows3, one, rows1 = measure_memory(app, state, display, args.memory_settle,
                                                                  saved_days[day])
                        print(f"{state}, day {day}, {app}: three windows (popup, detail, settings):")
                        print_rows(rows3)
                        print(f"  Pss {three:.1f} MiB")
                        print(f"{state}, day {day}, {app}: one window (popup):")
                        print_rows(rows1)
                        print(f"  Pss {one:.1f} MiB")
                        print(f"  Ratio three windows / one: {three / one:.2f} (goal <= {GOALS['ratio']})")
    finally:
        xvfb.terminate()
        xvfb.wait()

    print(f"Summary (idle {args.idle:.0f} s after {args.settle:.0f} s; load = 1-minute load average):")
    print(f"  {'state':<11} {'day':>5} {'round':>5}  {'load start':>10} {'load end':>8}  {'tree CPU s':>10}"
          f" {'% of a core':>11} {'goal':>5}  app")
    for m in results:
        print(f"  {m['state']:<11} {m['day']:>5} {m['round']:>5}  {m['load_start']:>10.2f} {m['load_end']:>8.2f}"
              f"  {m['cpu_s']:>10.2f} {m['percent']:>11.3f} {CPU_GOALS[m['state']]:>5}  {m['app']}")


if __name__ == "__main__":
    main()
