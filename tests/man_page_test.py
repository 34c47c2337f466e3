#!/usr/bin/env python3
"""The manual page renders without a single groff warning and documents every option of the
help screen, so an option added to zelkc cannot be left out of it.

usage: man_page_test.py ZELKC MAN_PAGE

Exits 77 (skipped) when groff is not installed; CI installs it.
"""

import re
import shutil
import subprocess
import sys


def help_options(zelkc):
    """The option words of the help screen's option lines ("\\t-f <file.4zk>\\tfile to ...")."""
    result = subprocess.run([zelkc, "-h"], capture_output=True, text=True, timeout=60)
    options = []
    for line in result.stdout.splitlines():
        if not line.startswith("\t-"):
            continue
        words = line.split("\t")[1].split()
        options += [w for w in words if w.startswith("-")]
    return options


def documented_options(page):
    """The option words of the tags of the page's .TP entries."""
    options = set()
    lines = page.splitlines()
    for i, line in enumerate(lines[:-1]):
        if line.strip() != ".TP":
            continue
        tag = lines[i + 1]
        tag = re.sub(r"^\.[A-Z]+\s*", "", tag)
        tag = re.sub(r"\\f[BIRP]", "", tag).replace("\\-", "-").replace('"', " ")
        options.update(w for w in tag.split() if w.startswith("-"))
    return options


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    zelkc, man_page = sys.argv[1], sys.argv[2]
    failures = []

    with open(man_page, encoding="utf-8") as f:
        page = f.read()
    options = help_options(zelkc)
    if len(options) < 10:
        failures.append(f"found only {options} in the help screen")
    missing = [o for o in options if o not in documented_options(page)]
    if missing:
        failures.append("options of the help screen without an entry in the manual: " +
                        " ".join(missing))

    if shutil.which("groff") is None:
        print("groff is not installed: rendering not checked")
        if failures:
            print("\n".join(failures))
            return 1
        return 77
    render = subprocess.run(["groff", "-man", "-ww", "-z", man_page], capture_output=True,
                            text=True, timeout=60)
    if render.returncode != 0 or render.stderr:
        failures.append(f"groff -man -ww -z: exit {render.returncode}\n{render.stderr}")

    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(options)} options documented; groff rendered the page without warnings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
