#!/usr/bin/env python3
"""The suppressions of system libraries' leaks (tests/lsan_system_libraries.supp)
leave our own leaks reported: own_leaks, run under LeakSanitizer with them,
must report each of its leaks with the function that made it. A suppression
by allocator (g_malloc) or by GLib's own library would hide them. Usage: check_own_leaks.py OWN_LEAKS_EXECUTABLE SUPPRESSIONS_FILE"""

import os
import re
import subprocess
import sys
import unittest

EXECUTABLE, SUPPRESSIONS = sys.argv[1:3]


class OwnLeaks(unittest.TestCase):
    def test_every_leak_of_our_own_is_reported(self):
        # The slow unwinder: GLib is built without frame pointers, and the
        # fast one skips the frame that called g_malloc. A stack with every
        # frame is also the one a suppression matches most easily.
        env = {**os.environ, "ASAN_OPTIONS": "detect_leaks=1",
               "LSAN_OPTIONS": f"suppressions={SUPPRESSIONS}:print_suppressions=0:fast_unwind_on_malloc=0"}
        result = subprocess.run([EXECUTABLE], capture_output=True, text=True, timeout=120, env=env)
        self.assertIn("leaked", result.stdout)
        self.assertNotEqual(result.returncode, 0, result.stderr)
        # One report a leak: "Direct leak of N byte(s) in M object(s) allocated from:"
        # and its stack, up to the blank line.
        reports = re.findall(r"(?:Direct|Indirect) leak of .*?(?:\n\n|\Z)", result.stderr, re.S)
        for function in ["leak_with_new", "leak_with_g_malloc", "leak_with_g_strdup"]:
            with self.subTest(function):
                self.assertTrue(any(function in report for report in reports), result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
