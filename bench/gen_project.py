#!/usr/bin/env python3
"""Generates the synthetic C project that the no-op benchmark builds.

usage: gen_project.py --sources N --out DIR [--profile basic|wide]

Profile basic (every source reaches 50 headers through include chains):
  src/mAA/pBB/fI.c    N sources, 50 per leaf folder, 10 leaf folders per top folder
  src/mAA/pBB/fI.h    each source's own header, next to it
  src/mAA/pBB/local_K.h   a chain of 8 local headers per leaf folder (fI.h includes local_0.h)
  include/shared/gGG_K.h  16 chains of 10 shared headers, reached through the include path;
                          each source includes the heads of 4 chains; every chain ends in base.h

Profile wide (many shared headers, a graph rather than chains; see wide_profile below):
  include/shared/sNNNN.h  4,000 shared headers in one folder, each including 0 to 3
                          lower-numbered ones; the first 48 form three chains of 16
  src/mAA/dBBB/           1,000 leaf folders (fewer below 1,000 sources), the sources spread
                          evenly over them, each with config.h and local.h (2,000 local headers)
  src/mAA/dBBB/fI.c       includes local.h and a few shared headers: about 70 project
                          headers per source (median), a few hundred at most

Comments in every source hold include lines that must not count. The output folder also gets
build.4zk (copied from beside this script), build.ninja (depfiles, deps = gcc), and for the
touch-one-header rebuild: Makefile and touch.ninja (every header dependence written out,
commands `touch $@`, for GNU make and ninja), the empty folders of out/make/, and
bench_info.json (the header to touch, how many sources reach it, headers per source).
"""

import argparse
import json
import os
import random
import shutil
import statistics

SOURCES_PER_DIR = 50
LEAVES_PER_TOP = 10
LOCAL_CHAIN = 8
SHARED_GROUPS = 16
SHARED_CHAIN = 10
GROUPS_PER_SOURCE = 4  # 1 own + 8 local + 4 * 10 shared + base.h = 50 headers per source

HERE = os.path.dirname(os.path.abspath(__file__))


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def guarded(name, body):
    guard = "GEN_" + "".join(c.upper() if c.isalnum() else "_" for c in name)
    return f"#ifndef {guard}\n#define {guard}\n{body}#endif\n"


def source_dir(index):
    leaf = index // SOURCES_PER_DIR
    return f"src/m{leaf // LEAVES_PER_TOP:02d}/p{leaf % LEAVES_PER_TOP:02d}"


def source_groups(index):
    """Four distinct shared chains, varying from source to source."""
    return [(index + step) % SHARED_GROUPS for step in (0, 3, 7, 12)][:GROUPS_PER_SOURCE]


