#!/usr/bin/env python3
"""scripts/web_state.cjs: whether an install of the pages' packages is whole,
whether web/dist is the build of the sources as they are, and whether this
Node.js is in the pages' range. Each case builds a small install or page
folder in a temporary folder; the real web/ is never touched."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "web_state.cjs"

LOCK = {
    "name": "pages",
    "version": "0.1.0",
    "lockfileVersion": 3,
    "requires": True,
    "packages": {
        "": {"name": "pages", "version": "0.1.0", "devDependencies": {"vite": "^8.4.3", "@types/node": "^20.19.0"}},
        "node_modules/vite": {"version": "8.4.3", "integrity": "sha512-a", "dev": True, "bin": {"vite": "bin/vite.js"}},
        "node_modules/@types/node": {"version": "20.19.43", "integrity": "sha512-b", "dev": True},
        # Below the top level: npm may place it anywhere, so it is not looked at.
        "node_modules/vite/node_modules/picomatch": {"version": "4.0.3", "dev": True},
        # Built for another system: npm skipped it and left it out of its record.
        "node_modules/fsevents": {"version": "2.3.3", "optional": True, "os": ["darwin"]},
        # Optional, installed and in npm's record.
        "node_modules/oxide-wasm": {"version": "4.3.5", "optional": True, "dev": True},
    },
}
SKIPPED = {"node_modules/fsevents"}


def run(*args, env=None):
    return subprocess.run(["node", str(SCRIPT), *args], capture_output=True, text=True, timeout=60, env=env)


def make_install(web: Path):
    """A whole install of LOCK, stamped the way set-up stamps it after `npm ci`."""
    (web / "package.json").write_text(json.dumps(LOCK["packages"][""]))
    (web / "package-lock.json").write_text(json.dumps(LOCK, indent=2))
    installed = {key: entry for key, entry in LOCK["packages"].items() if key not in SKIPPED}
    for key, entry in installed.items():
        if not key:
            continue
        folder = web / key
        folder.mkdir(parents=True)
        (folder / "package.json").write_text(json.dumps({"name": key.rsplit("node_modules/", 1)[1], "version": entry["version"]}))
        for program, target in entry.get("bin", {}).items():
            (folder / target).parent.mkdir(parents=True, exist_ok=True)
            (folder / target).write_text("#!/usr/bin/env node\n")
            bin_dir = web / "node_modules" / ".bin"
            bin_dir.mkdir(exist_ok=True)
            (bin_dir / program).symlink_to(os.path.relpath(folder / target, bin_dir))
    hidden = {"name": "pages", "lockfileVersion": 3, "packages": {k: v for k, v in installed.items() if k}}
    (web / "node_modules" / ".package-lock.json").write_text(json.dumps(hidden))
    assert run("record-install", str(web)).returncode == 0


def set_version(web: Path, key: str, version: str):
    manifest = web / key / "package.json"
    data = json.loads(manifest.read_text())
    data["version"] = version
    manifest.write_text(json.dumps(data))


def change_lock(web: Path):
    lock = json.loads((web / "package-lock.json").read_text())
    lock["packages"]["node_modules/vite"]["integrity"] = "sha512-other"
    (web / "package-lock.json").write_text(json.dumps(lock, indent=2))


class InstallCheck(unittest.TestCase):
    CASES = [
        # (what is done to a whole install, the change, whether npm ci is due, the reason printed)
        ("nothing: a whole install", lambda web: None, False, ""),
        ("a package folder removed", lambda web: shutil.rmtree(web / "node_modules/@types/node"), True,
         "@types/node: not installed"),
        ("a package at another version", lambda web: set_version(web, "node_modules/vite", "8.4.2"), True,
         "vite: 8.4.2 installed, 8.4.3 locked"),
        ("a program removed from node_modules/.bin", lambda web: (web / "node_modules/.bin/vite").unlink(), True,
         "node_modules/.bin/vite (of vite) is missing"),
        ("a program's link left pointing at nothing", lambda web: (web / "node_modules/vite/bin/vite.js").unlink(), True,
         "node_modules/.bin/vite (of vite) is missing"),
        ("the lock file changed", change_lock, True, "package-lock.json changed since the last install"),
        ("an optional package npm installed, removed",
         lambda web: shutil.rmtree(web / "node_modules/oxide-wasm"), True, "oxide-wasm: not installed"),
        ("an install that never finished (no record)",
         lambda web: (web / "node_modules/.ferrowatch-installed").unlink(), True, "no record of a finished install"),
        ("node_modules removed", lambda web: shutil.rmtree(web / "node_modules"), True, "node_modules is missing"),
        ("a nested package removed", lambda web: shutil.rmtree(web / "node_modules/vite/node_modules/picomatch"),
         False, ""),
    ]

    def test_which_installs_need_npm_ci(self):
        for name, change, needs_install, reason in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                web = Path(tmp)
                make_install(web)
                change(web)
                result = run("installed", str(web))
                self.assertEqual(result.returncode, 1 if needs_install else 0, result.stdout + result.stderr)
                self.assertIn(reason, result.stdout)


def write(path: Path, text: str):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def reinstall(web: Path):
    record = (web / "node_modules/.ferrowatch-installed").read_text()
    shutil.rmtree(web / "node_modules")
    write(web / "node_modules/.ferrowatch-installed", record)
    write(web / "node_modules/vite/index.js", "")


class BuildRecord(unittest.TestCase):
    CASES = [
        # (what is done after a recorded build, the change, whether the pages are built again)
        ("nothing", lambda web, env: None, False),
        ("a source changed", lambda web, env: write(web / "src/main.tsx", "render(2);\n"), True),
        ("a source added", lambda web, env: write(web / "src/extra.ts", "export {};\n"), True),
        ("the configuration changed", lambda web, env: write(web / "vite.config.ts", "export default {base: '/'};\n"), True),
        ("an output file changed", lambda web, env: write(web / "dist/index.html", "<p>edited</p>\n"), True),
        ("an output file removed", lambda web, env: (web / "dist/assets/index.js").unlink(), True),
        ("the dashboard address set", lambda web, env: env.update(FERROWATCH_DASHBOARD_URL="https://example.test"), True),
        ("the packages installed anew", lambda web, env: write(web / "node_modules/.ferrowatch-installed", "{}\n"), True),
        ("no record of a build", lambda web, env: (web / ".ferrowatch-built").unlink(), True),
        # npm ci removes node_modules whole and makes the same install again.
        ("the same packages installed again by npm ci", lambda web, env: reinstall(web), False),
        ("a screenshot of the browser tests written", lambda web, env: write(web / "test-output/popup.png", "png"), False),
        ("a package file changed", lambda web, env: write(web / "node_modules/vite/index.js", "changed"), False),
    ]

    def test_which_changes_build_the_pages_again(self):
        base_env = {k: v for k, v in os.environ.items() if not k.startswith("FERROWATCH_") and k != "NODE_ENV"}
        for name, change, rebuild in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                web = Path(tmp)
                for relative, text in [
                    ("package.json", "{}"), ("vite.config.ts", "export default {};\n"), ("src/main.tsx", "render(1);\n"),
                    ("dist/index.html", "<p>built</p>\n"), ("dist/assets/index.js", "render(1)"),
                    ("node_modules/.ferrowatch-installed", '{"node": "v20.20.2"}\n'), ("node_modules/vite/index.js", ""),
                ]:
                    write(web / relative, text)
                env = dict(base_env)
                self.assertEqual(run("built", str(web), env=env).returncode, 1)
                self.assertEqual(run("record-build", str(web), env=env).returncode, 0)
                change(web, env)
                self.assertEqual(run("built", str(web), env=env).returncode, 1 if rebuild else 0)


class NodeVersion(unittest.TestCase):
    RANGE = "^20.19.0 || >=22.12.0"

    def check(self, engines, version):
        with tempfile.TemporaryDirectory() as tmp:
            manifest = {"name": "pages"} if engines is None else {"name": "pages", "engines": {"node": engines}}
            Path(tmp, "package.json").write_text(json.dumps(manifest))
            return run("node-version", tmp, version)

    def test_versions_against_the_pages_range(self):
        for version, ok in [
            ("v18.20.4", False),  # Debian 12's nodejs
            ("v20.18.3", False),
            ("v20.19.0", True),
            ("v20.20.2", True),
            ("v21.7.3", False),
            ("v22.11.0", False),
            ("v22.12.0", True),
            ("v24.1.0", True),
        ]:
            with self.subTest(version):
                result = self.check(self.RANGE, version)
                self.assertEqual(result.returncode, 0 if ok else 1, result.stderr)
                if not ok:
                    # Names what is needed and what was found.
                    self.assertIn(self.RANGE, result.stderr)
                    self.assertIn(version[1:], result.stderr)

    def test_other_range_forms(self):
        for engines, version, ok in [
            (">= 20", "v20.0.0", True),
            ("~20.19.1", "v20.20.0", False),
            (">=18 <20", "v20.1.0", False),
            ("^0.4.2", "v0.5.0", False),
            (None, "v12.22.12", True),
        ]:
            with self.subTest(engines=engines, version=version):
                self.assertEqual(self.check(engines, version).returncode, 0 if ok else 1)

    def test_a_range_it_cannot_read_stops_set_up(self):
        result = self.check("20.x", "v20.19.0")
        self.assertEqual(result.returncode, 2)
        self.assertIn('"20.x"', result.stderr)


if __name__ == "__main__":
    unittest.main()
