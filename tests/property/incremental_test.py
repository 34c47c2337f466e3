#!/usr/bin/env python3
"""Incremental-build property test: after random edits, zelkc rebuilds exactly what changed.

usage: incremental_test.py --zelkc PATH [--rounds N] [--seed S] [--jobs J]
                           [--rounds-per-project K] [--project P] [--mended-scanner]
                           [--growing-names] [--keep] [-v]

Each project is a random C tree (sources under src/, headers in nested folders, include paths,
quoted and angle includes, include cycles, same-named headers in several folders, includes in
comments and in #if 0, large files read block by block) with a generated build script that
compiles it with a fake compiler (fake_cc.py) and links the objects. After the first build,
every round applies random edits and builds again. Each build must
- run exactly the compile commands that the model derives from the tree's description (an
  object is rebuilt when it is missing or when its source or a file in the source's include
  closure changed), and the link when any object was rebuilt;
- leave every object newer than its inputs and equal to what compiling the current tree gives;
- be followed by a build that runs nothing.
The include closure comes from project_model.py, which follows the scanner's documented rules;
zelkc is never asked for it.

Times: zelkc compares modification times to the nanosecond, and a file written now gets the
kernel's coarse clock. So nothing waits for the clock: every file the test writes gets an exact
time from a clock of its own, long past; after each round the objects are set one step later
than every input, and the next round's edits one step later again.

Known faults are kept out unless asked for, so that the test guards everything else meanwhile:
--mended-scanner lets the generator write the four constructs that the scanner is yet to read
as a compiler does (a "/*" inside a string literal, "#include \\" continued on the next line, a
block comment across a line end inside the directive, "//" inside a quoted name), and the model
then follows the mended rules; --growing-names writes include cycles through names with "." or
".." parts, whose names the analyser lengthens round the cycle until the system refuses them.

--jobs J passes "-j J" to zelkc; when zelkc -h lists no -j option the test is skipped (exit
status 77).
"""

import argparse
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fake_cc  # noqa: E402
from generator import Generator  # noqa: E402

SKIP = 77
RUN_TIMEOUT = 300
START_TIME = 1_500_000_000  # the test's own clock starts here, whole seconds
PROGRAM = "out/prog"


class TestFailure(Exception):
    pass


def object_of(source):
    return "out/" + source[:-2] + ".o"


def script_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def set_time(path, seconds):
    ns = seconds * 1_000_000_000
    os.utime(path, ns=(ns, ns))


