#!/usr/bin/env python3
"""zelkc builds itself: build.4zk at the repository's root compiles src/ with g++ through the
script library into out/zelkc.

usage: self_build_test.py ZELKC [REPOSITORY]

The script, src/, lib/cpp/ and CMakeLists.txt (where the version lives) are copied to a
temporary folder and built there with the ZELKC under test, the README's way. The zelkc so made
must know the same built-ins and report the same version as ZELKC, pass a smoke subset of the
end-to-end cases, and the second run must run nothing.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from project_check import TestFailure, check, describe, report

RUN_TIMEOUT = 1200
SMOKE_CASES = ["script_language", "make_engine", "cpp_deps", "pp_include", "str_paths",
               "driver_help", "cpp_library"]


def run(args, cwd, what):
    env = dict(os.environ, TZ="UTC", LC_ALL="C")
    env.pop("ZELK4", None)
    result = subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True,
                            timeout=RUN_TIMEOUT)
    print(f"[{what}] {' '.join(args)}: exit {result.returncode}")
    return result


def self_build(zelkc, repository, root):
    command = [zelkc, "-j", "0", "-i", "lib/cpp", "-f", "build.4zk"]
    result = run(command, root, "first build")
    check(result.returncode == 0, f"zelkc could not build itself\n{describe(result)}")
    compiled = sorted(line.split(" -c ")[1].split()[0] for line in result.stdout.splitlines()
                      if " -c " in line)
    # Every source but the unit tests, the fakes they run on and the Windows platform layer.
    expected = sorted(os.path.relpath(os.path.join(d, n), root)
                      for d, _, names in os.walk(os.path.join(root, "src")) for n in names
                      if n.endswith(".cpp") and not n.endswith(("_test.cpp", "_test_support.cpp"))
                      and not n.startswith("fake_") and not n.endswith("_win32.cpp"))
    check(compiled == expected, f"expected to compile {expected}, compiled {compiled}")
    built = os.path.join(root, "out", "zelkc")
    check(os.access(built, os.X_OK), "out/zelkc was not made")

    result = run(command, root, "second build")
    check(result.returncode == 0 and result.stdout == "" and result.stderr == "",
          f"the second build must run nothing\n{describe(result)}")

    for option in ("-api", "-h"):
        mine = run([built, option], root, f"self-built {option}")
        theirs = run([zelkc, option], root, f"{option} of the zelkc under test")
        check(mine.stdout == theirs.stdout and mine.returncode == theirs.returncode,
              f"the self-built zelkc answers {option} differently\n{describe(mine)}")

    runner = os.path.join(repository, "tests", "e2e_runner.py")
    cases = [os.path.join(repository, "tests", "e2e", f"{name}.case") for name in SMOKE_CASES]
    result = run([sys.executable, runner, "--zelkc", built] + cases, root, "smoke cases")
    check(result.returncode == 0, f"the self-built zelkc fails end-to-end cases\n"
          f"{describe(result)}")


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    zelkc = os.path.abspath(sys.argv[1])
    repository = os.path.abspath(sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), ".."))
    with tempfile.TemporaryDirectory(prefix="zelkc_self_") as tmp:
        root = os.path.realpath(tmp)
        for folder in ("src", "lib"):
            shutil.copytree(os.path.join(repository, folder), os.path.join(root, folder))
        for name in ("build.4zk", "CMakeLists.txt"):
            shutil.copy2(os.path.join(repository, name), root)
        return report(lambda: self_build(zelkc, repository, root),
                      "zelkc builds itself, the result passes the smoke cases, and nothing is left to do")


if __name__ == "__main__":
    sys.exit(main())
