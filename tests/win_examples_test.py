#!/usr/bin/env python3
"""The calc and shapes examples built by zelkc.exe under Wine, with a stand-in compiler.

usage: win_examples_test.py WINE ZELKC_EXE REPOSITORY

Wine has no gcc, so tests/fixtures/win_cc.bat takes the place of the compilers and the
archiver: it writes the file each command names (-o FILE, rcs FILE) and nothing else. The
examples and the script library are copied to a temporary folder in the repository's layout,
and zelkc.exe runs from there. Checked for each example: the first build makes every object
and target, a second one runs nothing, a newer header remakes exactly the objects whose sources
reach it (worked out here from the include lines) and what links them, -a target clean leaves
no file behind, and a build with -j 4 makes the same files; for calc also that changed flags
recompile everything, and for shapes that a newer units.txt makes its header again first. A
small project of a DLL and a program that links it, written here, checks the Windows names
of shared libraries and programs.
WINEPREFIX names the Wine prefix; without it the test makes a fresh one in its temporary folder.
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
STAND_IN_TEXT = "stand-in output\n"
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
# What each echoed command makes: the -o file, the archive after rcs, the header after >>.
MADE = re.compile(r" -o (\S+)| rcs (\S+)|>> (\S+)$")


def windows_name(path):
    """The name Wine gives a POSIX path: drive Z: is the root."""
    return "Z:" + path.replace("/", "\\")


def native(name):
    """A name zelkc.exe writes (backslashes) as a path below the project on this side."""
    return name.replace("\\", "/")


class Example:
    def __init__(self, wine, zelkc, env, root, folder, script_args, include_dirs, targets):
        self.wine = wine
        self.zelkc = zelkc
        self.env = env
        self.root = root
        self.name = os.path.basename(folder)
        self.project = os.path.join(root, folder)
        self.script_args = script_args
        self.include_dirs = include_dirs
        # Each target's name, its file (as zelkc.exe names it) and the folders of its sources,
        # in the script's order: the last one links the others.
        self.targets = targets

    def path(self, name):
        return os.path.join(self.project, native(name))

    def build(self, what, *args):
        # From the copy's root, as the README runs the examples.
        command = [self.wine, self.zelkc, *self.script_args, *args]
        result = subprocess.run(command, cwd=self.root, env=self.env, capture_output=True,
                                text=True, timeout=RUN_TIMEOUT)
        print(f"[{self.name}: {what}] zelkc.exe {' '.join(self.script_args + list(args))}: "
              f"exit {result.returncode}")
        return result

    @staticmethod
    def made(result):
        made = []
        for line in result.stdout.splitlines():
            match = MADE.search(line)
            check(match, f"unexpected line on standard output: {line!r}\n{describe(result)}")
            made.append(next(group for group in match.groups() if group))
        return made

    def expect_build(self, what, expected, *args):
        """A build that succeeds quietly and runs one command for each file expected (in any
        order, but each target after its objects), each of which then holds the stand-in's
        text, or the header's lines."""
        result = self.build(what, *args)
        check(result.returncode == 0 and result.stderr == "", describe(result))
        made = self.made(result)
        check(sorted(made) == sorted(expected),
              f"{what}: expected to make {sorted(expected)}, made {made}\n{describe(result)}")
        for _, target, folders in self.targets:
            if target in made:
                for name in made:
                    if self.object_of(name, folders):
                        check(made.index(name) < made.index(target),
                              f"{what}: {target} was made before {name}\n{describe(result)}")
        for name in made:
            if name.endswith(".o") or name in (t for _, t, _ in self.targets):
                with open(self.path(name)) as f:
                    check(f.read() == STAND_IN_TEXT, f"{what}: {name} is not the stand-in's")
        return result

    @staticmethod
    def object_of(name, folders):
        return name.endswith(".o") and any(f"\\{folder}\\" in name for folder in folders)

    def sources(self):
        found = []
        for folder in sorted({f for _, _, folders in self.targets for f in folders}):
            for dirpath, _, names in os.walk(os.path.join(self.project, folder)):
                for n in names:
                    if n.endswith((".c", ".cpp")):
                        found.append(os.path.relpath(os.path.join(dirpath, n), self.project))
        return sorted(found)

    def object_name(self, source):
        for name, _, folders in self.targets:
            if source.split("/")[0] in folders:
                return "out\\obj\\" + name + "\\" + source.replace("/", "\\") + ".o"
        raise TestFailure(f"no target compiles {source}")

    def reached(self, source):
        """Every file the source includes, directly or not: a name is looked up beside the
        including file, then in the include folders."""
        seen = set()
        todo = [source]
        while todo:
            current = todo.pop()
            with open(os.path.join(self.project, current)) as f:
                text = f.read()
            for include in INCLUDE_LINE.findall(text):
                for folder in [os.path.dirname(current)] + self.include_dirs:
                    candidate = os.path.normpath(os.path.join(folder, include))
                    if os.path.isfile(os.path.join(self.project, candidate)):
                        if candidate not in seen:
                            seen.add(candidate)
                            todo.append(candidate)
                        break
        return seen

    def rebuilt_by(self, header):
        objects = [self.object_name(s) for s in self.sources() if header in self.reached(s)]
        return objects + self.linked(objects)

    def linked(self, objects):
        """The targets that a change of these objects makes again: the ones that hold them,
        and then whatever links a target made again (the program links the library)."""
        again = [t for _, t, folders in self.targets
                 if any(self.object_of(o, folders) for o in objects)]
        if again and self.targets[-1][1] not in again:
            again.append(self.targets[-1][1])
        return again

    def everything(self):
        return [self.object_name(s) for s in self.sources()] + [t for _, t, _ in self.targets]

    def set_all_times(self, seconds):
        for dirpath, _, names in os.walk(self.project):
            for name in names:
                os.utime(os.path.join(dirpath, name), (seconds, seconds))

    def touch(self, name, base):
        """Every file at base, the one named 100 seconds later."""
        self.set_all_times(base)
        os.utime(self.path(name), (base + 100, base + 100))

    def remade_since(self, base):
        """The files under out/ newer than base, as zelkc.exe names them."""
        newer = []
        for dirpath, _, names in os.walk(self.path("out")):
            for n in names:
                full = os.path.join(dirpath, n)
                if os.stat(full).st_mtime > base + 1000 and not n.endswith((".flags", ".link")):
                    newer.append(os.path.relpath(full, self.project).replace("/", "\\"))
        return sorted(newer)

    def expect_touched(self, name, base, expected):
        """A newer file remakes what is expected, and only that."""
        self.touch(name, base)
        self.expect_build(f"newer {name}", expected)
        check(self.remade_since(base) == sorted(expected),
              f"newer {name}: files remade {self.remade_since(base)}, expected {sorted(expected)}")
        self.expect_build(f"after the newer {name}", [])

    def expect_clean(self):
        result = self.build("clean", "-a", "target", "clean")
        check(result.returncode == 0 and result.stdout == "" and result.stderr == "",
              describe(result))
        left = [os.path.join(d, n) for d, _, names in os.walk(self.path("out")) for n in names]
        check(left == [], f"clean left files behind: {left}")


