#!/usr/bin/env python3
"""`cmake --install` into a temporary prefix gives a zelkc that people can live with.

usage: install_test.py CMAKE BUILD_DIR SOURCE_DIR VERSION

Checks the installed layout (program, manual page, script library, Vim files, bash
completion) against the source tree, that the installed zelkc reports the project's version,
and that a script built on the installed library through -i builds a program (from the moment
the library holds its entry point, toolchain.4zk).
"""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

RUN_TIMEOUT = 300
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def files_under(root):
    """Relative paths of the files below root."""
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def same_file(installed, source):
    check(os.path.isfile(installed), f"{installed} was not installed")
    if os.path.isfile(installed):
        check(filecmp.cmp(installed, source, shallow=False), f"{installed} differs from {source}")


def check_layout(prefix, source_dir, version):
    zelkc = os.path.join(prefix, "bin", "zelkc")
    check(os.access(zelkc, os.X_OK), f"{zelkc} is not an installed program")
    if os.access(zelkc, os.X_OK):
        run = subprocess.run([zelkc, "--version"], capture_output=True, text=True,
                             timeout=RUN_TIMEOUT)
        check(run.stdout == f"zelkc {version}\n" and run.returncode == 0,
              f"installed zelkc --version: exit {run.returncode}, {run.stdout!r}")

    same_file(os.path.join(prefix, "share", "man", "man1", "zelkc.1"),
              os.path.join(source_dir, "docs", "zelkc.1"))
    same_file(os.path.join(prefix, "share", "bash-completion", "completions", "zelkc"),
              os.path.join(source_dir, "editors", "bash-completion", "zelkc"))
    vim_source = os.path.join(source_dir, "editors", "vim")
    vim_installed = os.path.join(prefix, "share", "vim", "vimfiles")
    check({"syntax/zelk.vim", "ftdetect/zelk.vim"} <= files_under(vim_source),
          "the source tree lacks the Vim files")
    for name in files_under(vim_source):
        same_file(os.path.join(vim_installed, name), os.path.join(vim_source, name))

    # Every script file of lib/cpp, and nothing else.
    library = os.path.join(prefix, "lib", "zelk", "lib", "cpp")
    check(os.path.isdir(library), f"{library} was not installed")
    library_source = os.path.join(source_dir, "lib", "cpp")
    scripts = {f for f in files_under(library_source) if f.endswith(".4zk")} \
        if os.path.isdir(library_source) else set()
    check(files_under(library) == scripts if os.path.isdir(library) else True,
          f"{library} holds {sorted(files_under(library))}, lib/cpp {sorted(scripts)}")
    for name in scripts:
        same_file(os.path.join(library, name), os.path.join(library_source, name))
    return zelkc, library


def check_build_on_library(zelkc, library, source_dir, tmp):
    if not os.path.isfile(os.path.join(library, "toolchain.4zk")):
        print("the script library has no toolchain.4zk yet: no build through -i checked")
        return
    project = os.path.join(tmp, "hello")
    shutil.copytree(os.path.join(source_dir, "tests", "fixtures", "install_hello"), project)
    env = dict(os.environ, TZ="UTC", LC_ALL="C")
    env.pop("ZELK4", None)
    # From another folder: the library works from the script's own folder.
    run = subprocess.run([zelkc, "-i", library, "-f", os.path.join("hello", "build.4zk")],
                         cwd=tmp, env=env, capture_output=True, text=True, timeout=RUN_TIMEOUT)
    check(run.returncode == 0, f"the build on the installed library failed: exit "
                               f"{run.returncode}\n{run.stdout}{run.stderr}")
    program = os.path.join(project, "out", "hello")
    if run.returncode != 0 or not os.access(program, os.X_OK):
        check(False, f"{program} was not built\n{run.stdout}{run.stderr}")
        return
    out = subprocess.run([program], capture_output=True, text=True, timeout=RUN_TIMEOUT)
    check(out.stdout == "hello from the installed library\n",
          f"the program built on the installed library printed {out.stdout!r}")


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, build_dir, source_dir, version = sys.argv[1:]
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "prefix with space")
        run = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix],
                             capture_output=True, text=True, timeout=RUN_TIMEOUT)
        if run.returncode != 0:
            print(f"cmake --install failed: exit {run.returncode}\n{run.stdout}{run.stderr}")
            return 1
        zelkc, library = check_layout(prefix, source_dir, version)
        if not failures:
            check_build_on_library(zelkc, library, source_dir, tmp)
    if failures:
        print("\n".join(failures))
        return 1
    print("installed layout, version and library checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
