"""What the tests of projects built on the script library share: a copy of the project, runs of
zelkc on its script, and what each echoed command made."""

import os
import re
import subprocess
import sys

RUN_TIMEOUT = 300


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def describe(result):
    return (f"exit status {result.returncode}\n--- stdout\n{result.stdout}"
            f"--- stderr\n{result.stderr}---")


def report(body, passed):
    """Runs body(); prints FAIL and returns 1 when a check or a time limit failed, else prints
    PASS with the passed text and returns 0."""
    try:
        body()
    except TestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    except subprocess.TimeoutExpired as timeout:
        print(f"FAIL: timed out: {timeout}", file=sys.stderr)
        return 1
    print(f"PASS: {passed}")
    return 0


class Project:
    """A project's copy in a temporary folder, built by zelkc with the library through -i."""

    def __init__(self, zelkc, library, root, script="build.4zk"):
        self.zelkc = zelkc
        self.library = library
        self.root = root
        self.script = script
        self.env = dict(os.environ, TZ="UTC", LC_ALL="C")
        self.env.pop("ZELK4", None)

    def path(self, name):
        return os.path.join(self.root, name)

    def build(self, what, *args):
        # From the folder above the project: the library works from the script's own folder.
        script = os.path.join(os.path.basename(self.root), self.script)
        result = subprocess.run([self.zelkc, "-i", self.library, "-f", script, *args],
                                cwd=os.path.dirname(self.root), env=self.env,
                                capture_output=True, text=True, timeout=RUN_TIMEOUT)
        print(f"[{what}] zelkc -f {script} {' '.join(args)}: exit {result.returncode}")
        return result

    @staticmethod
    def made(result):
        """What each echoed command makes: the -o file, the archive, or the file after '>'."""
        made = []
        for line in result.stdout.splitlines():
            match = re.search(r" -o (\S+)| > (\S+)$|^rm -f (\S+) && ", line)
            check(match, f"unexpected line on standard output: {line!r}\n{describe(result)}")
            made.append(next(group for group in match.groups() if group))
        return made

    def expect_build(self, what, expected, *args):
        result = self.build(what, *args)
        check(result.returncode == 0 and result.stderr == "", describe(result))
        check(self.made(result) == expected,
              f"{what}: expected to make {expected}, made {self.made(result)}\n{describe(result)}")
        return result

    def set_all_times(self, seconds):
        for dirpath, _, names in os.walk(self.root):
            for name in names:
                os.utime(os.path.join(dirpath, name), (seconds, seconds))

    def touch(self, name, base):
        """Every file at base, the one named 100 seconds later."""
        self.set_all_times(base)
        os.utime(self.path(name), (base + 100, base + 100))

    def files_under(self, folder):
        return sorted(os.path.relpath(os.path.join(d, n), self.root)
                      for d, _, names in os.walk(self.path(folder)) for n in names)

    def expect_clean(self, outputs):
        result = self.build("clean", "-a", "target", "clean")
        check(result.returncode == 0 and result.stdout == "" and result.stderr == "",
              describe(result))
        left = [f for folder in outputs for f in self.files_under(folder)]
        check(left == [], f"clean left files behind: {left}")

    def program(self, name, *args):
        return subprocess.run([self.path(name), *args], capture_output=True, text=True,
                              timeout=RUN_TIMEOUT)
