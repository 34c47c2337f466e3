#!/usr/bin/env python3
"""End-to-end test of examples/shapes: a C++ static library with a header-only part, a program
that links it, and a header that a build command makes before the objects that include it.

usage: shapes_example_test.py ZELKC [REPOSITORY]

The example is copied to a temporary folder and built there with the repository's library
(-i lib/cpp), as the script's comment shows.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from project_check import Project, TestFailure, check, describe, report

HEADER = "out/gen/units.h"
LIBRARY = ["out/obj/geom/lib/circle.cpp.o", "out/obj/geom/lib/parse.cpp.o",
           "out/obj/geom/lib/polygon.cpp.o", "out/obj/geom/lib/units.cpp.o", "out/libgeom.a"]
PROGRAM = ["out/obj/shapes/app/main.cpp.o", "out/shapes"]


class Shapes(Project):
    def expect_output(self, args, expected):
        result = self.program("out/shapes", *args)
        check(result.returncode == 0 and result.stdout == expected,
              f"out/shapes {' '.join(args)} printed the wrong lines\n{describe(result)}")

    def run(self):
        self.expect_build("first build", [HEADER] + LIBRARY + PROGRAM)
        self.expect_output(["--in", "cm", "rect:300,400", "poly:0,0,400,0,0,300"],
                           "rect: area 12 m2, perimeter 14 m\npoly: area 6 m2, perimeter 12 m\n")
        self.expect_build("second build", [])

        base = int(time.time()) - 10000
        # A new unit: the header is made again, and only the source that includes it is
        # compiled again before the archive and the link.
        with open(self.path("units.txt"), "a") as f:
            f.write("yd 0.9144\n")
        self.touch("units.txt", base)
        self.expect_build("new unit", [HEADER, LIBRARY[3], LIBRARY[4], PROGRAM[1]])
        self.expect_output(["--in", "yd", "rect:1,2"],
                           "rect: area 1.67225 m2, perimeter 5.4864 m\n")
        self.expect_build("after the new unit", [])

        # The header-only part reaches every source through shape.h.
        self.touch("include/geom/vec2.h", base)
        self.expect_build("touched vec2.h", LIBRARY + PROGRAM)

        self.expect_clean(["out"])
        self.expect_build("only the library", [HEADER] + LIBRARY, "-a", "target", "geom")
        self.expect_build("the program too, in debug mode", LIBRARY + PROGRAM,
                          "-a", "mode", "debug")
        self.expect_output(["circle:1"], "circle: area 3.14159 m2, perimeter 6.28319 m\n")


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    zelkc = os.path.abspath(sys.argv[1])
    repository = os.path.abspath(sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), ".."))
    with tempfile.TemporaryDirectory(prefix="zelkc_shapes_") as tmp:
        root = os.path.join(os.path.realpath(tmp), "shapes")
        shutil.copytree(os.path.join(repository, "examples", "shapes"), root,
                        ignore=shutil.ignore_patterns("out"))
        return report(lambda: Shapes(zelkc, os.path.join(repository, "lib", "cpp"), root).run(),
                      "the shapes example builds, makes its header first and rebuilds what changed")


if __name__ == "__main__":
    sys.exit(main())
