#!/usr/bin/env python3
"""Parallel build benchmark: zelkc -j against ninja -j on the same generated C projects.

usage: parallel_bench.py [--jobs J] [--runs R] [--gcc-sources N] [--fake-sources N]
                         [--only gcc|fakecc] [--zelkc PATH] [--work DIR] [--keep]

Two projects from gen_project.py: N sources compiled by real gcc (default 1,000), and N
sources "compiled" by fakecc (default 20,000), a stand-in that only writes its output, so that
the build tool's own cost of starting and waiting for commands is what is left. Rows, each
the median of R rounds with both tools in every round (the order alternating):
  full build at -j J (J = processors by default), from no outputs at all;
  (gcc project) rebuild after touching one header, at -j J;
  no-op build without -j, and at -j J.
Besides the wall time, each tool's own CPU time (user + system of its process alone, not of
the commands it ran), read from /proc while the ended process is not yet reaped. See README.md.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
TICKS = os.sysconf("SC_CLK_TCK")
PROGRESS = re.compile(r"\[(\d+)/(\d+)\] ")
NINJA_QUIET = "ninja: no work to do.\n"
# A header of one leaf folder's chain: 50 sources reach it (gen_project.py's layout).
TOUCHED_HEADER = "src/m00/p00/local_0.h"
TOUCHED_SOURCES = 50


def ensure_tool(program, package):
    if shutil.which(program):
        return
    print(f"{program} not found: installing Debian's {package}", flush=True)
    for command in (["apt-get", "install", "-y", package],
                    ["apt-get", "update"], ["apt-get", "install", "-y", package]):
        if subprocess.run(command).returncode == 0 and shutil.which(program):
            return
    sys.exit(f"cannot install {package} with apt-get")


def run_measured(command, cwd):
    """Runs command; (wall seconds, own CPU seconds, exit status, stdout, stderr).

    The process's own CPU time is read from /proc/PID/stat after it has ended but before it
    is reaped (waitid with WNOWAIT): wait4's figures would add every command it waited for.
    """
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=err)
        os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
        seconds = time.perf_counter() - start
        with open(f"/proc/{process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime
        status = process.wait()
        out.seek(0)
        err.seek(0)
        return (seconds, cpu, status, out.read().decode(errors="replace"),
                err.read().decode(errors="replace"))


def started_commands(stdout):
    return sum(1 for line in stdout.splitlines() if PROGRESS.match(line))


class Project:
    def __init__(self, kind, sources, work, zelkc, fakecc, jobs):
        self.kind = kind
        self.sources = sources
        self.folder = os.path.join(work, f"{kind}{sources}")
        self.jobs = str(jobs)
        cc = fakecc if kind == "fakecc" else "gcc"
        print(f"{kind}, N = {sources}: generating {self.folder}", flush=True)
        subprocess.run([sys.executable, os.path.join(HERE, "gen_project.py"), "--sources",
                        str(sources), "--out", self.folder, "--cc", cc], check=True)
        self.zelkc = [zelkc, "-f", "build.4zk", "-a", "cc", cc]
        self.ninja = ["ninja"]

    def clean(self, tool):
        shutil.rmtree(os.path.join(self.folder, "out", tool), ignore_errors=True)
        if tool == "ninja":
            for name in (".ninja_log", ".ninja_deps"):
                path = os.path.join(self.folder, name)
                if os.path.exists(path):
                    os.remove(path)

    def command(self, tool, parallel):
        base = self.zelkc if tool == "zelkc" else self.ninja
        if parallel:
            return base + ["-j", self.jobs]
        # ninja has no sequential mode of its own: -j 1 is its nearest.
        return base if tool == "zelkc" else base + ["-j", "1"]

    def run(self, tool, parallel, expect_commands):
        """One timed run; checks that it did what the row says."""
        result = run_measured(self.command(tool, parallel), self.folder)
        _, _, status, stdout, stderr = result
        if expect_commands == 0:
            quiet = "" if tool == "zelkc" else NINJA_QUIET
            good = status == 0 and stdout == quiet and stderr == ""
        else:
            good = status == 0 and started_commands(stdout) == expect_commands
        if not good:
            sys.exit(f"{self.kind} {tool}: expected {expect_commands} commands, got exit "
                     f"{status}, {started_commands(stdout)} commands\n{stdout[-2000:]}"
                     f"{stderr[-2000:]}")
        return result


def bench(project, runs):
    """Rows of (name, zelkc samples, ninja samples) for one project."""
    n = project.sources
    rows = {}

    def add(name, tool, result):
        rows.setdefault(name, {"zelkc": [], "ninja": []})[tool].append(result)

    tools = ("zelkc", "ninja")
    for tool in tools:  # one untimed build each, warming the page cache and the compilers
        project.clean(tool)
        project.run(tool, True, n + 1)
    full = f"{project.kind} N={n} full -j {project.jobs}"
    touch = f"{project.kind} N={n} touch one header -j {project.jobs}"
    noop = f"{project.kind} N={n} no-op (zelkc without -j, ninja -j 1)"
    noop_j = f"{project.kind} N={n} no-op -j {project.jobs}"
    for round_number in range(runs):
        order = tools if round_number % 2 == 0 else tools[::-1]
        for tool in order:
            project.clean(tool)
            add(full, tool, project.run(tool, True, n + 1))
        if project.kind == "gcc":
            os.utime(os.path.join(project.folder, TOUCHED_HEADER))
            for tool in order:
                add(touch, tool, project.run(tool, True, TOUCHED_SOURCES + 1))
        for tool in order:
            add(noop, tool, project.run(tool, False, 0))
            add(noop_j, tool, project.run(tool, True, 0))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="the -j of both tools (default: the processors this may run on)")
    parser.add_argument("--runs", type=int, default=5, help="timed rounds (default 5)")
    parser.add_argument("--gcc-sources", type=int, default=1000)
    parser.add_argument("--fake-sources", type=int, default=20000)
    parser.add_argument("--only", choices=("gcc", "fakecc"), help="one project only")
    parser.add_argument("--zelkc", default=os.path.join(REPO, "build", "src", "driver", "zelkc"),
                        help="the zelkc binary (default build/src/driver/zelkc)")
    parser.add_argument("--work", default=os.path.join(HERE, "work"),
                        help="where the projects are generated (default bench/work)")
    parser.add_argument("--keep", action="store_true", help="keep the generated projects")
    args = parser.parse_args()
    if args.runs < 1 or args.jobs < 1 or min(args.gcc_sources, args.fake_sources) < 1:
        parser.error("--runs, --jobs and the source counts must be at least 1")
    zelkc = os.path.abspath(args.zelkc)
    if not os.access(zelkc, os.X_OK):
        parser.error(f"no zelkc binary at {zelkc} (build it, or pass --zelkc)")
    ensure_tool("ninja", "ninja-build")
    version = subprocess.run(["ninja", "--version"], capture_output=True, text=True).stdout
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    fakecc = os.path.join(work, "fakecc")
    build = ["gcc", "-O2", "-o", fakecc, os.path.join(HERE, "fakecc.c")]
    # Linked statically when the C library allows, so that each start costs as little as can be.
    if subprocess.run(build + ["-static"], stderr=subprocess.DEVNULL).returncode != 0:
        subprocess.run(build, check=True)
    print(f"zelkc: {zelkc}\nninja: {version.strip()}\n-j {args.jobs}, {args.runs} rounds, "
          f"{os.cpu_count()} processors, load {os.getloadavg()[0]:.1f}", flush=True)

    kinds = [("gcc", args.gcc_sources), ("fakecc", args.fake_sources)]
    rows = {}
    for kind, sources in kinds:
        if args.only not in (None, kind):
            continue
        project = Project(kind, sources, work, zelkc, fakecc, args.jobs)
        rows.update(bench(project, args.runs))
        if not args.keep:
            shutil.rmtree(project.folder)
    print(f"load at the end {os.getloadavg()[0]:.1f}")

    print(f"\n{'row':<48} {'zelkc s':>8} {'ninja s':>8} {'ratio':>6} {'zelkc cpu':>9} "
          f"{'ninja cpu':>9}")
    for name, samples in rows.items():
        med = {t: statistics.median(s[0] for s in samples[t]) for t in samples}
        cpu = {t: statistics.median(s[1] for s in samples[t]) for t in samples}
        print(f"{name:<48} {med['zelkc']:>8.3f} {med['ninja']:>8.3f} "
              f"{med['zelkc'] / med['ninja']:>6.2f} {cpu['zelkc']:>9.2f} {cpu['ninja']:>9.2f}")
        spread = {t: (min(s[0] for s in samples[t]), max(s[0] for s in samples[t]))
                  for t in samples}
        print(f"{'':<48} {spread['zelkc'][0]:.3f}-{spread['zelkc'][1]:.3f} / "
              f"{spread['ninja'][0]:.3f}-{spread['ninja'][1]:.3f} (min-max)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
