#!/usr/bin/env python3
"""The closing line of scripts/test ("summary: N passed, M failed") for what
the runners print and how they exit. Stand-ins for ctest and npx on PATH
replay a runner's output and exit status."""

import json
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# Writes the report of the run it stands for to --outputFile.json=... and
# exits with that run's status: UNIT_* for the unit tests, BROWSER_* for the
# browser tests (the run with vitest.e2e.config.ts).
FAKE_NPX = r"""#!/usr/bin/env bash
run=UNIT
for arg; do [[ $arg == *vitest.e2e.config.ts ]] && run=BROWSER; done
for arg; do
  if [[ $arg == --outputFile.json=* ]]; then
    report_var="${run}_REPORT"
    [[ -n "${!report_var}" ]] && printf '%s' "${!report_var}" >"${arg#*=}"
  fi
done
status_var="${run}_STATUS"
exit "${!status_var}"
"""

FAKE_CTEST = r"""#!/usr/bin/env bash
printf '%s\n' "$CTEST_OUTPUT"
exit "$CTEST_STATUS"
"""


def report(passed, failed, success):
    return json.dumps({"numPassedTests": passed, "numFailedTests": failed, "numTotalTests": passed + failed,
                       "success": success, "testResults": []})


BROWSER_GREEN = report(3, 0, True)


class Summary(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.bin = Path(self.tmp.name)
        for name, text in [("npx", FAKE_NPX), ("ctest", FAKE_CTEST)]:
            (self.bin / name).write_text(text)
            (self.bin / name).chmod(0o755)

    def tearDown(self):
        self.tmp.cleanup()

    def summary(self, call, **env):
        """The last line and the exit status of `call` run and summed up as scripts/test does."""
        script = f'source scripts/lib.sh; status=0; {call} || status=1; finish_tests "$status"'
        result = subprocess.run(
            ["bash", "-c", script], cwd=ROOT, capture_output=True, text=True, timeout=60,
            env={**os.environ, "PATH": f"{self.bin}:{os.environ['PATH']}", **env},
        )
        return result.stdout.strip().splitlines()[-1], result.returncode

    def test_page_runs(self):
        for name, unit_report, unit_status, expected in [
            ("every test passed", report(1194, 0, True), 0, "summary: 1197 passed, 0 failed"),
            # An error outside any test (a timer that fired after its test's
            # environment was gone): the report still says success.
            ("an unhandled error, every test passed", report(1194, 0, True), 1, "summary: 1197 passed, 1 failed"),
            ("two tests failed", report(1192, 2, False), 1, "summary: 1195 passed, 2 failed"),
            ("a test file that did not load", report(1100, 0, False), 1, "summary: 1103 passed, 1 failed"),
            ("no report written", "", 1, "summary: 3 passed, 1 failed"),
            ("a report that is not JSON", "{", 0, "summary: 3 passed, 1 failed"),
        ]:
            with self.subTest(name):
                line, status = self.summary("run_web_tests", UNIT_REPORT=unit_report, UNIT_STATUS=str(unit_status),
                                            BROWSER_REPORT=BROWSER_GREEN, BROWSER_STATUS="0")
                self.assertEqual((line, status), (expected, 0 if expected.endswith(" 0 failed") else 1))

    def test_browser_run_with_an_unhandled_error(self):
        line, status = self.summary("run_web_tests", UNIT_REPORT=report(10, 0, True), UNIT_STATUS="0",
                                    BROWSER_REPORT=BROWSER_GREEN, BROWSER_STATUS="1")
        self.assertEqual((line, status), ("summary: 13 passed, 1 failed", 1))

    def test_ctest_runs(self):
        for name, output, ctest_status, expected in [
            ("every test passed", "100% tests passed, 0 tests failed out of 42", 0, "summary: 42 passed, 0 failed"),
            ("two tests failed", "95% tests passed, 2 tests failed out of 40", 8, "summary: 38 passed, 2 failed"),
            ("one test failed", "97% tests passed, 1 test failed out of 40", 8, "summary: 39 passed, 1 failed"),
            ("ctest failed after every test passed", "100% tests passed, 0 tests failed out of 42", 8,
             "summary: 42 passed, 1 failed"),
            ("no tests found", "No tests were found!!!", 8, "summary: 0 passed, 1 failed"),
        ]:
            with self.subTest(name):
                line, status = self.summary("run_ctest default", CTEST_OUTPUT=output, CTEST_STATUS=str(ctest_status))
                self.assertEqual((line, status), (expected, 0 if expected.endswith(" 0 failed") else 1))


if __name__ == "__main__":
    unittest.main()
