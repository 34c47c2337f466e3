#!/usr/bin/env python3
"""-compdb and -graph on the C++ example, read by the tools they are for.

Usage: plan_tools_test.py ZELKC REPOSITORY

The shapes example is copied to a temporary folder; zelkc writes its compilation database and
its graph there without building anything. python3 -m json.tool must read the database,
clang-tidy must analyse one source through it (so the flags it records are the ones that
compile), and dot must draw the graph. Exits 77 (skipped) when clang-tidy or dot is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    zelkc, repository = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("clang-tidy") is None or shutil.which("dot") is None:
        print("clang-tidy or dot is not installed: skipped")
        return 77
    with tempfile.TemporaryDirectory() as work:
        project = os.path.join(work, "shapes")
        shutil.copytree(os.path.join(repository, "examples", "shapes"), project)
        library = os.path.join(repository, "lib", "cpp")
        result = subprocess.run([zelkc, "-i", library, "-f", "build.4zk",
                                 "-compdb", "compile_commands.json", "-graph", "build.dot"],
                                cwd=project, capture_output=True, text=True, timeout=120)
        if result.returncode != 0 or result.stdout or result.stderr:
            print(f"zelkc failed or printed something:\n{result}")
            return 1
        objects = [n for _, _, names in os.walk(project) for n in names if n.endswith(".o")]
        if objects:
            print(f"a plan built objects: {objects}")
            return 1
        checks = [
            ["python3", "-m", "json.tool", "compile_commands.json"],
            ["clang-tidy", "-p", ".", "--quiet", "--checks=-*,bugprone-*",
             "lib/circle.cpp"],
            ["dot", "-Tsvg", "build.dot", "-o", "build.svg"],
        ]
        for command in checks:
            check = subprocess.run(command, cwd=project, capture_output=True, text=True,
                                   timeout=300)
            if check.returncode != 0:
                print(f"{' '.join(command)} failed:\n{check.stdout}{check.stderr}")
                return 1
    print("the database and the graph were read by json.tool, clang-tidy and dot")
    return 0


if __name__ == "__main__":
    sys.exit(main())