def check_calc(example):
    everything = example.everything()
    check(everything[-1] == "out\\calc.exe", f"calc's program: {everything[-1]}")
    example.expect_build("first build", everything)
    example.expect_build("second build", [])
    base = int(time.time()) - 10000
    for header in ("lib/lexer.h", "include/calc/value.h"):
        expected = example.rebuilt_by(header)
        check(len(expected) >= 2 and len(expected) < len(everything),
              f"{header} should reach some objects, not all: {expected}")
        example.expect_touched(header, base, expected)
    example.expect_build("new flags", everything, "-a", "cflags", "-O3")
    example.expect_build("the new flags again", [], "-a", "cflags", "-O3")
    example.expect_build("the flags of the script again", everything)
    example.expect_clean()
    example.expect_build("with -j 4", everything, "-j", "4")
    example.expect_build("with -j 4 again", [], "-j", "4")
    example.expect_clean()


def check_shapes(example):
    header = "out\\gen\\units.h"
    everything = [header] + example.everything()
    example.expect_build("first build", everything)
    with open(example.path(header)) as f:
        lines = f.read().splitlines()
    with open(example.path("units.txt")) as f:
        units = [line.split(" ", 1) for line in f.read().splitlines()]
    check(lines == [f'{{ "{name}", {factor} }},' for name, factor in units],
          f"the units header holds {lines}")
    example.expect_build("second build", [])
    base = int(time.time()) - 10000
    # The header is made again before the analysis, then what includes it is compiled.
    expected = [header] + example.rebuilt_by("out/gen/units.h")
    check("out\\obj\\geom\\lib\\units.cpp.o" in expected and len(expected) < len(everything),
          f"units.h should reach some objects, not all: {expected}")
    example.expect_touched("units.txt", base, expected)
    example.expect_touched("include/geom/vec2.h", base, example.rebuilt_by("include/geom/vec2.h"))
    example.expect_clean()
    example.expect_build("with -j 4", everything, "-j", "4")
    example.expect_build("with -j 4 again", [], "-j", "4")
    example.expect_clean()