def generate(sources, out, graph):
    """The basic profile. graph receives every file's project includes (paths from out)."""
    shared = os.path.join(out, "include", "shared")
    os.makedirs(shared)
    write(os.path.join(shared, "base.h"),
          guarded("base.h", "#include <stddef.h>\ntypedef size_t gen_size_t;\n"))
    graph["include/shared/base.h"] = []
    for g in range(SHARED_GROUPS):
        for k in range(SHARED_CHAIN):
            name = f"g{g:02d}_{k}.h"
            nxt = f"g{g:02d}_{k + 1}.h" if k + 1 < SHARED_CHAIN else "base.h"
            body = (f'#include "{nxt}"\n'
                    f"/* #include \"g{g:02d}_missing.h\" is only a comment */\n"
                    f"int g{g:02d}_{k}_value(void);\n")
            write(os.path.join(shared, name), guarded(f"shared/{name}", body))
            graph[f"include/shared/{name}"] = [f"include/shared/{nxt}"]

    objects = []
    for index in range(sources):
        folder = source_dir(index)
        full = os.path.join(out, folder)
        if index % SOURCES_PER_DIR == 0:
            os.makedirs(full)
            for k in range(LOCAL_CHAIN):
                nxt = f'#include "local_{k + 1}.h"\n' if k + 1 < LOCAL_CHAIN else ""
                write(os.path.join(full, f"local_{k}.h"),
                      guarded(f"{folder}/local_{k}.h", f"{nxt}#define LOCAL_{k} {k}\n"))
                graph[f"{folder}/local_{k}.h"] = (
                    [f"{folder}/local_{k + 1}.h"] if k + 1 < LOCAL_CHAIN else [])
        write(os.path.join(full, f"f{index}.h"),
              guarded(f"{folder}/f{index}.h", f'#include "local_0.h"\nint f{index}(int x);\n'))
        graph[f"{folder}/f{index}.h"] = [f"{folder}/local_0.h"]
        includes = "".join(f"#include <shared/g{g:02d}_0.h>\n" for g in source_groups(index))
        write(os.path.join(full, f"f{index}.c"),
              f"/* f{index}.c: generated for the no-op benchmark. */\n"
              f'#include "f{index}.h"\n'
              f"{includes}"
              f'// #include "not_there_{index}.h"\n'
              f"/* #include <shared/never.h>\n"
              f'   #include "also_not_there.h" */\n'
              f"#include <stdio.h>\n\n"
              f"int f{index}(int x) {{ return x + LOCAL_7 + {index}; }}\n")
        graph[f"{folder}/f{index}.c"] = ([f"{folder}/f{index}.h"] +
                                         [f"include/shared/g{g:02d}_0.h"
                                          for g in source_groups(index)])
        objects.append(f"{folder}/f{index}")
    return objects


# --- The wide profile.
#
# A project of the shape an outside benchmark used: one big folder of shared headers that
# include one another, reached from every source through a handful of direct includes, and
# three deep chains (a configuration, a platform layer, a utility library, say) that almost
# every source reaches through its folder's config.h. The numbers are those of that project at
# 20,000 sources; the header set does not grow with N (below 1,000 sources the folders do not
# all fill, so there are fewer of them). The graph is drawn from a fixed seed, so every run
# generates the same project.
WIDE_SHARED = 4000
WIDE_FOLDERS = 1000
WIDE_LEAVES_PER_TOP = 40
WIDE_CHAINS = 3
WIDE_CHAIN_LENGTH = 16  # the first 48 shared headers: s0000 <- s0003 <- s0006 ... per chain
WIDE_MODULE = 40  # the other shared headers include lower-numbered ones of their group of 40
WIDE_CHAIN_FOLDERS = 0.97  # the share of folders whose config.h includes the chain heads
WIDE_SEED = 17


def wide_shared(index):
    return f"include/shared/s{index:04d}.h"


def wide_folder(leaf):
    return f"src/m{leaf // WIDE_LEAVES_PER_TOP:02d}/d{leaf:03d}"


