#!/usr/bin/env python3
"""End-to-end test of -j on real projects: the calc example and a generated C project.

usage: parallel_build_test.py ZELKC REPO_DIR [CHECK ...]

Every check works on copies in a temporary folder. The projects' own layout is read from what
zelkc prints (the -c and -o words of the gcc commands), so the checks hold whatever the build
scripts name their objects. Checks:
  same_objects       -j 0, -j 4 and -j 1 build the same files, byte for byte, as the sequential
                     build, with the same commands (-j 1 in the same order)
  whole_outputs      commands that print several lines side by side: each output comes whole
  failing_compile    a compile error among many: reported as the sequential build reports it,
                     its object removed, the script's exit status; -k builds all the others
  dry_run            -n changes no file (times compared) and lists what a build then runs
  explain            -explain names the touched header for exactly the objects that reach it
  jobserver          a recursive make under zelkc -j 4 never runs more than 4 jobs at once
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from collections import Counter

from project_check import TestFailure, check, describe

RUN_TIMEOUT = 600
GENERATED_SOURCES = 60  # two leaf folders of gen_project.py
PROGRESS = re.compile(r"\[(\d+)/(\d+)\] (.*)")




class Suite:
    def __init__(self, zelkc, repo, tmp):
        self.zelkc = zelkc
        self.repo = repo
        self.tmp = tmp
        self.env = dict(os.environ, TZ="UTC", LC_ALL="C")
        self.env.pop("ZELK4", None)
        self.env.pop("MAKEFLAGS", None)
        self.copies = 0

    # --- Projects and runs.

    def fresh_copy(self, kind):
        """A new copy of the calc example or of the generated project; its folder."""
        self.copies += 1
        folder = os.path.join(self.tmp, f"{kind}{self.copies}")
        if kind == "calc":
            shutil.copytree(os.path.join(self.repo, "examples", "calc"), folder,
                            ignore=shutil.ignore_patterns("out"))
        else:
            subprocess.run([sys.executable, os.path.join(self.repo, "bench", "gen_project.py"),
                            "--sources", str(GENERATED_SOURCES), "--out", folder],
                           check=True, timeout=RUN_TIMEOUT)
        return folder

    def zelkc_run(self, folder, *options):
        # The calc example finds the script library through ZELK_CPP_DIR outside the
        # repository; the generated project's script ignores it.
        library = ["-d", f"ZELK_CPP_DIR={os.path.join(self.repo, 'lib', 'cpp')}/"]
        result = subprocess.run([self.zelkc, *library, "-f", "build.4zk", *options], cwd=folder,
                                env=self.env, capture_output=True, text=True,
                                timeout=RUN_TIMEOUT)
        print(f"  zelkc {' '.join(options)} in {os.path.basename(folder)}: "
              f"exit {result.returncode}", flush=True)
        return result

    def build_ok(self, folder, *options):
        result = self.zelkc_run(folder, *options)
        check(result.returncode == 0 and result.stderr == "",
              f"zelkc {' '.join(options)} failed\n{describe(result)}")
        return result

    @staticmethod
    def commands(result, numbered):
        """The command lines zelkc printed. Numbered: the lines with a [k/n] prefix, without
        it (the commands' own output is left out). Otherwise every line: the sequential build
        prints only the commands on standard output when they print nothing themselves."""
        if not numbered:
            return result.stdout.splitlines()
        return [m.group(3) for m in map(PROGRESS.fullmatch, result.stdout.splitlines()) if m]

    @staticmethod
    def check_progress(result):
        """[k/n] counts 1 to n with one n, the commands the plan runs."""
        numbers = [PROGRESS.fullmatch(l) for l in result.stdout.splitlines()]
        numbers = [(int(m.group(1)), int(m.group(2))) for m in numbers if m]
        check(numbers and [k for k, _ in numbers] == list(range(1, len(numbers) + 1))
              and {n for _, n in numbers} == {len(numbers)},
              f"the progress count is not [1/n] to [n/n]\n{describe(result)}")

    @staticmethod
    def tree(folder):
        """Every file under folder: relative name -> (bytes, mtime in ns)."""
        found = {}
        for dirpath, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(dirpath, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, folder)] = (f.read(), os.stat(path).st_mtime_ns)
        return found

    def outputs(self, folder):
        """The files the build wrote (everything the copy did not start with), with bytes."""
        return {name: data for name, (data, _) in self.tree(folder).items()
                if name.startswith("out" + os.sep)}

    @staticmethod
    def compiled(command):
        """(source, object) of a gcc -c command, or None."""
        source = re.search(r" -c (\S+)", command)
        target = re.search(r" -o (\S+)", command)
        return (source.group(1), target.group(1)) if source and target else None

    @staticmethod
    def set_all_times(folder, seconds):
        for dirpath, _, names in os.walk(folder):
            for name in names:
                os.utime(os.path.join(dirpath, name), (seconds, seconds))

    def program_works(self, folder, result):
        """Runs the program the calc build linked (the -o of its one command without -c)."""
        links = [c for c in self.commands(result, True) if " -c " not in c and " -o " in c]
        check(len(links) == 1, f"expected one link command\n{describe(result)}")
        program = os.path.join(folder, re.search(r" -o (\S+)", links[0]).group(1))
        run = subprocess.run([program, "1 + 2 * 3"], capture_output=True, text=True,
                             timeout=RUN_TIMEOUT)
        check(run.returncode == 0 and run.stdout == "7\n",
              f"{program} \"1 + 2 * 3\" should print 7\n{describe(run)}")

    # --- The checks.

    def same_objects(self):
        for kind in ("calc", "generated"):
            sequential_copy = self.fresh_copy(kind)
            sequential = self.build_ok(sequential_copy)
            expected_commands = self.commands(sequential, False)
            expected_files = self.outputs(sequential_copy)
            check(len(expected_commands) > 3 and len(expected_files) > 3,
                  f"the sequential build of {kind} built too little\n{describe(sequential)}")
            for jobs in ("0", "4", "1"):
                copy = self.fresh_copy(kind)
                result = self.build_ok(copy, "-j", jobs)
                self.check_progress(result)
                got = self.commands(result, True)
                if jobs == "1":
                    check(got == expected_commands,
                          f"{kind} -j 1 should run the sequential build's commands in its order:"
                          f"\n{expected_commands}\n{got}")
                else:
                    check(Counter(got) == Counter(expected_commands),
                          f"{kind} -j {jobs} ran other commands than the sequential build:\n"
                          f"{sorted(expected_commands)}\n{sorted(got)}")
                files = self.outputs(copy)
                check(files.keys() == expected_files.keys(),
                      f"{kind} -j {jobs} built other files: {sorted(files.keys())} instead of "
                      f"{sorted(expected_files.keys())}")
                differ = [n for n in files if files[n] != expected_files[n]]
                check(not differ, f"{kind} -j {jobs}: these files differ from the sequential "
                                  f"build's: {differ}")
                again = self.zelkc_run(copy, "-j", jobs)
                check(again.returncode == 0 and again.stdout == "" and again.stderr == "",
                      f"{kind} -j {jobs}: an up-to-date build must print nothing\n"
                      f"{describe(again)}")
                if kind == "calc":
                    self.program_works(copy, result)

    def whole_outputs(self):
        folder = os.path.join(self.tmp, "whole_outputs")
        os.makedirs(folder)
        nodes = 16
        lines = 6
        with open(os.path.join(folder, "build.4zk"), "w") as f:
            names = []
            for n in range(nodes):
                # Lines alternate between standard output and error, with pauses between, so
                # that commands running side by side would interleave if printed as they come.
                body = "; ".join(f"echo node{n} line{i}{' >&2' if i % 2 else ''}; sleep 0.02"
                                 for i in range(lines))
                f.write(f'make_define_node("n{n}", [], ["{body}; touch n{n}"]);\n')
                names.append(f'"n{n}"')
            f.write(f'make_define_node("all", [{", ".join(names)}], []);\n')
            f.write('if (make_build_node("all"))\n  zelkc_set_exit_code("1");\n')
        result = self.build_ok(folder, "-j", "8")
        self.check_progress(result)
        out = result.stdout.splitlines()
        started = set()
        at = 0
        while at < len(out):
            match = PROGRESS.fullmatch(out[at])
            if match:
                started.add(re.match(r"echo node(\d+)", match.group(3)).group(1))
                at += 1
                continue
            first = re.fullmatch(r"node(\d+) line0", out[at])
            check(first, f"line {at + 1} is neither a start line nor the first line of an "
                         f"output\n{describe(result)}")
            n = first.group(1)
            check(n in started, f"node{n}'s output came before its command line\n"
                                f"{describe(result)}")
            block = out[at:at + lines]
            check(block == [f"node{n} line{i}" for i in range(lines)],
                  f"node{n}'s output is not whole at line {at + 1}\n{describe(result)}")
            at += lines
        check(len(started) == nodes, f"not every command ran\n{describe(result)}")

    def failing_compile(self):
        for keep_going in (False, True):
            folder = self.fresh_copy("calc")
            first = self.build_ok(folder)
            compiles = [self.compiled(c) for c in self.commands(first, False)]
            compiles = [c for c in compiles if c]
            check(len(compiles) >= 4, f"calc should compile several sources\n{describe(first)}")
            # The third source breaks, so that some compiles come before it and some after.
            broken, broken_object = compiles[2]
            base = int(time.time()) - 10000
            self.set_all_times(folder, base)
            with open(os.path.join(folder, broken), "a") as f:
                f.write("\nint broken(void) { return }\n")
            for source, _ in compiles:  # every object out of date, the broken one too
                os.utime(os.path.join(folder, source), (base + 100, base + 100))
            options = ["-j", "4"] + (["-k"] if keep_going else [])
            result = self.zelkc_run(folder, *options)
            line = next((c for c in self.commands(result, True) if f" -c {broken} " in c), None)
            check(line, f"the broken source was not compiled\n{describe(result)}")
            # As the sequential build reports it; the compiler's message comes with the
            # command's output on standard output.
            expected = (re.escape(f'WARNING: "{line}": return code 1\n')
                        + r"make_build_node: \S+: build failed\n")
            check(result.returncode != 0 and re.fullmatch(expected, result.stderr),
                  f"the failed compile is not reported as the sequential build does\n"
                  f"{describe(result)}")
            check("error" in result.stdout, f"gcc's error is not shown\n{describe(result)}")
            check(not os.path.exists(os.path.join(folder, broken_object)),
                  f"the stale object {broken_object} of the source that failed was kept")
            rebuilt = [o for s, o in compiles if s != broken
                       and os.stat(os.path.join(folder, o)).st_mtime > base + 100]
            if keep_going:
                check(len(rebuilt) == len(compiles) - 1,
                      f"-k should rebuild every other object, rebuilt {rebuilt}\n"
                      f"{describe(result)}")
            started = self.commands(result, True)
            links = [c for c in started if " -c " not in c]
            check(not links, f"the link must not run after a failed compile\n{describe(result)}")

            # The sequential build's report of the same failure, to compare with.
            self.set_all_times(folder, base)
            os.utime(os.path.join(folder, broken), (base + 100, base + 100))
            sequential = self.zelkc_run(folder, *(["-k"] if keep_going else []))
            check(sequential.returncode == result.returncode
                  and sequential.stderr.endswith(result.stderr),
                  f"-j reports the failure differently from the sequential build\n"
                  f"-j: {describe(result)}\nsequential: {describe(sequential)}")

    def dry_run(self):
        folder = self.fresh_copy("calc")
        first = self.build_ok(folder)
        compiles = [c for c in map(self.compiled, self.commands(first, False)) if c]
        base = int(time.time()) - 10000
        self.set_all_times(folder, base)
        touched = compiles[0][0]
        os.utime(os.path.join(folder, touched), (base + 100, base + 100))
        before = self.tree(folder)
        listed = {}
        for options in (("-n",), ("-j", "4", "-n"), ("-j", "0", "-n", "-explain")):
            result = self.zelkc_run(folder, *options)
            check(result.returncode == 0, describe(result))
            check(self.tree(folder) == before, f"zelkc {' '.join(options)} changed files")
            listed[options] = self.commands(result, "-j" in options)
        check(listed[("-n",)] == listed[("-j", "4", "-n")] == listed[("-j", "0", "-n",
                                                                        "-explain")],
              f"-n listed different commands with and without -j: {listed}")
        real = self.build_ok(folder, "-j", "4")
        check(self.commands(real, True) == listed[("-n",)] and len(listed[("-n",)]) == 2,
              f"-n should list the compile of {touched} and the link, which the build then "
              f"runs: {listed[('-n',)]} against {self.commands(real, True)}")

    def explain(self):
        folder = self.fresh_copy("calc")
        first = self.build_ok(folder)
        compiles = [c for c in map(self.compiled, self.commands(first, False)) if c]
        # A header some sources reach and some do not, as gcc sees it.
        reached = {}
        for source, obj in compiles:
            deps = subprocess.run(["gcc", "-MM", "-Iinclude", source], cwd=folder,
                                  capture_output=True, text=True, timeout=RUN_TIMEOUT)
            check(deps.returncode == 0, describe(deps))
            for header in deps.stdout.replace("\\\n", " ").split()[2:]:
                reached.setdefault(os.path.normpath(header), set()).add(obj)
        header = min((h for h, objs in reached.items() if len(objs) < len(compiles)),
                     key=lambda h: (len(reached[h]) == 1, h), default=None)
        check(header, f"no header reached by only some sources: {reached}")
        base = int(time.time()) - 10000
        self.set_all_times(folder, base)
        os.utime(os.path.join(folder, header), (base + 100, base + 100))
        for options in (("-explain",), ("-j", "4", "-explain")):
            result = self.zelkc_run(folder, *options)
            check(result.returncode == 0, describe(result))
            explained = set()
            for line in result.stderr.splitlines():
                match = re.fullmatch(r"zelkc: explain: (\S+): older than (\S+)", line)
                if match:
                    check(match.group(2) == header, f"explained by another file: {line}")
                    explained.add(match.group(1))
                else:
                    check(re.fullmatch(r"zelkc: explain: \S+: dependence \S+ was rebuilt", line),
                          f"unexpected line on standard error: {line}")
            check(explained == reached[header],
                  f"zelkc {' '.join(options)} should explain {sorted(reached[header])} by "
                  f"{header}\n{describe(result)}")
            self.set_all_times(folder, base)
            os.utime(os.path.join(folder, header), (base + 100, base + 100))

    def jobserver(self):
        if shutil.which("make") is None:
            raise TestFailure("make is not installed (.ci/run installs it)")
        folder = os.path.join(self.tmp, "jobserver")
        os.makedirs(folder)
        log = os.path.join(folder, "jobs.log")
        job = (f"@echo '+ $(NAME)' >> {log}; sleep 0.3; echo '- $(NAME)' >> {log}")
        with open(os.path.join(folder, "leaf.mk"), "w") as f:
            f.write(f"JOBS := 1 2 3 4 5 6\nall: $(JOBS)\n$(JOBS):\n\t{job}\n")
        with open(os.path.join(folder, "top.mk"), "w") as f:
            f.write("all: a b\n"
                    "a:\n\t+@$(MAKE) -s -f leaf.mk NAME=$@\n"
                    "b:\n\t+@$(MAKE) -s -f leaf.mk NAME=$@\n")
        plain = f"echo '+ plain' >> {log}; sleep 1; echo '- plain' >> {log}; touch plain"
        with open(os.path.join(folder, "build.4zk"), "w") as f:
            f.write('make_define_node("recursive", [], '
                    '["make -s --no-print-directory -f top.mk"]);\n'
                    f'make_define_node("plain", [], ["{plain}"]);\n'
                    'make_define_node("other", [], ["make -s --no-print-directory -f leaf.mk '
                    'NAME=c"]);\n'
                    'make_define_node("all", ["recursive", "plain", "other"], []);\n'
                    'if (make_build_node("all"))\n  zelkc_set_exit_code("1");\n')
        result = self.build_ok(folder, "-j", "4")
        with open(log) as f:
            text = f.read()
        running = Counter()
        most = 0
        most_by_make = 0
        for line in text.splitlines():
            sign, name = line.split()
            running[name] += 1 if sign == "+" else -1
            most = max(most, sum(running.values()))
            most_by_make = max(most_by_make, running["a"] + running["b"] + running["c"])
        check(text.count("+ ") == 19, f"not every job ran\n{text}\n{describe(result)}")
        check(most <= 4, f"{most} jobs ran at once under zelkc -j 4\n{text}")
        # The makes did take slots from zelkc: without the jobserver each would run one job
        # at a time, two at most together (top.mk's and leaf.mk's of "other").
        check(most_by_make >= 3,
              f"the makes never ran jobs side by side through zelkc's slots\n{text}")

CHECKS = ["same_objects", "whole_outputs", "failing_compile", "dry_run", "explain", "jobserver"]


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    zelkc = os.path.abspath(sys.argv[1])
    repo = os.path.abspath(sys.argv[2])
    chosen = sys.argv[3:] or CHECKS
    unknown = [c for c in chosen if c not in CHECKS]
    if unknown:
        print(f"unknown checks: {unknown}; known: {CHECKS}", file=sys.stderr)
        return 2
    failed = 0
    for name in chosen:
        with tempfile.TemporaryDirectory(prefix=f"zelkc_parallel_{name}_") as tmp:
            print(f"{name}:", flush=True)
            try:
                getattr(Suite(zelkc, repo, os.path.realpath(tmp)), name)()
                print(f"PASS {name}", flush=True)
            except (TestFailure, subprocess.TimeoutExpired) as failure:
                print(f"FAIL {name}: {failure}", flush=True)
                failed += 1
    print(f"{len(chosen) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