SHARED_PROJECT = {
    "build.4zk": """#include <toolchain.4zk>
cpp_include_dirs = ["lib"];
cpp_name = "greet";
cpp_sources = ["lib/greet.c"];
#include <shared_library.4zk>
cpp_name = "hello";
cpp_sources = ["src\\\\hello.c"];
cpp_libs = ["greet"];
#include <program.4zk>
#include <build_targets.4zk>
""",
    "lib/greet.h": "int greet(void);\n",
    "lib/greet.c": '#include "greet.h"\nint greet(void) { return 0; }\n',
    "src/hello.h": "#define HELLO 1\n",
    "src/hello.c": '#include "greet.h"\n#include "hello.h"\nint main(void) { return greet(); }\n',
}


def check_shared(example):
    everything = example.everything()
    check(everything[-2:] == ["out\\libgreet.dll", "out\\hello.exe"], f"targets: {everything}")
    result = example.expect_build("first build", everything)
    link = result.stdout.splitlines()[-1]
    # Windows looks for a DLL beside the program and on PATH: there is no run path to give.
    check(link.endswith(" -o out\\hello.exe out\\obj\\hello\\src\\hello.c.o out\\libgreet.dll"),
          f"the program's link: {link}")
    example.expect_build("second build", [])
    base = int(time.time()) - 10000
    for header in ("src/hello.h", "lib/greet.h"):
        example.expect_touched(header, base, example.rebuilt_by(header))
    example.expect_clean()


def run(wine, zelkc, repository, work):
    env = dict(os.environ, TZ="UTC", LC_ALL="C", WINEDEBUG="-all")
    env.pop("ZELK4", None)
    own_prefix = "WINEPREFIX" not in env
    if own_prefix:
        env["WINEPREFIX"] = os.path.join(work, "wine-prefix")
        subprocess.run([wine, "wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=RUN_TIMEOUT)
    try:
        root = os.path.join(work, "repo")
        for part in ("lib/cpp", "examples/calc", "examples/shapes"):
            shutil.copytree(os.path.join(repository, part), os.path.join(root, part),
                            ignore=shutil.ignore_patterns("out"))
        stand_in = os.path.join(root, "win_cc.bat")
        shutil.copy(os.path.join(repository, "tests", "fixtures", "win_cc.bat"), stand_in)
        cc = windows_name(stand_in)

        check_calc(Example(wine, zelkc, env, root, "examples/calc",
                           ["-f", "examples\\calc\\build.4zk", "-a", "cc", cc], ["include"],
                           [("calc", "out\\calc.exe", ["lib", "app"])]))
        check_shapes(Example(wine, zelkc, env, root, "examples/shapes",
                             ["-i", "lib\\cpp", "-f", "examples\\shapes\\build.4zk",
                              "-a", "cxx", cc, "-a", "ar", cc], ["include", "out/gen"],
                             [("geom", "out\\libgeom.a", ["lib"]),
                              ("shapes", "out\\shapes.exe", ["app"])]))
        for name, text in SHARED_PROJECT.items():
            os.makedirs(os.path.dirname(os.path.join(root, "shared", name)), exist_ok=True)
            with open(os.path.join(root, "shared", name), "w") as f:
                f.write(text)
        check_shared(Example(wine, zelkc, env, root, "shared",
                             ["-i", "lib\\cpp", "-f", "shared\\build.4zk", "-a", "cc", cc], ["lib"],
                             [("greet", "out\\libgreet.dll", ["lib"]),
                              ("hello", "out\\hello.exe", ["src"])]))
    finally:
        if own_prefix:
            server = shutil.which("wineserver") or os.path.join(os.path.dirname(wine),
                                                                "wineserver")
            subprocess.run([server, "-k"], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=RUN_TIMEOUT)


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    wine = sys.argv[1]
    zelkc = os.path.abspath(sys.argv[2])
    repository = os.path.abspath(sys.argv[3])
    with tempfile.TemporaryDirectory(prefix="zelkc_win_examples_") as tmp:
        return report(lambda: run(wine, zelkc, repository, os.path.realpath(tmp)),
                      "zelkc.exe builds the calc and shapes examples and a DLL with cmd's "
                      "commands and keeps them up to date")


if __name__ == "__main__":
    sys.exit(main())
