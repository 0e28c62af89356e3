#!/usr/bin/env python3
"""cmake/PkgConfigModules.cmake: a second configure gives a pkg-config
module's imported target the flags of the first, so that it changes no
compile command. The fixture module's flags carry an "-isystem DIR", as
libcurl's do on Debian 13 (-isystem /usr/include/mit-krb5)."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

MODULES = {
    "fixture.pc": "Name: fixture\nDescription: f\nVersion: 1\n"
                  "Cflags: -I/opt/fixture/include -isystem /opt/fixture/system -pthread\nLibs: -lm\n",
    "uses-fixture.pc": "Name: uses-fixture\nDescription: u\nVersion: 1\nRequires: fixture\n"
                       "Cflags: -I/opt/uses/include\n",
}

PROJECT = f"""cmake_minimum_required(VERSION 3.25)
project(flags LANGUAGES NONE)
include({ROOT}/cmake/PkgConfigModules.cmake)
ferrowatch_pkg_modules(DEPS uses-fixture fixture)
get_target_property(options PkgConfig::DEPS INTERFACE_COMPILE_OPTIONS)
get_target_property(includes PkgConfig::DEPS INTERFACE_INCLUDE_DIRECTORIES)
message(STATUS "flags: options=[${{options}}] includes=[${{includes}}]")
"""


class SecondConfigure(unittest.TestCase):
    def test_gives_the_flags_of_the_first(self):
        with tempfile.TemporaryDirectory() as tmp:
            source, modules = Path(tmp, "source"), Path(tmp, "pc")
            source.mkdir()
            modules.mkdir()
            (source / "CMakeLists.txt").write_text(PROJECT)
            for name, text in MODULES.items():
                (modules / name).write_text(text)
            env = {**os.environ, "PKG_CONFIG_PATH": str(modules)}
            flags = []
            for _ in range(3):
                result = subprocess.run(["cmake", "-S", str(source), "-B", str(Path(tmp, "build"))],
                                        capture_output=True, text=True, timeout=120, env=env)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                flags += [line for line in result.stdout.splitlines() if "flags: " in line]
            self.assertEqual(len(flags), 3, flags)
            self.assertIn("/opt/fixture/system", flags[0])
            self.assertEqual(flags[1:], flags[:1] * 2)


if __name__ == "__main__":
    unittest.main()
