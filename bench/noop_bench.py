#!/usr/bin/env python3
"""No-op build benchmark: zelkc against ninja on the same generated C project.

usage: noop_bench.py [--sources N [N ...]] [--profile basic|wide] [--cpus SET [SET ...]]
                     [--runs R] [--rebuild-runs R] [--zelkc PATH] [--work DIR] [--keep]

For each N the project is generated afresh (gen_project.py) and built once by each tool. Then
the no-op builds are timed in R rounds, each round running both tools on every size and every
processor set (taskset), the tools' order swapped from round to round: median, min and max of
the wall time of the whole process, and the median processor time (user + system); one more
run each gives the peak resident memory (GNU time). Then the touch-one-header rebuild: a header
that about a tenth of the sources reach is touched, and zelkc, GNU make and ninja -j1 rebuild
with a `touch` for every command, one command at a time, alternating.
zelkc's no-op run does the whole job again (file search, include analysis of every source and
header, node definitions, the up-to-date check); ninja's reads its deps log. See README.md.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def ensure_tool(program, package):
    if shutil.which(program):
        return
    print(f"{program} not found: installing Debian's {package}", flush=True)
    for command in (["apt-get", "install", "-y", package],
                    ["apt-get", "update"], ["apt-get", "install", "-y", package]):
        if subprocess.run(command).returncode == 0 and shutil.which(program):
            return
    sys.exit(f"cannot install {package} with apt-get")


def run_timed(command, cwd):
    """Runs command; returns (seconds, exit status, stdout, stderr, processor seconds).

    The processor time is the user + system time of the process and of every process it
    waited for (its commands), from wait4.
    """
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=cwd, stdout=out, stderr=err)
        _, wait_status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(wait_status)
        out.seek(0)
        err.seek(0)
        return (seconds, child.returncode, out.read().decode(errors="replace"),
                err.read().decode(errors="replace"), usage.ru_utime + usage.ru_stime)


def peak_memory_kib(command, cwd):
    """Peak resident memory of one run, measured by GNU time.

    Not from wait4 or RUSAGE_CHILDREN: a child started from this Python process counts
    Python's own pages in its high-water mark until it execs, which would hide a small peak.
    """
    with tempfile.NamedTemporaryFile(mode="r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return int(report.read().split()[-1])


def build_once(name, command, cwd):
    seconds, status, stdout, stderr, _ = run_timed(command, cwd)
    lines = stdout.count("\n")
    print(f"  first {name} build: {seconds:.1f} s, {lines} lines of output, exit {status}",
          flush=True)
    if status != 0:
        sys.exit(f"{name} first build failed:\n{stdout[-2000:]}{stderr[-2000:]}")


def check_noop(name, result, expected_stdout):
    _, status, stdout, stderr, _ = result
    if status != 0 or stdout != expected_stdout or stderr != "":
        sys.exit(f"{name} no-op build did work or failed (exit {status}):\n"
                 f"{stdout[-2000:]}{stderr[-2000:]}")


def summary(samples, peak_kib):
    times = [s[0] for s in samples]
    return {"median": statistics.median(times), "min": min(times), "max": max(times),
            "cpu": statistics.median(s[4] for s in samples),
            "peak_mib": peak_kib / 1024.0 if peak_kib is not None else None}


def on_cpus(cpus, command):
    """command limited to the processor set cpus ("all": no limit), by taskset."""
    return command if cpus == "all" else ["taskset", "-c", cpus] + command


ZELKC_ARGS = ["-f", "build.4zk", "-a", "mode", "touch"]
NINJA_QUIET = "ninja: no work to do.\n"


def zelkc_tools(zelkc, scan_cache, compare):
    """The zelkc variants timed: zelkc itself, with the scan cache (-scan-cache), and an older
    zelkc to compare with, each with an output folder of its own."""
    tools = [("zelkc", [zelkc] + ZELKC_ARGS)]
    if scan_cache:
        tools.append(("zelkc+cache", [zelkc] + ZELKC_ARGS +
                      ["-a", "out", "out/zelkc-cache/", "-scan-cache", "scan.cache"]))
    if compare:
        tools.append(("before", [compare] + ZELKC_ARGS + ["-a", "out", "out/zelkc-before/"]))
    return tools


def prepare(sources, variants, work, profile, rebuild, jobs):
    """Generates the project of N sources and builds it once with each tool (ninja and make
    with jobs parallel commands)."""
    project = os.path.join(work, f"{profile}-n{sources}")
    print(f"N = {sources}: generating {project}", flush=True)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_project.py"), "--profile", profile,
                    "--sources", str(sources), "--out", project], check=True)
    generated = time.time()
    for name, command in variants:
        build_once(name, command, project)
    build_once("ninja", ["ninja", "-j", str(jobs)], project)
    if rebuild:
        prepare_rebuild(project, jobs)
    # The scan cache keeps no file changed less than two seconds before the run: once the
    # sources are older than that, one run fills it.
    time.sleep(max(0.0, generated + 3 - time.time()))
    for name, command in variants:
        if "-scan-cache" in command:
            build_once(name + " (filling the cache)", command, project)
    return project


def bench_all(projects, runs, variants, cpu_sets):
    """Times the no-op builds of every size and processor set in the same rounds.

    A shared machine drifts by up to 1.5x from minute to minute; taking every size, every
    processor set and every tool in each round keeps the ratios and the growth from one size
    to the next comparable. The tools take turns at going first, so that none always runs
    on the cache lines and the processor clock another left behind.
    """
    tools = [(name, command, "") for name, command in variants] + [("ninja", ["ninja"],
                                                                     NINJA_QUIET)]
    names = [name for name, _, _ in tools]
    samples = {(n, cpus, name): [] for n in projects for cpus in cpu_sets for name in names}
    # One untimed round warms the page cache.
    for round_number in range(runs + 1):
        shift = round_number % len(tools)
        order = tools[shift:] + tools[:shift]
        for sources, project in projects.items():
            for cpus in cpu_sets:
                for name, command, quiet in order:
                    result = run_timed(on_cpus(cpus, command), project)
                    check_noop(name, result, quiet)
                    if round_number > 0:
                        samples[(sources, cpus, name)].append(result)
    results = {}
    for sources, project in projects.items():
        # Peak memory is measured once per size, on every processor.
        peaks = {name: peak_memory_kib(command, project) for name, command, _ in tools}
        print(f"N = {sources}:", flush=True)
        for cpus in cpu_sets:
            row = {name: summary(samples[(sources, cpus, name)],
                                 peaks[name] if cpus == cpu_sets[0] else None) for name in names}
            for name in names:
                s = row[name]
                memory = f", peak memory {s['peak_mib']:.1f} MiB" if s["peak_mib"] else ""
                print(f"  {name} no-op, cpus {cpus}: median {s['median']:.3f} s "
                      f"(min {s['min']:.3f}, max {s['max']:.3f}), processor {s['cpu']:.3f} s"
                      f"{memory}", flush=True)
            for name in names[:-1]:
                print(f"  ratio {name}/ninja (medians), cpus {cpus}: "
                      f"{row[name]['median'] / row['ninja']['median']:.2f}", flush=True)
            results[(sources, cpus)] = row
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sources", type=int, nargs="+", default=[5000, 20000],
                        help="project sizes N to measure (default 5000 20000)")
    parser.add_argument("--profile", choices=["basic", "wide"], default="basic",
                        help="the generated project's shape (gen_project.py; default basic)")
    parser.add_argument("--cpus", nargs="+", default=["all", "0,1", "0"],
                        help="processor sets to run on, for taskset -c, or all "
                             "(default: all 0,1 0)")
    parser.add_argument("--runs", type=int, default=10, help="timed no-op runs per tool")
    parser.add_argument("--rebuild-runs", type=int, default=3,
                        help="timed touch-one-header rebuilds per tool (default 3; 0: none)")
    parser.add_argument("--zelkc", default=os.path.join(REPO, "build", "src", "driver", "zelkc"),
                        help="the zelkc binary (default build/src/driver/zelkc)")
    parser.add_argument("--no-scan-cache", action="store_true",
                        help="do not also time zelkc with -scan-cache")
    parser.add_argument("--compare", metavar="ZELKC",
                        help="an older zelkc binary to time in the same rounds (as 'before')")
    parser.add_argument("--work", default=os.path.join(HERE, "work"),
                        help="where the projects are generated (default bench/work)")
    parser.add_argument("--keep", action="store_true", help="keep the generated projects")
    parser.add_argument("--build-jobs", type=int, default=os.cpu_count() or 4,
                        help="parallel commands of ninja's and make's first, untimed builds "
                             "(default: the processors; less leaves room on a shared machine)")
    args = parser.parse_args()
    if args.runs < 1 or min(args.sources) < 1 or args.rebuild_runs < 0 or args.build_jobs < 1:
        parser.error("--runs, --sources and --build-jobs must be at least 1, --rebuild-runs at "
                     "least 0")
    zelkc = os.path.abspath(args.zelkc)
    if not os.access(zelkc, os.X_OK):
        parser.error(f"no zelkc binary at {zelkc} (build it, or pass --zelkc)")
    compare = os.path.abspath(args.compare) if args.compare else None
    if compare and not os.access(compare, os.X_OK):
        parser.error(f"no zelkc binary at {compare}")
    ensure_tool("ninja", "ninja-build")
    ensure_tool("/usr/bin/time", "time")
    if args.rebuild_runs > 0:
        ensure_tool("make", "make")
    version = subprocess.run(["ninja", "--version"], capture_output=True, text=True).stdout
    print(f"zelkc: {zelkc}\nninja: {version.strip()}\nprofile: {args.profile}\n"
          f"runs: {args.runs}", flush=True)

    variants = zelkc_tools(zelkc, not args.no_scan_cache, compare)
    work = os.path.abspath(args.work)
    projects = {sources: prepare(sources, variants, work, args.profile, args.rebuild_runs > 0,
                                 args.build_jobs)
                for sources in sorted(set(args.sources))}
    results = bench_all(projects, args.runs, variants, args.cpus)
    rebuilds = bench_rebuild(projects, args.rebuild_runs, variants) if args.rebuild_runs else {}
    if not args.keep:
        for project in projects.values():
            shutil.rmtree(project)

    names = [name for name, _ in variants] + ["ninja"]
    print(f"\nsummary ({args.profile} profile; wall time medians in s, processor time "
          f"user + system in s, ratios to ninja's wall time)")
    header = f"{'N':>7} {'cpus':>5}"
    for name in names:
        header += f" {name:>12} {'cpu':>6}" + (f" {'ratio':>6}" if name != "ninja" else "")
    print(header)
    for (sources, cpus), row in results.items():
        line = f"{sources:>7} {cpus:>5}"
        for name in names:
            line += f" {row[name]['median']:>12.3f} {row[name]['cpu']:>6.3f}"
            if name != "ninja":
                line += f" {row[name]['median'] / row['ninja']['median']:>6.2f}"
        print(line)
    print("peak memory (MiB): " + ", ".join(
        f"N={sources} " + " ".join(f"{name} {row[name]['peak_mib']:.1f}" for name in names)
        for (sources, cpus), row in results.items() if row["ninja"]["peak_mib"]))
    sizes = sorted(projects)
    for cpus in args.cpus:
        for small, large in zip(sizes, sizes[1:]):
            for name in names:
                growth = (results[(large, cpus)][name]["median"] /
                          results[(small, cpus)][name]["median"])
                print(f"{name} cpus {cpus} N={large} / N={small}: {growth:.2f} "
                      f"(sizes differ by {large / small:.1f}x)")
    print_rebuild_summary(rebuilds)
    return 0


# --- The touch-one-header rebuild.
#
# gen_project.py names a header that about a tenth of the sources reach (bench_info.json) and
# writes a Makefile and touch.ninja with every dependence spelt out. Every command of the three
# tools is a `touch` of its target, a compiler stand-in that only writes its output, so the
# rebuild measures what each tool spends around a command: deciding what is out of date and
# starting it. Each runs one command at a time (zelkc without -j, make without -j, ninja -j1).

def rebuild_tools(variants):
    return list(variants) + [("make", ["make", "--no-print-directory"]),
                             ("ninja", ["ninja", "-f", "touch.ninja", "-j1"])]


def prepare_rebuild(project, jobs):
    """The first builds of make and ninja's touch.ninja (zelkc's is the no-op benchmark's)."""
    build_once("make", ["make", "-s", "-j", str(jobs)], project)
    build_once("ninja (touch.ninja)", ["ninja", "-f", "touch.ninja", "-j", str(jobs)], project)