def generate_wide(sources, out, graph):
    rng = random.Random(WIDE_SEED)
    shared = os.path.join(out, "include", "shared")
    os.makedirs(shared)
    chained = WIDE_CHAINS * WIDE_CHAIN_LENGTH
    for i in range(WIDE_SHARED):
        if i < chained:
            picks = [i - WIDE_CHAINS] if i >= WIDE_CHAINS else []
        else:
            group = chained + (i - chained) // WIDE_MODULE * WIDE_MODULE
            picks = sorted({rng.randrange(group, i) for _ in range(rng.randrange(4))
                            if i > group})
        graph[wide_shared(i)] = [wide_shared(p) for p in picks]
        body = "".join(f'#include "s{p:04d}.h"\n' for p in picks)
        if i % 7 == 0:
            body += f'/* #include "s{i:04d}_old.h" is only a comment */\n'
        body += f"int s{i:04d}_value(void);\n"
        write(os.path.join(out, wide_shared(i)), guarded(f"shared/s{i:04d}.h", body))
    heads = list(range(chained - WIDE_CHAINS, chained))

    # Sources pick their shared headers group by group, a few groups far more often than the
    # rest (as a project's core headers are), so that some headers are reached by a tenth of
    # the sources or more; a few sources include dozens.
    groups = (WIDE_SHARED - chained + WIDE_MODULE - 1) // WIDE_MODULE
    weights = [1.0 / (rank + 1) for rank in range(groups)]
    order = list(range(groups))
    rng.shuffle(order)

    def pick_shared():
        group = order[rng.choices(range(groups), weights)[0]]
        first = chained + group * WIDE_MODULE
        return rng.randrange(first, min(first + WIDE_MODULE, WIDE_SHARED))

    folders = min(WIDE_FOLDERS, sources)
    objects = []
    for index in range(sources):
        leaf = index * folders // sources
        folder = wide_folder(leaf)
        full = os.path.join(out, folder)
        if not os.path.isdir(full):
            os.makedirs(full)
            config = heads if rng.random() < WIDE_CHAIN_FOLDERS else []
            graph[f"{folder}/config.h"] = [wide_shared(h) for h in config]
            write(os.path.join(full, "config.h"),
                  guarded(f"{folder}/config.h",
                          "".join(f"#include <shared/s{h:04d}.h>\n" for h in config) +
                          f"#define LEAF {leaf}\n"))
            extra = sorted({pick_shared() for _ in range(rng.randrange(3))})
            graph[f"{folder}/local.h"] = [f"{folder}/config.h"] + [wide_shared(e) for e in extra]
            write(os.path.join(full, "local.h"),
                  guarded(f"{folder}/local.h",
                          '#include "config.h"\n' +
                          "".join(f"#include <shared/s{e:04d}.h>\n" for e in extra) +
                          "#define LOCAL_VALUE LEAF\n"))
        count = rng.randrange(10, 40) if rng.random() < 0.02 else rng.randrange(2, 7)
        direct = sorted({pick_shared() for _ in range(count)})
        graph[f"{folder}/f{index}.c"] = [f"{folder}/local.h"] + [wide_shared(d) for d in direct]
        includes = "".join(f"#include <shared/s{d:04d}.h>\n" for d in direct)
        write(os.path.join(full, f"f{index}.c"),
              f"/* f{index}.c: generated for the no-op benchmark (wide profile). */\n"
              f'#include "local.h"\n'
              f"{includes}"
              f'// #include "not_there_{index}.h"\n'
              f"/* #include <shared/never.h>\n"
              f'   #include "also_not_there.h" */\n'
              f"#include <stdio.h>\n\n"
              f"int f{index}(int x) {{ return x + LOCAL_VALUE + {index}; }}\n")
        objects.append(f"{folder}/f{index}")
    return objects


PROFILES = {"basic": generate, "wide": generate_wide}


# --- What every profile gets.

def closures(graph, objects):
    """Each source's headers (all it reaches, itself excluded), by object name. The include
    graphs are a few dozen files deep at most, so plain recursion will do."""
    memo = {}

    def reach(name):
        if name not in memo:
            found = set()
            for dep in graph.get(name, []):
                found.add(dep)
                found |= reach(dep)
            memo[name] = frozenset(found)
        return memo[name]

    return {o: sorted(reach(o + ".c")) for o in objects}


def write_ninja(out, objects, cc="gcc"):
    lines = [
        "# Generated: the same project for ninja, objects under out/ninja/.",
        "ninja_required_version = 1.5",
        "cflags = -std=c99 -O0 -Iinclude",
        f"cc = {cc}",
        "rule cc",
        "  command = $cc -MMD -MF $out.d $cflags -c $in -o $out",
        "  depfile = $out.d",
        "  deps = gcc",
        "rule stamp",
        "  command = touch $out",
    ]
    lines += [f"build out/ninja/{o}.o: cc {o}.c" for o in objects]
    lines.append("build out/ninja/all.stamp: stamp " +
                 " ".join(f"out/ninja/{o}.o" for o in objects))
    lines.append("default out/ninja/all.stamp")
    write(os.path.join(out, "build.ninja"), "\n".join(lines) + "\n")


