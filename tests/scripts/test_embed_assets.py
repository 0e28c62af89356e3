#!/usr/bin/env python3
"""tools/embed_assets leaves a generated source that already holds its text
as it is, so that an unchanged page build compiles and links nothing. The
tool's path comes from the environment variable EMBED_ASSETS (CTest sets it)."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

TOOL = os.environ["EMBED_ASSETS"]


class GeneratedSource(unittest.TestCase):
    def test_written_only_when_its_text_changes(self):
        with tempfile.TemporaryDirectory() as tmp:
            pages, output = Path(tmp, "dist"), Path(tmp, "out", "page_assets_data.cpp")
            pages.mkdir()

            def generate(html):
                (pages / "index.html").write_text(html)
                subprocess.run([TOOL, "pages", str(output), str(pages)], check=True, timeout=60)
                return output.stat().st_mtime_ns, output.read_text()

            _, first_text = generate("<p>one</p>")
            # An mtime far in the past shows whether the file was written again.
            os.utime(output, ns=(1, 1))
            again_time, again_text = generate("<p>one</p>")
            self.assertEqual((again_time, again_text), (1, first_text))

            changed_time, changed_text = generate("<p>two</p>")
            self.assertNotEqual(changed_time, 1)
            self.assertNotEqual(changed_text, first_text)


if __name__ == "__main__":
    unittest.main()
