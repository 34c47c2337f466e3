#!/usr/bin/env python3
"""Faults and limits that the case format cannot express: inputs too large to commit, made at
test time, whose runs are measured (peak memory); runs under a memory limit; files that the
user cannot read (run as an unprivileged user through setpriv where the tests run as root).

Usage: faults_test.py ZELKC [--sanitized] [TEST...]   (--sanitized: the binary runs under AddressSanitizer,
whose allocator keeps freed memory and which cannot start under a memory limit, so neither
the memory bounds nor the limited runs are checked)
"""

import os
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

ZELKC = None
SANITIZED = False
# A hang guard, as the end-to-end runner has, not a speed check: generous enough for a
# sanitizer build, far below the minutes a quadratic path takes on these inputs.
RUN_LIMIT_SECONDS = 180
MB = 1 << 20


def run(argv, cwd, stdout_path, preexec_fn=None):
    """Runs argv with standard output to a file; returns (exit status, standard error)."""
    with open(stdout_path, "wb") as out:
        proc = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.PIPE, preexec_fn=preexec_fn,
                              timeout=RUN_LIMIT_SECONDS)
    return proc.returncode, proc.stderr.decode("latin-1")


def run_measured(argv, cwd, stdout_path):
    """As run, and the peak resident memory of argv in bytes. A child of this process would
    count this process's own pages, which it holds until it starts argv: a fresh small
    process (this script with --measure) starts argv and tells the peak instead."""
    peak_path = stdout_path + ".peak"
    status, err = run([sys.executable, os.path.abspath(__file__), "--measure", peak_path] + argv,
                      cwd, stdout_path)
    with open(peak_path) as f:
        return status, err, int(f.read())


def measure(peak_path, argv):
    pid = os.posix_spawn(argv[0], argv, os.environ)
    _, status, usage = os.wait4(pid, 0)
    with open(peak_path, "w") as f:
        f.write(str(usage.ru_maxrss * 1024))
    return os.waitstatus_to_exitcode(status)


class FaultsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zelkc-faults-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "w") as f:
            f.write(text)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read().decode("latin-1")

    def assert_memory_within(self, peak, input_size, factor):
        """peak below factor bytes for each unit of input, plus a fixed part: the program, its
        tables, the C library's buffers."""
        if SANITIZED:
            return
        self.assertLess(peak, factor * input_size + 64 * MB,
                        "peak memory %d MB for %d units of input" % (peak // MB, input_size))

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

    def test_a_1_gb_sparse_source(self):
        # Read block by block: the memory does not grow with the file, and the include at
        # its end is found as well as the one at its start.
        self.write("inc/first.h", "")
        self.write("inc/last.h", "")
        tail = b"\n#include <last.h>\n"
        with open(self.path("huge.c"), "wb") as f:
            f.write(b"#include <first.h>\n")
            f.truncate((1 << 30) - len(tail))
            f.seek(0, os.SEEK_END)
            f.write(tail)
        self.write("build.4zk", 'cpp_add_include_path("inc");\ncpp_add_file("huge.c");\n'
                   'io_print("[" + cpp_run_analyzer() + "]\\n");\n'
                   'io_print(str_array_to_str(cpp_query_dependences_for("huge.c"), " "));\n')
        status, err, peak = run_measured([ZELKC, "-f", "build.4zk"], self.dir, self.path("out"))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.read("out"), "[]\ninc/first.h inc/last.h")
        self.assert_memory_within(peak, 0, 0)

    def test_a_chain_of_100000_headers(self):
        # The analyser follows includes by its file table, not by recursion: no depth limit,
        # no stack to overflow. The last header closes a cycle back to the first.
        count = 100000
        for i in range(count):
            self.write("h/h%d.h" % i, '#include "h%d.h"\n' % ((i + 1) % count))
        self.write("build.4zk", 'cpp_add_file("h/h0.h");\n'
                   'io_print("[" + cpp_run_analyzer() + "]\\n");\n'
                   'io_print(str_array_to_str(cpp_query_dependences_for("h/h0.h"), "\\n"));\n')
        status, err, peak = run_measured([ZELKC, "-f", "build.4zk"], self.dir, self.path("out"))
        self.assertEqual((status, err), (0, ""))
        expected = "[]\n" + "\n".join("h/h%d.h" % ((i + 1) % count) for i in range(count))
        self.assertTrue(self.read("out") == expected, "the closure differs")
        self.assert_memory_within(peak, count, 2048)

    def test_running_out_of_memory(self):
        # Under a memory limit every run either succeeds with the right answer or ends with
        # the one message and status 125, whatever ran out: the include analysis, a directory
        # listing, the script's own values. One processor, so no helper thread takes a share.
        if SANITIZED:
            self.skipTest("AddressSanitizer cannot start under a memory limit")
        count = 300000
        self.write("src/found.h", "")
        self.write("src/big.c", '#include "found.h"\n' +
                   "".join('#include "missing_%d.h"\n' % i for i in range(count)))
        self.write("build.4zk", 'io_print("before\\n");\n'
                   'cpp_add_file(sys_find_files("src", ["*.c"], []));\n'
                   'io_print("[" + cpp_run_analyzer() + "]\\n");\n'
                   'io_print(str_array_to_str(cpp_query_dependences_for("src/big.c")));\n')
        answer = "before\n[]\nsrc/found.h"
        cpu = min(os.sched_getaffinity(0))

        def limited(megabytes):
            def apply():
                os.sched_setaffinity(0, {cpu})
                limit = megabytes * MB
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
            return apply

        status, err = run([ZELKC, "-f", "build.4zk"], self.dir, self.path("out"), limited(1024))
        self.assertEqual((status, err, self.read("out")), (0, "", answer))
        ran_out = 0
        for megabytes in (4, 6, 8, 12, 16, 24, 32, 48, 64, 96):
            with self.subTest(megabytes=megabytes):
                status, err = run([ZELKC, "-f", "build.4zk"], self.dir, self.path("out"),
                                  limited(megabytes))
                if status == 127 and "error while loading shared libraries" in err:
                    continue  # too little to start at all: not zelkc's to report
                out = self.read("out")
                if status == 0:
                    self.assertEqual((err, out), ("", answer))
                    continue
                self.assertEqual((status, err), (125, "zelkc: out of memory\n"))
                self.assertIn(out, ("", "before\n"))
                ran_out += 1
        # The analysis needs far more than the larger limits give.
        self.assertGreater(ran_out, 3)

    def test_unreadable_files_and_folders(self):
        # Each refused like a missing file, with the system's text, and the run goes on or
        # stops as the stage says; a folder that cannot be listed contributes nothing.
        if os.geteuid() != 0:
            as_user = []
        elif shutil.which("setpriv"):
            as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        else:
            self.skipTest("running as root without setpriv: every file is readable")
        os.chmod(self.dir, 0o755)
        zelkc = self.path("zelkc")  # a copy the other user can reach
        shutil.copy(ZELKC, zelkc)
        os.chmod(zelkc, 0o755)
        self.write("secret.4zk", 'io_print("x\\n");\n')
        self.write("secret.rsp", "-c\n")
        self.write("secret.c", "#include <a.h>\n")
        self.write("include.4zk", '#include "secret.4zk"\n')
        self.write("analyse.4zk", 'cpp_add_file("secret.c");\n'
                   'io_print("[" + cpp_run_analyzer() + "]\\n");\n')
        self.write("locked/a.4zk", 'io_print("locked\\n");\n')
        self.write("locked/x.h", "")
        self.write("open/a.4zk", 'io_print("open\\n");\n')
        self.write("main.c", '#include "locked/x.h"\n')
        self.write("through.4zk", 'cpp_add_file("main.c");\n'
                   'io_print("[" + cpp_run_analyzer() + "]\\n");\n'
                   'io_print("[" + str_array_to_str(cpp_query_dependences_for("main.c")) + "]\\n");\n')
        self.write("find.4zk", 'io_print("[" + str_array_to_str(sys_find_files_subdir("locked", '
                   '["*"], [], [])) + "]\\n");\n')
        self.write("write.4zk", 'io_print("[" + io_file_create("locked/out.txt") + "]\\n");\n')
        for name in ("secret.4zk", "secret.rsp", "secret.c"):
            os.chmod(self.path(name), 0)
        os.chmod(self.path("locked"), 0)
        cases = [
            (["-f", "secret.4zk"], 3, "", "secret.4zk: Permission denied\n"),
            (["-f", "include.4zk"], 3, "", "secret.4zk: Permission denied\n"
             "include.4zk: 1: PREPROCESSOR: secret.4zk: error during include file\n"),
            (["@secret.rsp"], 2, "", "secret.rsp: Permission denied\n"
             "error in ZELK4 response file: secret.rsp\n"
             "error in ZELK4 command-line arguments\n"),
            (["-f", "analyse.4zk"], 0, "[low-level error]\n",
             "cannot open file: secret.c: Permission denied\n"),
            (["-f", "through.4zk"], 0, "[]\n[]\n", ""),
            (["-i", "locked", "-i", "open", "-sf", "a.4zk"], 0, "open\n", ""),
            (["-f", "find.4zk"], 0, "[]\n", ""),
            (["-f", "write.4zk"], 0, "[]\n",
             "io_file_create: cannot create file 'locked/out.txt': Permission denied\n"),
        ]
        out = self.path("out")
        try:
            for args, status, stdout, stderr in cases:
                with self.subTest(args=args):
                    self.assertEqual(run(as_user + [zelkc] + args, self.dir, out),
                                     (status, stderr))
                    with open(out, "rb") as f:
                        self.assertEqual(f.read().decode("latin-1"), stdout)
        finally:
            os.chmod(self.path("locked"), 0o755)


def main():
    global ZELKC, SANITIZED
    args = sys.argv[1:]
    if args[:1] == ["--measure"]:
        sys.exit(measure(args[1], args[2:]))
    if "--sanitized" in args:
        SANITIZED = True
        args.remove("--sanitized")
    if not args:
        sys.exit(__doc__)
    ZELKC = os.path.abspath(args[0])
    unittest.main(argv=[sys.argv[0], "-v"] + args[1:])


if __name__ == "__main__":
    main()
