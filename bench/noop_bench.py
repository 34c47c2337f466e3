#!/usr/bin/env python3
"""No-op build benchmark: zelkc against ninja on the same generated C project.

usage: noop_bench.py [--sources N [N ...]] [--runs R] [--zelkc PATH] [--work DIR]

For each N the project is generated afresh (gen_project.py) and built once by each tool. Then
the no-op builds are timed in R rounds, each round running both tools on every size: median,
min and max of the wall time of the whole process; one more run each gives the peak resident
memory (GNU time).
zelkc's no-op run does the whole job again (file search, include analysis of every source and
header, node definitions, the up-to-date check); ninja's reads its deps log. See README.md.
"""

import argparse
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
    """Runs command; returns (seconds, exit status, stdout, stderr)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        status = subprocess.run(command, cwd=cwd, stdout=out, stderr=err).returncode
        seconds = time.perf_counter() - start
        out.seek(0)
        err.seek(0)
        return (seconds, status, out.read().decode(errors="replace"),
                err.read().decode(errors="replace"))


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
    seconds, status, stdout, stderr = run_timed(command, cwd)
    lines = stdout.count("\n")
    print(f"  first {name} build: {seconds:.1f} s, {lines} lines of output, exit {status}",
          flush=True)
    if status != 0:
        sys.exit(f"{name} first build failed:\n{stdout[-2000:]}{stderr[-2000:]}")


def check_noop(name, result, expected_stdout):
    _, status, stdout, stderr = result
    if status != 0 or stdout != expected_stdout or stderr != "":
        sys.exit(f"{name} no-op build did work or failed (exit {status}):\n"
                 f"{stdout[-2000:]}{stderr[-2000:]}")


def summary(samples, peak_kib):
    times = [s[0] for s in samples]
    return {"median": statistics.median(times), "min": min(times), "max": max(times),
            "peak_mib": peak_kib / 1024.0}


ZELKC_ARGS = ["-f", "build.4zk", "-a", "mode", "touch"]
NINJA_QUIET = "ninja: no work to do.\n"


def prepare(sources, zelkc, work):
    """Generates the project of N sources and builds it once with each tool."""
    project = os.path.join(work, f"n{sources}")
    print(f"N = {sources}: generating {project}", flush=True)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_project.py"),
                    "--sources", str(sources), "--out", project], check=True)
    build_once("zelkc", [zelkc] + ZELKC_ARGS, project)
    build_once("ninja", ["ninja"], project)
    return project


def bench_all(projects, runs, zelkc):
    """Times the no-op builds of every size in the same rounds.

    A shared machine drifts by up to 1.5x from minute to minute; taking every size and both
    tools in each round keeps the ratios and the growth from one size to the next comparable.
    """
    tools = (("zelkc", [zelkc] + ZELKC_ARGS, ""), ("ninja", ["ninja"], NINJA_QUIET))
    samples = {(n, name): [] for n in projects for name, _, _ in tools}
    # One untimed round warms the page cache.
    for round_number in range(runs + 1):
        for sources, project in projects.items():
            for name, command, quiet in tools:
                result = run_timed(command, project)
                check_noop(name, result, quiet)
                if round_number > 0:
                    samples[(sources, name)].append(result)
    results = {}
    for sources, project in projects.items():
        z = summary(samples[(sources, "zelkc")], peak_memory_kib(tools[0][1], project))
        n = summary(samples[(sources, "ninja")], peak_memory_kib(tools[1][1], project))
        print(f"N = {sources}:", flush=True)
        for name, s in (("zelkc", z), ("ninja", n)):
            print(f"  {name} no-op: median {s['median']:.3f} s (min {s['min']:.3f}, "
                  f"max {s['max']:.3f}), peak memory {s['peak_mib']:.1f} MiB", flush=True)
        print(f"  ratio zelkc/ninja (medians): {z['median'] / n['median']:.2f}", flush=True)
        results[sources] = (z, n)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sources", type=int, nargs="+", default=[5000, 20000],
                        help="project sizes N to measure (default 5000 20000)")
    parser.add_argument("--runs", type=int, default=10, help="timed no-op runs per tool")
    parser.add_argument("--zelkc", default=os.path.join(REPO, "build", "src", "driver", "zelkc"),
                        help="the zelkc binary (default build/src/driver/zelkc)")
    parser.add_argument("--work", default=os.path.join(HERE, "work"),
                        help="where the projects are generated (default bench/work)")
    parser.add_argument("--keep", action="store_true", help="keep the generated projects")
    args = parser.parse_args()
    if args.runs < 1 or min(args.sources) < 1:
        parser.error("--runs and --sources must be at least 1")
    zelkc = os.path.abspath(args.zelkc)
    if not os.access(zelkc, os.X_OK):
        parser.error(f"no zelkc binary at {zelkc} (build it, or pass --zelkc)")
    ensure_tool("ninja", "ninja-build")
    ensure_tool("/usr/bin/time", "time")
    version = subprocess.run(["ninja", "--version"], capture_output=True, text=True).stdout
    print(f"zelkc: {zelkc}\nninja: {version.strip()}\nruns: {args.runs}", flush=True)

    work = os.path.abspath(args.work)
    projects = {sources: prepare(sources, zelkc, work) for sources in sorted(set(args.sources))}
    results = bench_all(projects, args.runs, zelkc)
    if not args.keep:
        for project in projects.values():
            shutil.rmtree(project)

    print("\nsummary")
    print(f"{'N':>7} {'zelkc s':>9} {'ninja s':>9} {'ratio':>6} {'zelkc MiB':>10} "
          f"{'ninja MiB':>10}")
    for sources, (z, n) in results.items():
        print(f"{sources:>7} {z['median']:>9.3f} {n['median']:>9.3f} "
              f"{z['median'] / n['median']:>6.2f} {z['peak_mib']:>10.1f} {n['peak_mib']:>10.1f}")
    sizes = sorted(results)
    for small, large in zip(sizes, sizes[1:]):
        for index, name in enumerate(("zelkc", "ninja")):
            growth = results[large][index]["median"] / results[small][index]["median"]
            print(f"{name} N={large} / N={small}: {growth:.2f} "
                  f"(sizes differ by {large / small:.1f}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
