#!/usr/bin/env python3
"""Checks that e2e_runner.py reports failures: a harness that only ever passes proves nothing."""

import os
import subprocess
import sys
import tempfile
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e_runner.py")


def play(case_text, *options):
    with tempfile.NamedTemporaryFile("wb", suffix=".case", delete=False) as f:
        f.write(case_text.encode("latin-1"))
        path = f.name
    try:
        proc = subprocess.run([sys.executable, RUNNER, *options, path], capture_output=True,
                              timeout=60)
        return proc.returncode, proc.stdout.decode("latin-1"), proc.stderr.decode("latin-1"), path
    finally:
        os.unlink(path)


class RunnerReportsFailures(unittest.TestCase):
    def test_mismatch_prints_case_run_and_unified_diff(self):
        status, out, _, path = play(
            "=== greets\n"
            "--- program /bin/sh\n"
            "--- run -c 'echo hello; printf \"a\\tb\"'\n"
            "--- stdout\n"
            "hallo\n"
            "a\tb\n")
        self.assertEqual(status, 1)
        self.assertEqual(out, (
            "FAIL greets (%s:1)\n"
            "  line 4: run 1 (-c 'echo hello; printf \"a\\tb\"'): stdout differs:\n"
            "  --- expected\n"
            "  +++ actual\n"
            "  @@ -1,2 +1,2 @@\n"
            "  -hallo\n"
            "  -a\\tb\n"
            "  +hello\n"
            "  +a\\tb (no final line feed)\n"
            "0 passed, 1 failed\n") % path)

    def test_unchecked_output_and_status_must_be_empty_and_zero(self):
        cases = [
            ("--- run -c 'echo out'\n", "stdout differs"),
            ("--- run -c 'echo err >&2'\n", "stderr differs"),
            ("--- run -c 'exit 4'\n", "exit status 4, expected 0"),
            ("--- run -c 'kill -9 $$'\n", "killed by signal 9"),
            ("--- run -c 'echo x > f'\n--- expect-file f\ny\n", "file f differs"),
            ("--- run -c true\n--- expect-exists f\n", "expected f to exist"),
            ("--- file f\n--- run -c true\n--- expect-absent f\n", "expected f to be absent"),
            ("--- run -c 'echo 12:00'\n--- stdout\n~~ \\d\\d:\\d\\d:\\d\\d\n",
             "stdout differs"),
        ]
        for steps, message in cases:
            with self.subTest(steps=steps):
                status, out, _, _ = play("=== c\n--- program /bin/sh\n" + steps)
                self.assertEqual(status, 1)
                self.assertIn(message, out)
                self.assertTrue(out.endswith("0 passed, 1 failed\n"), out)

    def test_a_hang_fails_after_the_timeout(self):
        status, out, _, _ = play("=== hangs\n--- program /bin/sh\n--- run -c 'sleep 30'\n",
                                 "--timeout", "1")
        self.assertEqual(status, 1)
        self.assertIn("line 3: run 1 (-c 'sleep 30'): timed out after 1 s\n", out)

    def test_wrap_goes_before_zelkc_only(self):
        # The wrapper prints its arguments; a `program` run is never wrapped.
        with tempfile.TemporaryDirectory() as tmp:
            wrapper = os.path.join(tmp, "wrapper")
            with open(wrapper, "w") as f:
                f.write("#!/bin/sh\necho \"wrapped $1 $3\"\n")
            os.chmod(wrapper, 0o755)
            status, out, _, _ = play(
                "=== w\n--- run -x\n--- stdout\nwrapped --flag -x\n"
                "--- program /bin/sh\n--- run -c 'echo plain'\n--- stdout\nplain\n",
                "--zelkc", "/bin/false", "--wrap", "%s --flag" % wrapper)
        self.assertEqual(status, 0, out)
        self.assertTrue(out.endswith("1 passed, 0 failed\n"), out)

    def test_malformed_file_is_rejected_before_anything_runs(self):
        cases = [
            ("=== a\n--- frobnicate x\n", ":2: unknown step 'frobnicate'"),
            ("=== a\n--- file[gen,oops] f\n", ":2: flag oops not allowed on file"),
            ("=== a\n=== a\n", ":2: duplicate case name a"),
            ("stray text\n", ":1: text outside a body: 'stray text'"),
            ("=== a\n--- stdout[posix,windows]\n", ":2: a step is for one platform or for both"),
            ("=== a\n--- only linux\n", ":2: only takes posix or windows"),
            ("=== a\n--- program /bin/sh\n--- only posix\n",
             ":3: only comes before the other steps of a case"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                status, out, err, path = play(text)
                self.assertEqual(status, 2)
                self.assertEqual(out, "")
                self.assertEqual(err, "e2e_runner: %s%s\n" % (path, message))

    def test_steps_of_the_other_platform_are_not_played(self):
        status, out, _, _ = play(
            "=== both\n--- program /bin/sh\n"
            "--- run[windows] -c 'exit 9'\n"
            "--- run[posix] -c 'echo posix'\n"
            "--- stdout[windows]\nwindows\n"
            "--- stdout[posix]\nposix\n"
            "--- exit[windows] 9\n"
            "=== elsewhere\n--- only windows\n--- program /bin/sh\n--- run -c false\n")
        self.assertEqual((status, out),
                         (0, "PASS both\nSKIP elsewhere (windows only)\n"
                             "1 passed, 0 failed, 1 skipped\n"))

    def test_case_option_plays_only_the_named_case(self):
        status, out, _, _ = play(
            "=== good\n--- program /bin/sh\n--- run -c true\n"
            "=== bad\n--- program /bin/sh\n--- run -c false\n", "--case", "good")
        self.assertEqual((status, out), (0, "PASS good\n1 passed, 0 failed\n"))


if __name__ == "__main__":
    unittest.main()