def write_touch_builds(out, objects, headers):
    """The rebuild's peers: every dependence written out, each command a touch of its target.

    GNU make starts such a simple command without a shell. Its objects go to out/make/ (the
    folders made here, as make does not create them); ninja's, under touch.ninja, to
    out/ninja-touch/ with a log of their own.
    """
    with open(os.path.join(out, "Makefile"), "w") as f:
        f.write("# Generated: the touch-one-header rebuild for GNU make, objects under "
                "out/make/.\n.SUFFIXES:\n")
        f.write("out/make/all.stamp: " + " ".join(f"out/make/{o}.o" for o in objects) +
                "\n\ttouch $@\n")
        for o in objects:
            f.write(f"out/make/{o}.o: {o}.c {' '.join(headers[o])}\n\ttouch $@\n")
    with open(os.path.join(out, "touch.ninja"), "w") as f:
        f.write("# Generated: the touch-one-header rebuild for ninja, objects under "
                "out/ninja-touch/.\nninja_required_version = 1.5\n"
                "builddir = out/ninja-touch\nrule touch\n  command = touch $out\n")
        for o in objects:
            f.write(f"build out/ninja-touch/{o}.o: touch {o}.c | {' '.join(headers[o])}\n")
        f.write("build out/ninja-touch/all.stamp: touch " +
                " ".join(f"out/ninja-touch/{o}.o" for o in objects) +
                "\ndefault out/ninja-touch/all.stamp\n")
    for folder in sorted({os.path.dirname(o) for o in objects}):
        os.makedirs(os.path.join(out, "out", "make", folder), exist_ok=True)


def write_info(out, profile, objects, headers):
    """bench_info.json: the header whose touch rebuilds closest to a tenth of the sources."""
    reached = {}
    for o in objects:
        for h in headers[o]:
            reached[h] = reached.get(h, 0) + 1
    target = len(objects) / 10
    touch = min(sorted(reached), key=lambda h: (abs(reached[h] - target), h))
    counts = [len(headers[o]) for o in objects]
    info = {"profile": profile, "sources": len(objects), "headers": len(reached),
            "headers_per_source_median": statistics.median(counts),
            "headers_per_source_max": max(counts),
            "touch_header": touch, "touch_rebuilds": reached[touch]}
    write(os.path.join(out, "bench_info.json"), json.dumps(info, indent=1) + "\n")
    return info


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sources", type=int, default=5000, help="number of sources (N)")
    parser.add_argument("--out", required=True, help="folder to create (replaced if present)")
    parser.add_argument("--cc", default="gcc", help="compiler command of build.ninja "
                        "(build.4zk takes it as -a cc)")
    parser.add_argument("--profile", choices=sorted(PROFILES), default="basic",
                        help="the project's shape (default basic)")
    args = parser.parse_args()
    if args.sources < 1:
        parser.error("--sources must be at least 1")
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    graph = {}
    objects = PROFILES[args.profile](args.sources, args.out, graph)
    shutil.copy(os.path.join(HERE, "build.4zk"), os.path.join(args.out, "build.4zk"))
    write_ninja(args.out, objects, args.cc)
    headers = closures(graph, objects)
    write_touch_builds(args.out, objects, headers)
    info = write_info(args.out, args.profile, objects, headers)
    print(f"  {args.profile}: {info['sources']} sources, {info['headers']} headers reached, "
          f"{info['headers_per_source_median']:g} per source (median, max "
          f"{info['headers_per_source_max']}); touch {info['touch_header']} rebuilds "
          f"{info['touch_rebuilds']}", flush=True)


if __name__ == "__main__":
    main()
