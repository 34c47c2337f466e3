#!/usr/bin/env python3
"""Faults and limits that the case format cannot express: inputs too large to commit, made at
test time, whose runs are measured (peak memory).

Usage: faults_test.py ZELKC [--sanitized]   (--sanitized: the binary runs under AddressSanitizer,
whose allocator keeps freed memory, so no memory bound is checked)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

ZELKC = None
SANITIZED = False
# A hang guard, not a speed check: a run that slows down stays under it.
RUN_LIMIT_SECONDS = 600
MB = 1 << 20


def run_measured(argv, cwd, stdout_path=None):
    """Runs argv; returns (exit status, standard error, peak resident memory in bytes)."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.PIPE)
        timer = threading.Timer(RUN_LIMIT_SECONDS, proc.kill)
        timer.start()
        err = proc.stderr.read()
        proc.stderr.close()
        _, status, usage = os.wait4(proc.pid, 0)
        timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)
    finally:
        if stdout_path:
            out.close()
    return proc.returncode, err.decode("latin-1"), usage.ru_maxrss * 1024


class FaultsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zelkc-faults-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def assert_memory_within(self, peak, input_size, factor):
        if SANITIZED:
            return
        # The fixed part: the program, its tables, the C library's buffers.
        self.assertLess(peak, factor * input_size + 64 * MB,
                        "peak memory %d MB for %d MB of input" % (peak // MB, input_size // MB))

    def test_a_100_mb_script_line(self):
        # One string literal, and one made of adjacent literals joined; escapes at both ends
        # show that the text went through the lexer's rules.
        chunk = b"0123456789"
        count = 10 * 1000 * 1000
        literal = b"\\t" + chunk * count + b"\\x41"
        expected = b"\t" + chunk * count + b"A"
        scripts = {
            "literal.4zk": b'string s; s = "' + literal + b'"; io_print(s);',
            "joined.4zk": b'string s; s = "\\t" ' + b'"0123456789" ' * count + b'"\\x41"; io_print(s);',
        }
        for name, text in scripts.items():
            with self.subTest(name):
                with open(self.path(name), "wb") as f:
                    f.write(text)
                status, err, peak = run_measured([ZELKC, "-f", name], self.dir, self.path("out"))
                self.assertEqual((status, err), (0, ""))
                with open(self.path("out"), "rb") as f:
                    self.assertTrue(f.read() == expected, "the printed text differs")
                self.assert_memory_within(peak, len(text), 8)


def main():
    global ZELKC, SANITIZED
    args = sys.argv[1:]
    if "--sanitized" in args:
        SANITIZED = True
        args.remove("--sanitized")
    if len(args) != 1:
        sys.exit(__doc__)
    ZELKC = os.path.abspath(args[0])
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