class ProjectRun:
    """One random project: its first build and its rounds of edits."""

    def __init__(self, options, index, rng):
        self.options = options
        self.index = index
        self.rng = rng
        self.gen = Generator(rng, options.mended_scanner, options.growing_names)
        self.project = self.gen.new_project()
        self.root = tempfile.mkdtemp(prefix="zelkc_incremental_")
        self.on_disk = set()
        self.built = set()          # sources whose object exists
        self.object_time = START_TIME
        self.env = dict(os.environ, TZ="UTC", LC_ALL="C")
        self.env.pop("ZELK4", None)
        self.flags = "".join(" -I" + (p or ".") for p in self.project.include_paths)
        # The judge of the objects' contents; it remembers what each text includes.
        self.compiler = fake_cc.Compiler([p or "." for p in self.project.include_paths], self.root)
        self.commands_run = 0
        self.edit_counts = {}

    # ---- the tree on disk

    def path(self, name):
        return os.path.join(self.root, name)

    def write(self, name, data, seconds):
        full = self.path(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        set_time(full, seconds)

    def write_tools(self):
        with open(fake_cc.__file__) as f:
            body = f.read()
        body = "#!" + sys.executable + " -S\n" + body.split("\n", 1)[1]
        self.write("cc", body.encode(), START_TIME)
        os.chmod(self.path("cc"), 0o755)
        self.write("build.4zk", self.script().encode(), START_TIME)
        for folder in sorted(self.project.dirs):
            os.makedirs(self.path(folder), exist_ok=True)

    def script(self):
        lines = [
            "// Compiles every source under src/ with the fake compiler and links the objects;",
            "// the analyser names each object's headers.",
            "string[] sources;",
            'sources = sys_find_files_subdir("src", ["*.c"], [], []);',
        ]
        # The include paths in order, some by the list overload; an array literal drops empty
        # strings, so the empty path (the current folder) always goes alone.
        group = []

        def flush():
            if group:
                lines.append("cpp_add_include_path([" + ", ".join(map(script_string, group))
                             + "]);")
                group.clear()

        for p in self.project.include_paths:
            alone = p == "" or self.rng.random() < 0.5
            if alone or self.rng.random() < 0.3:
                flush()
            if alone:
                lines.append(f"cpp_add_include_path({script_string(p)});")
            else:
                group.append(p)
        flush()
        lines += [
            "cpp_add_file(sources);",
            "if (cpp_run_analyzer())",
            "{",
            '  io_print_err("build.4zk: include analysis failed\\n");',
            '  zelkc_set_exit_code("1");',
            "  halt;",
            "}",
            "string[] objects;",
            "foreach (source in sources)",
            "{",
            "  string object;",
            '  object = "out/" + str_exclude_file_ext(source) + ".o";',
            "  objects += object;",
            "  make_define_node(object, [source] + cpp_query_dependences_for(source),",
            '                   ["./cc -c " + source + " -o " + object'
            f' + {script_string(self.flags)}]);',
            "}",
            f'make_define_node("{PROGRAM}", objects,',
            f'                 ["./cc -o {PROGRAM} " + str_array_to_str(objects)]);',
            f'if (make_build_node("{PROGRAM}"))',
            '  zelkc_set_exit_code("1");',
            "",
        ]
        return "\n".join(lines)

    def compile_command(self, source):
        return f"./cc -c {source} -o {object_of(source)}{self.flags}"

    def sync(self, times):
        """Writes the files named in times (path -> seconds) and removes deleted ones."""
        for name in sorted(self.on_disk - set(self.project.files)):
            os.remove(self.path(name))
            self.on_disk.discard(name)
        for name, seconds in sorted(times.items()):
            if name in self.project.files:
                self.write(name, self.project.files[name].render(), seconds)
                self.on_disk.add(name)

    # ---- running zelkc

    def zelkc(self):
        argv = [self.options.zelkc]
        if self.options.jobs:
            argv += ["-j", str(self.options.jobs)]
        argv += ["-f", "build.4zk"]
        try:
            return subprocess.run(argv, cwd=self.root, env=self.env, capture_output=True,
                                  text=True, timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"zelkc did not finish within {RUN_TIMEOUT} seconds")

    @staticmethod
    def describe(result):
        return (f"exit status {result.returncode}\n--- stdout\n{result.stdout}"
                f"--- stderr\n{result.stderr}---")

    @staticmethod
    def normal_command(line):
        """A command line with the link's objects sorted (their order is the file search's),
        without the progress prefix "[k/n] " that -j writes before each command."""
        line = re.sub(r"^\[\d+/\d+\] ", "", line)
        prefix = f"./cc -o {PROGRAM} "
        if line.startswith(prefix):
            return prefix + " ".join(sorted(line[len(prefix):].split()))
        return line

    # ---- the model's verdicts

    def expected_commands(self, changed):
        compiles = {}
        for source in self.project.sources():
            if source not in self.built:
                compiles[source] = "its object is missing"
                continue
            if source in changed:
                compiles[source] = "it changed"
                continue
            parents = self.project.closure(source)
            hit = sorted(set(parents) & changed)
            if hit:
                compiles[source] = "it reaches a changed file: " + self.chain(parents, hit[0])
        commands = [self.compile_command(s) for s in sorted(compiles)]
        if compiles or not os.path.exists(self.path(PROGRAM)):
            objects = " ".join(sorted(object_of(s) for s in self.project.sources()))
            commands.append(f"./cc -o {PROGRAM} {objects}")
        return commands, compiles

    def chain(self, parents, target):
        """source -> ... -> target, each step with the include item that makes it."""
        steps = [target]
        while steps[-1] in parents and parents[steps[-1]] not in steps:
            steps.append(parents[steps[-1]])
        steps.reverse()
        parts = [steps[0]]
        for including, included in zip(steps, steps[1:]):
            parts.append(f"-> {included} (by {self.item_reaching(including, included)})")
        return " ".join(parts)

    def item_reaching(self, including, included):
        for item in self.project.files[including].items:
            for form, name in item.seen:
                if self.project.resolve(including, form, name) == included:
                    return f"[{item.label}] {item.text!r}"
        return "?"

    def explain(self, source, compiles):
        if source in compiles:
            return f"{source}: rebuild, because {compiles[source]}"
        parents = self.project.closure(source)
        return (f"{source}: no rebuild: its object exists and neither it nor its include "
                f"closure changed; closure: {sorted(parents)}")

    # ---- one build and its checks

    def build_and_check(self, changed, what):
        expected, compiles = self.expected_commands(changed)
        result = self.zelkc()
        if result.returncode != 0 or result.stderr:
            raise TestFailure(f"{what}: the build failed\n{self.describe(result)}")
        ran = sorted(self.normal_command(line) for line in result.stdout.splitlines())
        if ran != sorted(expected):
            missing = sorted(set(expected) - set(ran))
            extra = sorted(set(ran) - set(expected))
            doubled = sorted({c for c in ran if ran.count(c) > 1})
            lines = [f"{what}: zelkc ran other commands than the model expects"]
            for title, commands in (("not run", missing), ("run but not expected", extra),
                                    ("run more than once", doubled)):
                for command in commands:
                    lines.append(f"  {title}: {command}")
                    source = self.source_of(command)
                    if source:
                        lines.append("    " + self.explain(source, compiles))
            raise TestFailure("\n".join(lines) + "\n" + self.describe(result))
        self.commands_run += len(ran)
        self.built = set(self.project.sources())
        self.check_objects(what)
        again = self.zelkc()
        if again.returncode != 0 or again.stdout or again.stderr:
            raise TestFailure(f"{what}: the build after it must run nothing\n"
                              f"{self.describe(again)}")

    def source_of(self, command):
        match = re.match(r"\./cc -c (\S+) ", command)
        return match.group(1) if match else None

    def check_objects(self, what):
        compiler = self.compiler
        sources = self.project.sources()
        for source in sources:
            obj = object_of(source)
            try:
                with open(self.path(obj)) as f:
                    actual = f.read()
            except OSError as error:
                raise TestFailure(f"{what}: {obj}: {error.strerror}")
            try:
                wanted = compiler.object_text(source)
            except fake_cc.CompileError as error:
                raise TestFailure(f"{what}: the tree does not compile (a generator fault): {error}")
            if actual != wanted:
                raise TestFailure(f"{what}: {obj} is stale: it was made from other contents\n"
                                  f"--- {obj}\n{actual}--- compiling now gives\n{wanted}---")
            reads = {path for path, _ in compiler.files_read(source)}
            closure = set(self.project.closure(source)) | {source}
            if not reads <= closure:
                raise TestFailure(f"{what}: the compiler reads {sorted(reads - closure)} for "
                                  f"{source}, which the model's include closure lacks (a fault "
                                  f"of the templates' declarations)")
            object_ns = os.stat(self.path(obj)).st_mtime_ns
            for name in sorted(closure):
                # Equal is up to date too: the "touch equal" edit sets inputs to exactly that.
                if os.stat(self.path(name)).st_mtime_ns > object_ns:
                    raise TestFailure(f"{what}: {obj} is older than its input {name}")
        with open(self.path(PROGRAM)) as f:
            program = f.read()
        objects = sorted(object_of(s) for s in sources)
        if program != fake_cc.program_text(objects, self.root):
            raise TestFailure(f"{what}: {PROGRAM} was not linked from the current objects")
        program_ns = os.stat(self.path(PROGRAM)).st_mtime_ns
        for obj in objects:
            if os.stat(self.path(obj)).st_mtime_ns > program_ns:
                raise TestFailure(f"{what}: {PROGRAM} is older than {obj}")

    def age_outputs(self):
        """Puts the objects one step after every input, the program one after them."""
        self.object_time += 3
        for source in self.project.sources():
            set_time(self.path(object_of(source)), self.object_time)
        set_time(self.path(PROGRAM), self.object_time + 1)

    # ---- the run

    def run(self, rounds, log):
        self.write_tools()
        self.sync({name: START_TIME for name in self.project.files})
        self.round = 0
        self.edits = ["(the first build)"]
        self.build_and_check(set(), "first build")
        self.age_outputs()
        for self.round in range(1, rounds + 1):
            edit_time = self.object_time + 2
            times = {}
            deleted = []
            self.edits = []
            for _ in range(self.rng.randint(1, 3)):
                description, changed, equal, objects = self.gen.edit()
                self.edits.append(description)
                kind = description.split(":", 1)[0]
                self.edit_counts[kind] = self.edit_counts.get(kind, 0) + 1
                for name in changed:
                    times[name] = edit_time
                for name in equal:
                    # Not after a change in the same round: the object would be stale with
                    # nothing newer than it.
                    if times.get(name) != edit_time:
                        times[name] = self.object_time
                deleted += objects
            self.sync(times)
            for source in deleted:
                if source in self.built:
                    os.remove(self.path(object_of(source)))
                    self.built.discard(source)
            changed = {name for name, t in times.items()
                       if t == edit_time and name in self.project.files}
            self.build_and_check(changed, f"round {self.round}")
            self.age_outputs()
            if log:
                print(f"project {self.index} round {self.round}: " + "; ".join(self.edits))


def zelkc_has_jobs_option(zelkc):
    result = subprocess.run([zelkc, "-h"], capture_output=True, text=True, timeout=RUN_TIMEOUT)
    return re.search(r"^\s*-j\b", result.stdout + result.stderr, re.M) is not None


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--zelkc", required=True)
    parser.add_argument("--rounds", type=int, default=50, help="rounds of edits in all")
    parser.add_argument("--seed", default=None, help="default: from the clock (printed)")
    parser.add_argument("--jobs", type=int, default=0, help="pass -j JOBS to zelkc")
    parser.add_argument("--rounds-per-project", type=int, default=25)
    parser.add_argument("--project", type=int, default=None, help="run only this project")
    parser.add_argument("--mended-scanner", action="store_true",
                        help="also write the constructs the scanner is to be mended for")
    parser.add_argument("--growing-names", action="store_true",
                        help="also write include cycles through names with . or .. parts")
    parser.add_argument("--keep", action="store_true",
                        help="keep every tree, not only a failed one")
    parser.add_argument("-v", "--verbose", action="store_true")
    options = parser.parse_args()
    options.zelkc = os.path.abspath(options.zelkc)
    seed = options.seed if options.seed is not None else str(time.time_ns() % 10 ** 9)
    if options.jobs and not zelkc_has_jobs_option(options.zelkc):
        print(f"SKIP: zelkc -h lists no -j option, so --jobs {options.jobs} cannot be tested")
        return SKIP
    per = max(1, options.rounds_per_project)
    projects = -(-options.rounds // per)
    indexes = [options.project] if options.project is not None else range(projects)
    started = time.monotonic()
    total_rounds = total_commands = 0
    edit_counts = {}
    for index in indexes:
        # A single project runs its rounds (0: the first build only); otherwise the rounds
        # are shared out, the last project taking what is left.
        rounds = (max(0, options.rounds_per_project) if options.project is not None
                  else min(per, options.rounds - index * per))
        run = ProjectRun(options, index, random.Random(f"{seed}/{index}"))
        try:
            run.run(rounds, options.verbose)
        except (TestFailure, fake_cc.CompileError, RuntimeError) as failure:
            again = [sys.argv[0], "--zelkc", options.zelkc, "--seed", seed, "--project",
                     str(index), "--rounds-per-project", str(run.round)]
            if options.jobs:
                again += ["--jobs", str(options.jobs)]
            if options.mended_scanner:
                again.append("--mended-scanner")
            if options.growing_names:
                again.append("--growing-names")
            print(f"FAIL: {failure}", file=sys.stderr)
            print(f"seed {seed}, project {index}, round {run.round}; edits of the round:\n  "
                  + "\n  ".join(run.edits), file=sys.stderr)
            print("reproduce: " + " ".join(map(shlex.quote, again)), file=sys.stderr)
            print(f"tree kept in {run.root}", file=sys.stderr)
            return 1
        total_rounds += rounds
        total_commands += run.commands_run
        for kind, count in run.edit_counts.items():
            edit_counts[kind] = edit_counts.get(kind, 0) + count
        if options.keep:
            print(f"project {index}: tree kept in {run.root}")
        else:
            shutil.rmtree(run.root)
    projects_text = "1 project" if len(indexes) == 1 else f"{len(indexes)} projects"
    print(f"PASS: {total_rounds} rounds in {projects_text}, {total_commands} commands "
          f"checked (seed {seed}{', -j ' + str(options.jobs) if options.jobs else ''}"
          f"{', mended scanner' if options.mended_scanner else ''}, "
          f"{time.monotonic() - started:.0f} s)")
    if edit_counts:
        print("edits: " + ", ".join(f"{kind} {n}" for kind, n in sorted(edit_counts.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
