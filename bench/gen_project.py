#!/usr/bin/env python3
"""Generates the synthetic C project that the no-op benchmark builds.

usage: gen_project.py --sources N --out DIR

Layout (every source reaches 50 headers through include chains):
  src/mAA/pBB/fI.c    N sources, 50 per leaf folder, 10 leaf folders per top folder
  src/mAA/pBB/fI.h    each source's own header, next to it
  src/mAA/pBB/local_K.h   a chain of 8 local headers per leaf folder (fI.h includes local_0.h)
  include/shared/gGG_K.h  16 chains of 10 shared headers, reached through the include path;
                          each source includes the heads of 4 chains; every chain ends in base.h
Comments in every source hold include lines that must not count. The output folder also gets
build.4zk (copied from beside this script) and build.ninja (depfiles, deps = gcc); --cc names
the compiler of build.ninja (default gcc; build.4zk takes it as -a cc).
"""

import argparse
import os
import shutil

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


def generate(sources, out, cc="gcc"):
    shared = os.path.join(out, "include", "shared")
    os.makedirs(shared)
    write(os.path.join(shared, "base.h"),
          guarded("base.h", "#include <stddef.h>\ntypedef size_t gen_size_t;\n"))
    for g in range(SHARED_GROUPS):
        for k in range(SHARED_CHAIN):
            name = f"g{g:02d}_{k}.h"
            nxt = f"g{g:02d}_{k + 1}.h" if k + 1 < SHARED_CHAIN else "base.h"
            body = (f'#include "{nxt}"\n'
                    f"/* #include \"g{g:02d}_missing.h\" is only a comment */\n"
                    f"int g{g:02d}_{k}_value(void);\n")
            write(os.path.join(shared, name), guarded(f"shared/{name}", body))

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
        write(os.path.join(full, f"f{index}.h"),
              guarded(f"{folder}/f{index}.h", f'#include "local_0.h"\nint f{index}(int x);\n'))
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
        objects.append(f"{folder}/f{index}")

    shutil.copy(os.path.join(HERE, "build.4zk"), os.path.join(out, "build.4zk"))
    lines = [
        "# Generated: the same project for ninja, objects under out/ninja/.",
        "ninja_required_version = 1.5",
        f"cc = {cc}",
        "cflags = -std=c99 -O0 -Iinclude",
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sources", type=int, default=5000, help="number of sources (N)")
    parser.add_argument("--out", required=True, help="folder to create (replaced if present)")
    parser.add_argument("--cc", default="gcc", help="compiler command of build.ninja")
    args = parser.parse_args()
    if args.sources < 1:
        parser.error("--sources must be at least 1")
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    generate(args.sources, args.out, args.cc)


if __name__ == "__main__":
    main()
