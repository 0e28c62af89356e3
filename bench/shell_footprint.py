#!/usr/bin/env python3
"""Memory and CPU of the desktop application, measured (not a test).

Runs the built application on its own Xvfb with HOME and XDG_RUNTIME_DIR in a
temporary folder, and prints for its whole process tree (the application, its
web and network processes, the daemon):

  * popup and detail window open, idle for --idle seconds (default 120): the
    summed proportional set size (Pss, /proc/<pid>/smaps_rollup) and the CPU
    time used while idle, as a share of one core;
  * three windows (popup, detail, settings) against one (the popup alone):
    the ratio of the summed Pss.

The popup is opened and the settings window asked for through the
application's test hooks (FERROWATCH_TEST_TOGGLE_POPUP, FERROWATCH_TEST_SCRIPT);
the detail window is closed with WM_DELETE_WINDOW, as a window manager does.
The daemon next to the executable is used when there is one, else a stand-in
that only reads its input.

With --signed-in a stored sign-in is placed in the temporary home first, so
the windows show their live pages (popup view, the detail window's Home page)
instead of the sign-in view.

Usage: bench/shell_footprint.py [--app build/default/bin/ferrowatch] [--idle 120] [--signed-in]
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

GOALS = {"pss_mib": 250.0, "ratio": 1.3, "cpu_percent": 0.5}

STAND_IN_DAEMON = """#!/bin/sh
while IFS= read -r line; do :; done
"""

LOADED_SCRIPT = "return 'loaded';"
SETTINGS_SCRIPT = """
await window.webkit.messageHandlers.ferrowatch.postMessage({cmd: 'open_settings', args: {}});
return 'settings';
"""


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
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime
    except (OSError, IndexError):
        return 0


def tree_pss(root):
    rows = [(pid, process_name(pid), pss_kib(pid)) for pid in descendants(root)]
    return sum(r[2] for r in rows) / 1024.0, rows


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


class App:
    def __init__(self, folder, display, script, toggle_popup=True):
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
        pid = self.proc.pid
        tree = descendants(pid)
        self.proc.kill()
        self.proc.wait()
        for other in tree[1:]:
            try:
                os.kill(other, 9)
            except OSError:
                pass


# A stored sign-in as the credential file holds it; the key is a made-up one.
SIGNED_IN_CLI_JSON = json.dumps({"auth_state": json.dumps({
    "apiKey": "fwt_benchmark", "userId": "u1", "email": "dev@example.com",
    "authenticatedAt": "2026-01-01T08:00:00+00:00"})})


def prepare(app_path, signed_in=False):
    folder = tempfile.mkdtemp(prefix="ferrowatch-bench-")
    os.makedirs(os.path.join(folder, "bin"))
    os.makedirs(os.path.join(folder, "home"))
    if signed_in:
        config = os.path.join(folder, "home", ".config", "ferrowatch")
        os.makedirs(config)
        with open(os.path.join(config, "cli.json"), "w") as f:
            f.write(SIGNED_IN_CLI_JSON)
    os.makedirs(os.path.join(folder, "runtime"), mode=0o700)
    shutil.copy2(app_path, os.path.join(folder, "bin", "ferrowatch"))
    daemon = os.path.join(os.path.dirname(app_path), "ferrowatch-sidecar")
    target = os.path.join(folder, "bin", "ferrowatch-sidecar")
    if os.path.exists(daemon):
        shutil.copy2(daemon, target)
        kind = "the built daemon"
    else:
        with open(target, "w") as f:
            f.write(STAND_IN_DAEMON)
        os.chmod(target, 0o755)
        kind = "a stand-in daemon (no ferrowatch-sidecar next to the application)"
    return folder, kind


def print_rows(rows, cpu=None):
    for pid, name, kib in sorted(rows, key=lambda r: -r[2]):
        used = f"  CPU {cpu.get(pid, 0.0):6.2f} s" if cpu is not None else ""
        print(f"    {name:<24} pid {pid:<8} Pss {kib / 1024.0:8.1f} MiB{used}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", default="build/default/bin/ferrowatch")
    parser.add_argument("--idle", type=float, default=120.0)
    parser.add_argument("--settle", type=float, default=15.0)
    parser.add_argument("--signed-in", action="store_true")
    args = parser.parse_args()
    if not os.path.exists(args.app):
        sys.exit(f"{args.app} is not built")

    xvfb, display = start_xvfb()
    folder, daemon_kind = prepare(args.app, args.signed_in)
    print(f"Application {args.app}, with {daemon_kind}; display {display}")
    try:
        # Popup and detail window open, idle.
        app = App(folder, display, LOADED_SCRIPT)
        if not app.wait_for("[test-script] detail"):
            sys.exit("the detail page did not load")
        time.sleep(args.settle)
        tree = descendants(app.proc.pid)
        ticks0 = {pid: cpu_ticks(pid) for pid in tree}
        t0 = time.time()
        time.sleep(args.idle)
        elapsed = time.time() - t0
        tree = descendants(app.proc.pid)
        hz = os.sysconf("SC_CLK_TCK")
        per_process = {pid: (cpu_ticks(pid) - ticks0.get(pid, 0)) / hz for pid in tree}
        used = sum(per_process.values())
        idle_pss, rows = tree_pss(app.proc.pid)
        app.stop()
        cpu_percent = 100.0 * used / elapsed
        print(f"Popup and detail open, idle {elapsed:.0f} s:")
        print_rows(rows, per_process)
        print(f"  Pss of the process tree: {idle_pss:.1f} MiB (goal <= {GOALS['pss_mib']:.0f})")
        print(f"  CPU time while idle: {used:.2f} s = {cpu_percent:.3f} % of one core"
              f" (goal <= {GOALS['cpu_percent']})")

        # Three windows: popup, detail and settings.
        app = App(folder, display, SETTINGS_SCRIPT)
        if not app.wait_for("[test-script] detail \"settings\""):
            sys.exit("the settings window did not open")
        time.sleep(args.settle)
        three, rows3 = tree_pss(app.proc.pid)
        app.stop()

        # One window: the detail window closed, the popup alone.
        app = App(folder, display, LOADED_SCRIPT)
        if not app.wait_for("[test-script] detail"):
            sys.exit("the detail page did not load")
        detail = window_with_width(display, 960)
        if detail is None:
            sys.exit("the detail window was not found")
        X11(display).close_window(detail)
        time.sleep(args.settle)
        if window_with_width(display, 960) is not None:
            sys.exit("the detail window did not close")
        one, rows1 = tree_pss(app.proc.pid)
        app.stop()

        print("Three windows (popup, detail, settings):")
        print_rows(rows3)
        print(f"  Pss {three:.1f} MiB")
        print("One window (popup):")
        print_rows(rows1)
        print(f"  Pss {one:.1f} MiB")
        print(f"  Ratio three windows / one: {three / one:.2f} (goal <= {GOALS['ratio']})")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