def commands_run(name, stdout):
    """How many commands a rebuild's output shows: zelkc and make echo each command on a line
    of its own, ninja prints a status line per command."""
    if name == "ninja":
        return sum(1 for line in stdout.splitlines() if line.startswith("["))
    return sum(1 for line in stdout.splitlines() if line.startswith("touch "))


def bench_rebuild(projects, runs, variants):
    results = {}
    tools = rebuild_tools(variants)
    for sources, project in projects.items():
        with open(os.path.join(project, "bench_info.json")) as f:
            info = json.load(f)
        header = os.path.join(project, info["touch_header"])
        expected = info["touch_rebuilds"] + 1  # and the stamp standing in for the link
        samples = {name: [] for name, _ in tools}
        for round_number in range(runs):
            os.utime(header)
            shift = round_number % len(tools)
            for name, command in tools[shift:] + tools[:shift]:
                result = run_timed(command, project)
                done = commands_run(name, result[2])
                if result[1] != 0 or done != expected:
                    sys.exit(f"{name} rebuild ran {done} commands, not {expected} "
                             f"(exit {result[1]}):\n{result[2][-2000:]}{result[3][-2000:]}")
                samples[name].append(result)
        print(f"N = {sources}: touch {info['touch_header']}, {expected} commands", flush=True)
        for name, _ in tools:
            s = summary(samples[name], None)
            print(f"  {name} rebuild: median {s['median']:.3f} s (min {s['min']:.3f}, "
                  f"max {s['max']:.3f}), processor {s['cpu']:.3f} s", flush=True)
            results[(sources, name)] = s
        results[(sources, "commands")] = expected
    return results


def print_rebuild_summary(results):
    if not results:
        return
    names = [key[1] for key in results if key[0] == min(k[0] for k in results)
             and key[1] != "commands"]
    print("\ntouch-one-header rebuild (one command at a time; wall time medians in s, processor "
          "time in s including the commands', ratios to make's wall time)")
    header = f"{'N':>7} {'commands':>9}"
    for name in names:
        header += f" {name:>12} {'cpu':>7}" + (f" {'ratio':>6}" if name != "make" else "")
    print(header)
    for sources in sorted({key[0] for key in results}):
        line = f"{sources:>7} {results[(sources, 'commands')]:>9}"
        make = results[(sources, "make")]["median"]
        for name in names:
            s = results[(sources, name)]
            line += f" {s['median']:>12.3f} {s['cpu']:>7.3f}"
            if name != "make":
                line += f" {s['median'] / make:>6.2f}"
        print(line)


if __name__ == "__main__":
    sys.exit(main())
