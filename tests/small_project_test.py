#!/usr/bin/env python3
"""The small C project of tests/fixtures/small_c on the script library, in at most 20 lines.

usage: small_project_test.py ZELKC [REPOSITORY]

A static library from two folders, a program that links it and a header that a build command
makes from VERSION: the script stays within 20 lines, builds, stays up to date, rebuilds exactly
what a change reaches (the generated header included), fails with status 1 and cleans up.
The project is copied to a temporary folder first, so no earlier build spoils the checks.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from project_check import Project, TestFailure, check, describe, report

MAX_LINES = 20


class SmallProject(Project):
    def expect_program(self, version, args, total):
        result = self.program("out/app", *args)
        check(result.returncode == 0 and result.stdout == f"APP {version}: {total}\n",
              f"out/app printed the wrong line\n{describe(result)}")

    def run(self):
        with open(self.path("build.4zk")) as f:
            lines = f.read().splitlines()
        check(len(lines) <= MAX_LINES, f"build.4zk has {len(lines)} lines, more than {MAX_LINES}")

        header = "out/gen/version.h"
        library = ["out/obj/util/lib/text/shout.c.o", "out/obj/util/lib/num/sum.c.o",
                   "out/libutil.a"]
        program = ["out/obj/app/app/main.c.o", "out/app"]
        self.expect_build("first build", [header] + library + program)
        self.expect_program("1.4.2", ["1", "2", "3"], 6)
        self.expect_build("second build", [])

        base = int(time.time()) - 10000
        # The header is made again before the analysis, then what includes it is rebuilt.
        with open(self.path("VERSION"), "w") as f:
            f.write("2.0.1\n")
        self.touch("VERSION", base)
        self.expect_build("new VERSION", [header] + program)
        self.expect_program("2.0.1", ["40", "2"], 42)
        self.expect_build("after the new VERSION", [])

        self.touch("lib/num/sum.h", base)
        self.expect_build("touched sum.h", library[1:] + program)

        self.expect_build("only the library", [], "-a", "target", "util")

        with open(self.path("lib/text/shout.c"), "a") as f:
            f.write("\nint broken(void) { return }\n")
        os.utime(self.path("lib/text/shout.c"), (base + 200, base + 200))
        result = self.build("compile error")
        check(result.returncode == 1 and self.made(result) == library[:1]
              and result.stderr.endswith("make_build_node: out/libutil.a: build failed\n"),
              f"a compile error must stop the build with status 1\n{describe(result)}")

        self.expect_clean(["out"])


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    zelkc = os.path.abspath(sys.argv[1])
    repository = os.path.abspath(sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), ".."))
    with tempfile.TemporaryDirectory(prefix="zelkc_small_") as tmp:
        root = os.path.join(os.path.realpath(tmp), "small_c")
        shutil.copytree(os.path.join(repository, "tests", "fixtures", "small_c"), root,
                        ignore=shutil.ignore_patterns("out"))
        return report(lambda: SmallProject(zelkc, os.path.join(repository, "lib", "cpp"), root).run(),
                      f"the small C project fits in {MAX_LINES} lines, builds and rebuilds what changed")


if __name__ == "__main__":
    sys.exit(main())
