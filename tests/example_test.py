#!/usr/bin/env python3
"""End-to-end test of examples/calc: zelkc builds a real C program with gcc and keeps it up to date.

usage: example_test.py ZELKC [REPOSITORY]

The example and the script library it builds on (lib/cpp/) are copied to a temporary folder
first, in the repository's layout, so no earlier build can make a run look up to date. gcc -MM
serves as the independent judge of which objects a header change must rebuild.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from project_check import TestFailure, check, describe, report

RUN_TIMEOUT = 300


class ExampleRun:
    def __init__(self, zelkc, root):
        self.zelkc = zelkc
        self.root = root                      # the temporary folder holding the copy
        self.example = os.path.join(root, "examples", "calc")
        self.library = os.path.join(root, "lib", "cpp")
        self.env = dict(os.environ, TZ="UTC", LC_ALL="C")
        self.env.pop("ZELK4", None)

    def path(self, name):
        return os.path.join(self.example, name)

    def zelkc_run(self, cwd, script, what):
        """Runs the script the README's way from the repository's root; from anywhere else
        with the library's folder named, as the script's comment says."""
        args = ["-f", script]
        if cwd == self.example:
            args = ["-d", "ZELK_CPP_DIR=../../lib/cpp/"] + args
        elif cwd != self.root:
            args = ["-d", f"ZELK_CPP_DIR={self.library}/"] + args
        result = subprocess.run([self.zelkc] + args, cwd=cwd, env=self.env,
                                capture_output=True, text=True, timeout=RUN_TIMEOUT)
        print(f"[{what}] zelkc {' '.join(args)} (in {cwd}): exit {result.returncode}")
        return result

    def built_targets(self, result):
        """The -o targets of the commands zelkc echoed, in order."""
        targets = []
        for line in result.stdout.splitlines():
            match = re.search(r" -o (\S+)", line)
            check(match, f"unexpected line on standard output: {line!r}\n{describe(result)}")
            targets.append(match.group(1))
        return targets

    def sources(self):
        found = []
        for folder in ("lib", "app"):
            for dirpath, _, names in os.walk(self.path(folder)):
                for name in names:
                    if name.endswith(".c"):
                        found.append(os.path.relpath(os.path.join(dirpath, name), self.example))
        return sorted(found)

    @staticmethod
    def object_of(source):
        return "out/obj/calc/" + source + ".o"

    def gcc_dependences(self, source):
        """The headers gcc reads for the source (system headers left out)."""
        result = subprocess.run(["gcc", "-MM", "-Iinclude", source], cwd=self.example,
                                capture_output=True, text=True, timeout=RUN_TIMEOUT)
        check(result.returncode == 0, f"gcc -MM {source} failed\n{describe(result)}")
        words = result.stdout.replace("\\\n", " ").split()
        return {os.path.normpath(w) for w in words[2:]}  # skip "x.o:" and the source

    def set_all_times(self, seconds):
        for dirpath, _, names in os.walk(self.example):
            for name in names:
                os.utime(os.path.join(dirpath, name), (seconds, seconds))

    def expect_up_to_date(self, cwd, script, what):
        result = self.zelkc_run(cwd, script, what)
        check(result.returncode == 0 and result.stdout == "" and result.stderr == "",
              f"{what}: an up-to-date build must run no command and print nothing\n"
              f"{describe(result)}")

    def expect_rebuild_after_touch(self, header, base):
        """Touching the header rebuilds exactly the objects whose sources reach it, then links."""
        expected = [self.object_of(s) for s in self.sources() if header in self.gcc_dependences(s)]
        check(0 < len(expected) < len(self.sources()),
              f"{header} should be reached by some sources but not all: {expected}")
        self.set_all_times(base)
        os.utime(self.path(header), (base + 100, base + 100))
        result = self.zelkc_run(self.root, "examples/calc/build.4zk", f"touch {header}")
        check(result.returncode == 0 and result.stderr == "", describe(result))
        targets = self.built_targets(result)
        check(sorted(targets[:-1]) == sorted(expected) and targets[-1:] == ["out/calc"],
              f"after touching {header} expected to rebuild {sorted(expected)} and then link "
              f"out/calc, got {targets}")
        self.expect_up_to_date(self.example, "build.4zk", f"again after touching {header}")

    def expect_program_works(self):
        program = self.path("out/calc")
        result = subprocess.run([program, "1 + 2 * 3", "2 ^ 10", "(7 - 1) / 4", "-2 ^ 2", "7 % 3"],
                                capture_output=True, text=True, timeout=RUN_TIMEOUT)
        check(result.returncode == 0 and result.stdout == "7\n1024\n1.5\n-4\n1\n"
              and result.stderr == "", f"out/calc computed wrong results\n{describe(result)}")
        result = subprocess.run([program], input="0.1 + 0.2\n\n6 * (3 + 4)\n1 / 0\n",
                                capture_output=True, text=True, timeout=RUN_TIMEOUT)
        check(result.returncode == 1 and result.stdout == "0.3\n42\n"
              and result.stderr == "calc: 1 / 0: column 3: division by zero\n",
              f"out/calc reading standard input misbehaved\n{describe(result)}")

    def run(self):
        # First build the README's way: from the repository's root, by a path with a folder part.
        result = self.zelkc_run(self.root, "examples/calc/build.4zk", "first build")
        check(result.returncode == 0, f"first build failed\n{describe(result)}")
        targets = self.built_targets(result)
        expected = sorted(self.object_of(s) for s in self.sources())
        check(sorted(targets[:-1]) == expected and targets[-1:] == ["out/calc"],
              f"first build should compile {expected} and then link out/calc, got {targets}")
        self.expect_program_works()

        # Up to date, whichever way the script is named: no folder part, or an absolute path.
        self.expect_up_to_date(self.example, "build.4zk", "second build")
        self.expect_up_to_date("/", self.path("build.4zk"), "third build")

        base = int(time.time()) - 10000
        self.expect_rebuild_after_touch("lib/token.h", base)           # next to its sources
        self.expect_rebuild_after_touch("include/calc/value.h", base)  # through the include path

        # A compile error: the build fails, and the stale object of that source is gone.
        broken = "app/usage.c"
        check(os.path.exists(self.path(self.object_of(broken))), "usage.o should exist by now")
        self.set_all_times(base)
        with open(self.path(broken), "a") as f:
            f.write("\nint broken(void) { return }\n")
        os.utime(self.path(broken), (base + 100, base + 100))
        result = self.zelkc_run(self.root, "examples/calc/build.4zk", "compile error")
        compile_line = next((l for l in result.stdout.splitlines() if " -c app/usage.c " in l), "")
        warning = f'WARNING: "{compile_line}": return code 1\n'
        check(result.returncode != 0, f"a failed build must exit non-zero\n{describe(result)}")
        check(compile_line and warning in result.stderr
              and result.stderr.endswith("make_build_node: out/calc: build failed\n"),
              f"the failed compile is not reported as expected\n{describe(result)}")
        check(not os.path.exists(self.path(self.object_of(broken))),
              "the object of the source that failed to compile was left behind")
        check(self.built_targets(result) == [self.object_of(broken)],
              f"only usage.o should have been tried\n{describe(result)}")

        # Repaired, it builds again: that object, then the link.
        with open(self.path(broken)) as f:
            text = f.read()
        with open(self.path(broken), "w") as f:
            f.write(text.replace("\nint broken(void) { return }\n", ""))
        result = self.zelkc_run(self.root, "examples/calc/build.4zk", "repaired")
        check(result.returncode == 0 and self.built_targets(result) == [self.object_of(broken),
                                                                        "out/calc"],
              f"the repaired source should rebuild usage.o and relink\n{describe(result)}")
        self.expect_program_works()


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    zelkc = os.path.abspath(sys.argv[1])
    repository = sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..")
    with tempfile.TemporaryDirectory(prefix="zelkc_example_") as tmp:
        root = os.path.realpath(tmp)
        for part in ("examples/calc", "lib/cpp"):
            shutil.copytree(os.path.join(repository, part), os.path.join(root, part),
                            ignore=shutil.ignore_patterns("out"))
        return report(lambda: ExampleRun(zelkc, root).run(),
                      "the calc example builds, stays up to date and rebuilds exactly what changed")


if __name__ == "__main__":
    sys.exit(main())
