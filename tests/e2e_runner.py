#!/usr/bin/env python3
"""End-to-end runner: plays the cases of tests/e2e/*.case against the zelkc binary.

The case format is documented in tests/e2e/README.md. Each case runs in a fresh temporary
directory with TZ=UTC, LC_ALL=C and ZELK4 removed; output is compared byte for byte. With
--wine, zelkc is a Windows build (zelkc.exe) run through Wine, and the cases' Windows steps
are played instead of their POSIX ones.
"""

import argparse
import difflib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BODY_STEPS = {"file", "stdout", "stderr", "expect-file"}
# Every step may also carry one platform flag: it is then played on that platform only.
PLATFORMS = {"posix", "windows"}
FLAGS = {
    "file": {"noeol", "esc", "gen"},
    "stdout": {"noeol", "esc", "ignore"},
    "stderr": {"noeol", "esc", "ignore"},
    "expect-file": {"noeol", "esc"},
    "run": {"esc"},
    "env": {"esc"},
}
LINE_STEPS = {"dir", "link", "time", "size", "rm", "run", "env", "unenv", "cwd", "program", "exit",
              "expect-exists", "expect-absent", "only"}
NEEDS_ARGUMENT = LINE_STEPS - {"run"} | {"file", "expect-file"}
STEP_RE = re.compile(r"^--- ([a-z-]+)(?:\[([a-z,]*)\])?(?: (.*))?$")
CASE_RE = re.compile(r"^=== ([A-Za-z0-9_.-]+)$")
PATTERN_PREFIX = "~~ "


class CaseFileError(Exception):
    pass


class Step:
    def __init__(self, keyword, flags, arg, line_no):
        self.keyword = keyword
        self.flags = flags
        self.arg = arg
        self.line_no = line_no
        self.body = []  # raw body lines, without their line feeds


class Case:
    def __init__(self, name, path, line_no):
        self.name = name
        self.path = path
        self.line_no = line_no
        self.steps = []


def parse_case_file(path):
    # latin-1 maps every byte to one character and back, so contents stay exact.
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    cases = []
    case = None
    body_step = None

    def close_body():
        # At the end of a case, a blank line followed only by blank and comment lines
        # separates cases; it is not part of the last body.
        nonlocal body_step
        if body_step is not None:
            body = body_step.body
            cut = len(body)
            while cut > 0 and (body[cut - 1] == "" or body[cut - 1].startswith("#")):
                cut -= 1
            while cut < len(body) and body[cut] != "":
                cut += 1
            del body[cut:]
        body_step = None

    def error(line_no, message):
        raise CaseFileError("%s:%d: %s" % (path, line_no, message))

    for index, line in enumerate(lines):
        line_no = index + 1
        if line.startswith("=== "):
            close_body()
            m = CASE_RE.match(line)
            if not m:
                error(line_no, "bad case name line: %r" % line)
            if any(c.name == m.group(1) for c in cases):
                error(line_no, "duplicate case name %s" % m.group(1))
            case = Case(m.group(1), path, line_no)
            cases.append(case)
            continue
        if line.startswith("--- "):
            # Trailing blank lines before a step do belong to the body.
            body_step = None
            m = STEP_RE.match(line)
            if not m:
                error(line_no, "bad step line: %r" % line)
            if case is None:
                error(line_no, "step before the first case")
            keyword, flag_text, arg = m.group(1), m.group(2), m.group(3)
            if keyword not in BODY_STEPS and keyword not in LINE_STEPS:
                error(line_no, "unknown step %r" % keyword)
            flags = set(f for f in (flag_text or "").split(",") if f)
            bad = flags - FLAGS.get(keyword, set()) - PLATFORMS
            if bad:
                error(line_no, "flag %s not allowed on %s" % (",".join(sorted(bad)), keyword))
            if len(flags & PLATFORMS) > 1:
                error(line_no, "a step is for one platform or for both")
            if keyword == "only":
                if arg not in PLATFORMS or flags:
                    error(line_no, "only takes posix or windows")
                if case.steps:
                    error(line_no, "only comes before the other steps of a case")
            if keyword in NEEDS_ARGUMENT and not arg:
                error(line_no, "%s needs an argument" % keyword)
            if keyword in ("stdout", "stderr") and arg:
                error(line_no, "%s takes no argument" % keyword)
            step = Step(keyword, flags, arg or "", line_no)
            case.steps.append(step)
            if keyword in BODY_STEPS:
                body_step = step
            continue
        if body_step is not None:
            body_step.body.append(line)
        elif line.strip() == "" or line.startswith("#"):
            continue
        else:
            error(line_no, "text outside a body: %r" % line)
    close_body()
    return cases


def decode_escapes(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        nxt = text[i + 1] if i + 1 < len(text) else ""
        simple = {"t": "\t", "r": "\r", "n": "\n", "\\": "\\", "0": "\0"}
        if nxt in simple and nxt:
            out.append(simple[nxt])
            i += 2
        elif nxt == "x" and re.match(r"[0-9A-Fa-f]{2}", text[i + 2:i + 4]):
            out.append(chr(int(text[i + 2:i + 4], 16)))
            i += 4
        else:
            raise CaseFileError("%s: bad escape in %r" % (where, text))
    return "".join(out)


def split_lines(text):
    """Lines with their line feeds; a last line without one is kept as it is."""
    parts = text.split("\n")
    lines = [p + "\n" for p in parts[:-1]]
    if parts[-1]:
        lines.append(parts[-1])
    return lines


def visible(line):
    """A line as the diff shows it: control bytes and non-ASCII as escapes."""
    out = []
    body = line[:-1] if line.endswith("\n") else line
    for c in body:
        o = ord(c)
        if c == "\t":
            out.append("\\t")
        elif c == "\r":
            out.append("\\r")
        elif c == "\\":
            out.append("\\\\")
        elif o < 0x20 or o >= 0x7F:
            out.append("\\x%02x" % o)
        else:
            out.append(c)
    return "".join(out) + ("\n" if line.endswith("\n") else " (no final line feed)\n")


class Expected:
    """Expected text: literal lines and pattern lines, matched line by line."""

    def __init__(self, step, substitute, substitute_regex):
        where = "%s line %d" % (step.keyword, step.line_no)
        items = []  # ("lit", line) or ("re", compiled, source, has_line_feed)
        literal = []

        def flush_literal():
            if literal:
                for l in split_lines("".join(literal)):
                    items.append(["lit", l])
                literal.clear()

        for raw in step.body:
            if raw.startswith(PATTERN_PREFIX):
                flush_literal()
                source = substitute_regex(raw[len(PATTERN_PREFIX):])
                try:
                    compiled = re.compile(source, re.DOTALL)
                except re.error as e:
                    raise CaseFileError("%s: bad pattern %r: %s" % (where, source, e))
                items.append(["re", compiled, source, True])
            else:
                text = substitute(raw)
                if "esc" in step.flags:
                    text = decode_escapes(text, where)
                literal.append(text + "\n")
        flush_literal()
        if "noeol" in step.flags and items:
            last = items[-1]
            if last[0] == "re":
                last[3] = False
            else:
                last[1] = last[1][:-1] if last[1].endswith("\n") else last[1]
                if last[1] == "":
                    items.pop()
        self.items = items

    def compare(self, actual):
        """None when actual matches, else the unified diff lines."""
        actual_lines = split_lines(actual)
        ok = len(actual_lines) == len(self.items)
        shown = []
        for i, item in enumerate(self.items):
            got = actual_lines[i] if i < len(actual_lines) else None
            if item[0] == "lit":
                shown.append(item[1])
                if got != item[1]:
                    ok = False
                continue
            _, compiled, source, has_lf = item
            if got is not None and got.endswith("\n") == has_lf and compiled.fullmatch(
                    got[:-1] if has_lf else got):
                shown.append(got)  # a matching pattern line shows no difference
            else:
                shown.append(PATTERN_PREFIX + source + ("\n" if has_lf else ""))
                ok = False
        if ok:
            return None
        return list(difflib.unified_diff([visible(l) for l in shown],
                                         [visible(l) for l in actual_lines],
                                         "expected", "actual", lineterm="\n"))


class RunResult:
    def __init__(self, number, argv, stdout, stderr, status, timed_out):
        self.number = number
        self.argv = argv
        self.stdout = stdout
        self.stderr = stderr
        self.status = status
        self.timed_out = timed_out
        self.checked = set()


# The repository this runner belongs to, for cases that use its files (the script library).
REPOSITORY = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


class Target:
    """How zelkc is run: directly (POSIX), or as a Windows program through Wine."""

    def __init__(self, zelkc, wine=None, wine_env=None, launcher=None):
        self.zelkc = zelkc
        self.wine = wine
        self.wine_env = wine_env or {}
        self.platform = "windows" if wine else "posix"
        # What {ZELKC} names: the binary itself, or under Wine a shell script that starts it
        # through Wine, so that the shell commands of a case can start zelkc too.
        self.launcher = launcher or zelkc

    def command(self, args):
        return ([self.wine] if self.wine else []) + [self.zelkc] + args

    def native_path(self, path):
        """A POSIX path as the program under test names it (Wine shows / as drive Z:)."""
        return "Z:" + path.replace("/", "\\") if self.wine else path

    def output(self, data):
        """Output as the case compares it: a Windows program writes its text with CR LF line
        ends (each LF it writes becomes CR LF), which is undone exactly here."""
        return data.replace(b"\r\n", b"\n") if self.wine else data


class CaseRunner:
    def __init__(self, case, target, timeout, keep, wrap=()):
        self.case = case
        self.target = target
        self.zelkc = target.zelkc
        self.timeout = timeout
        self.keep = keep
        self.wrap = list(wrap)  # put before zelkc (never before a `program`) in each run
        self.failures = []

    def substitute(self, text):
        text = text.replace("{TMP}", self.tmp).replace("{REPO}", REPOSITORY)
        text = text.replace("{NTMP}", self.target.native_path(self.tmp))
        return text.replace("{ZELKC}", self.target.launcher or "")

    def substitute_regex(self, text):
        text = text.replace("{TMP}", re.escape(self.tmp))
        text = text.replace("{REPO}", re.escape(REPOSITORY))
        text = text.replace("{NTMP}", re.escape(self.target.native_path(self.tmp)))
        return text.replace("{ZELKC}", re.escape(self.target.launcher or ""))

    def for_this_platform(self, step):
        return not (step.flags & PLATFORMS) or self.target.platform in step.flags

    def skipped(self):
        """The platform a case is only for, when that is not this one."""
        steps = self.case.steps
        if steps and steps[0].keyword == "only" and steps[0].arg != self.target.platform:
            return steps[0].arg
        return None

    def path(self, arg):
        return os.path.join(self.tmp, self.substitute(arg))

    def fail(self, step, message):
        self.failures.append("line %d: %s" % (step.line_no, message))

    def play(self):
        self.tmp = os.path.realpath(tempfile.mkdtemp(prefix="zelkc-e2e-"))
        try:
            self.play_steps()
        except CaseFileError as e:
            self.failures.append(str(e))
        except (OSError, ValueError) as e:  # a step the file system refused, bad gen contents
            self.failures.append("%s: %s" % (type(e).__name__, e))
        finally:
            if self.keep:
                print("kept %s: %s" % (self.case.name, self.tmp))
            else:
                shutil.rmtree(self.tmp, ignore_errors=True)
        return not self.failures

    def play_steps(self):
        env = dict(os.environ)
        env["TZ"] = "UTC"
        env["LC_ALL"] = "C"
        env.pop("ZELK4", None)
        self.env = env
        self.cwd = self.tmp
        self.program = None
        self.last = None
        runs = 0
        for step in self.case.steps:
            if not self.for_this_platform(step):
                continue
            k = step.keyword
            if k == "run":
                if not self.finish_run():
                    return
                runs += 1
                self.last = self.run(step, runs)
            elif k in ("stdout", "stderr", "exit"):
                self.check_stream(step)
            else:
                self.do_step(step)
            if self.failures and k not in ("stdout", "stderr", "exit"):
                return
        self.finish_run()

    def do_step(self, step):
        k, arg = step.keyword, step.arg
        if k == "file":
            self.write_file(step)
        elif k == "dir":
            os.makedirs(self.path(arg), exist_ok=True)
        elif k == "link":
            if " -> " not in arg:
                raise CaseFileError("line %d: link needs PATH -> TARGET" % step.line_no)
            name, target = arg.split(" -> ", 1)
            p = self.path(name)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            os.symlink(self.substitute(target), p)
        elif k == "time":
            self.set_time(step)
        elif k == "size":
            parts = arg.split()
            if len(parts) != 2 or not parts[1].isdigit():
                raise CaseFileError("line %d: size needs PATH BYTES" % step.line_no)
            p = self.path(parts[0])
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "ab"):
                pass
            os.truncate(p, int(parts[1]))
        elif k == "rm":
            p = self.path(arg)
            if os.path.isdir(p) and not os.path.islink(p):
                shutil.rmtree(p)
            elif os.path.lexists(p):
                os.unlink(p)
            else:
                self.fail(step, "rm: %s does not exist" % arg)
        elif k == "env":
            name, sep, value = arg.partition("=")
            if not sep or not name:
                raise CaseFileError("line %d: env needs NAME=VALUE" % step.line_no)
            value = self.substitute(value)
            if "esc" in step.flags:
                value = decode_escapes(value, "line %d" % step.line_no)
            self.env[name] = value
        elif k == "unenv":
            self.env.pop(arg, None)
        elif k == "cwd":
            self.cwd = self.path(arg)
        elif k == "program":
            # zelkc named as the program is the target again, run as every zelkc run is.
            self.program = None if arg == "{ZELKC}" else self.substitute(arg)
        elif k == "expect-file":
            self.expect_file(step)
        elif k == "expect-exists":
            if not os.path.lexists(self.path(arg)):
                self.fail(step, "expected %s to exist" % arg)
        elif k == "expect-absent":
            if os.path.lexists(self.path(arg)):
                self.fail(step, "expected %s to be absent" % arg)
        elif k == "only":
            pass  # decided before the case is played

    def write_file(self, step):
        p = self.path(step.arg)
        where = "line %d" % step.line_no
        if "gen" in step.flags:
            try:
                value = eval("\n".join(step.body), {})  # case files are the project's own data
            except Exception as e:  # noqa: BLE001 - any fault in the expression is the case's
                raise CaseFileError("%s: gen expression failed: %s" % (where, e))
            data = value if isinstance(value, bytes) else str(value).encode("latin-1")
        else:
            lines = [self.substitute(l) for l in step.body]
            if "esc" in step.flags:
                lines = [decode_escapes(l, where) for l in lines]
            text = "".join(l + "\n" for l in lines)
            if "noeol" in step.flags and text.endswith("\n"):
                text = text[:-1]
            data = text.encode("latin-1")
        os.makedirs(os.path.dirname(p), exist_ok=True)
        if os.path.islink(p) and not os.path.exists(p):
            os.unlink(p)
        with open(p, "wb") as f:
            f.write(data)

    def parse_time(self, text, where):
        m = re.fullmatch(r"now(?:([+-])(\d+))?", text)
        if m:
            delta = int(m.group(2) or 0) * 10**9
            return time.time_ns() + (delta if m.group(1) != "-" else -delta)
        m = re.fullmatch(r"(-?\d+)(?:\.(\d{1,9}))?", text)
        if not m:
            raise CaseFileError("%s: bad time %r" % (where, text))
        ns = int((m.group(2) or "").ljust(9, "0"))
        seconds = int(m.group(1))
        return seconds * 10**9 + (-ns if m.group(1).startswith("-") else ns)

    def set_time(self, step):
        where = "line %d" % step.line_no
        parts = step.arg.split()
        if len(parts) not in (2, 3):
            raise CaseFileError("%s: time needs PATH MTIME [ATIME]" % where)
        mtime = self.parse_time(parts[1], where)
        atime = self.parse_time(parts[2], where) if len(parts) == 3 else mtime
        try:
            os.utime(self.path(parts[0]), ns=(atime, mtime))
        except OSError as e:
            self.fail(step, "time: %s: %s" % (parts[0], e.strerror))

    def run(self, step, number):
        where = "line %d" % step.line_no
        try:
            args = shlex.split(step.arg)
        except ValueError as e:
            raise CaseFileError("%s: cannot split arguments: %s" % (where, e))
        args = [self.substitute(a) for a in args]
        if "esc" in step.flags:
            args = [decode_escapes(a, where) for a in args]
        if not self.program and not self.zelkc:
            raise CaseFileError("%s: no zelkc binary given (--zelkc)" % where)
        # The harness's own programs are the host's; only zelkc is the target's.
        argv = [self.program] + args if self.program else self.wrap + self.target.command(args)
        # Wine's settings reach the programs too: their commands may start zelkc.
        env = dict(self.env, **self.target.wine_env)
        # A session of its own, so a timeout can stop the commands zelkc started as well.
        proc = subprocess.Popen([a.encode("latin-1") for a in argv], cwd=self.cwd, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True)
        timed_out = False
        try:
            out, err = proc.communicate(timeout=self.timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            out, err = proc.communicate()
        # A program's run that starts zelkc ({ZELKC} in its arguments) shows zelkc's output.
        if not self.program or "{ZELKC}" in step.arg:
            out, err = self.target.output(out), self.target.output(err)
        shown = [self.program or self.zelkc] + args
        result = RunResult(number, shown, out.decode("latin-1"), err.decode("latin-1"),
                           proc.returncode, timed_out)
        result.step = step
        return result

    def check_stream(self, step):
        run = self.last
        if run is None:
            raise CaseFileError("line %d: %s before any run" % (step.line_no, step.keyword))
        if step.keyword in run.checked:
            raise CaseFileError("line %d: %s given twice for one run" %
                                (step.line_no, step.keyword))
        run.checked.add(step.keyword)
        if step.keyword == "exit":
            try:
                expected = int(step.arg)
            except ValueError:
                raise CaseFileError("line %d: bad exit status %r" % (step.line_no, step.arg))
            self.check_status(run, expected, step)
            return
        if "ignore" in step.flags:
            return
        expected = Expected(step, self.substitute, self.substitute_regex)
        self.check_text(run, step.keyword, expected, step)

    def check_text(self, run, stream, expected, step):
        actual = run.stdout if stream == "stdout" else run.stderr
        diff = expected.compare(actual)
        if diff is not None:
            self.fail(step, "run %d (%s): %s differs:\n%s" %
                      (run.number, self.describe(run), stream, "".join(diff).rstrip("\n")))

    def check_status(self, run, expected, step):
        if run.timed_out:
            self.fail(step, "run %d (%s): timed out after %g s" %
                      (run.number, self.describe(run), self.timeout))
        elif run.status < 0:
            self.fail(step, "run %d (%s): killed by signal %d" %
                      (run.number, self.describe(run), -run.status))
        elif run.status != expected:
            self.fail(step, "run %d (%s): exit status %d, expected %d" %
                      (run.number, self.describe(run), run.status, expected))

    def describe(self, run):
        return " ".join(shlex.quote(a) for a in run.argv[1:]) or "no arguments"

    def finish_run(self):
        """Checks what the steps after the last run left out; False when the case failed."""
        run = self.last
        if run is not None:
            empty = Step("stdout", set(), "", run.step.line_no)
            for stream in ("stdout", "stderr"):
                if stream not in run.checked:
                    self.check_text(run, stream, Expected(empty, str, str), run.step)
            if "exit" not in run.checked:
                self.check_status(run, 0, run.step)
            self.last = None
        return not self.failures

    def expect_file(self, step):
        p = self.path(step.arg)
        if not os.path.isfile(p):
            self.fail(step, "expected file %s does not exist" % step.arg)
            return
        with open(p, "rb") as f:
            actual = self.target.output(f.read()).decode("latin-1")
        diff = Expected(step, self.substitute, self.substitute_regex).compare(actual)
        if diff is not None:
            self.fail(step, "file %s differs:\n%s" % (step.arg, "".join(diff).rstrip("\n")))


class WinePrefix:
    """The Wine prefix the runs use: the one WINEPREFIX names, else a fresh one in a temporary
    folder, with a server that stays up while the cases play and goes with the folder."""

    def __init__(self, wine, wineserver):
        self.wine = wine
        self.wineserver = wineserver
        self.made = None

    def __enter__(self):
        env = dict(os.environ, WINEDEBUG="-all")
        if not env.get("WINEPREFIX"):
            self.made = tempfile.mkdtemp(prefix="zelkc-wine-")
            env["WINEPREFIX"] = self.made
            # The prefix's own programs start here, not in a run, so that none of them holds a
            # run's output pipe open after the run has ended.
            quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=env)
            subprocess.run([self.wineserver, "-p"], check=True, **quiet)
            subprocess.run([self.wine, "wineboot", "-i"], check=True, timeout=300, **quiet)
        self.env = {"WINEPREFIX": env["WINEPREFIX"], "WINEDEBUG": "-all"}
        return self

    def __exit__(self, *exc):
        if self.made:
            subprocess.run([self.wineserver, "-k"], env=dict(os.environ, **self.env),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            shutil.rmtree(self.made, ignore_errors=True)
        return False


def find_wineserver(wine):
    for name in ("wineserver", "wineserver64"):
        beside = os.path.join(os.path.dirname(wine), name)
        if os.access(beside, os.X_OK):
            return beside
    return shutil.which("wineserver") or shutil.which("wineserver64")


def play_all(cases, target, options):
    passed = failed = skipped = 0
    for case in cases:
        runner = CaseRunner(case, target, options.timeout, options.keep, shlex.split(options.wrap))
        only = runner.skipped()
        if only:
            skipped += 1
            print("SKIP %s (%s only)" % (case.name, only))
            continue
        if runner.play():
            passed += 1
            print("PASS %s" % case.name)
        else:
            failed += 1
            print("FAIL %s (%s:%d)" % (case.name, case.path, case.line_no))
            for message in runner.failures:
                print("  " + message.replace("\n", "\n  "))
    print("%d passed, %d failed%s" % (passed, failed,
                                       ", %d skipped" % skipped if skipped else ""))
    sys.stdout.flush()
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description="Plays zelkc end-to-end cases.")
    parser.add_argument("--zelkc", help="the zelkc binary")
    parser.add_argument("--wine", help="run zelkc (a Windows build) through this Wine loader")
    parser.add_argument("--wineserver", help="Wine's server (default: found beside --wine)")
    parser.add_argument("--case", action="append", default=[], help="play only this case")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directories")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds per run")
    parser.add_argument("--list", action="store_true", help="list the case names")
    parser.add_argument("--wrap", default="",
                        help="a command line put before zelkc in each run (split like a shell "
                             "would), e.g. valgrind and its options")
    parser.add_argument("case_files", nargs="+")
    options = parser.parse_args()

    zelkc = os.path.abspath(options.zelkc) if options.zelkc else None
    try:
        cases = [c for path in options.case_files for c in parse_case_file(path)]
    except (CaseFileError, OSError) as e:
        print("e2e_runner: %s" % e, file=sys.stderr)
        return 2
    if options.list:
        for c in cases:
            print(c.name)
        return 0
    if options.case:
        unknown = set(options.case) - {c.name for c in cases}
        if unknown:
            print("e2e_runner: no case named %s" % ", ".join(sorted(unknown)), file=sys.stderr)
            return 2
        cases = [c for c in cases if c.name in options.case]

    if not options.wine:
        return play_all(cases, Target(zelkc), options)
    # Absolute: the runs start in the cases' own folders.
    wine = os.path.abspath(shutil.which(options.wine) or options.wine)
    wineserver = options.wineserver or find_wineserver(wine)
    if not wineserver:
        print("e2e_runner: no wineserver found beside %s" % wine, file=sys.stderr)
        return 2
    with WinePrefix(wine, wineserver) as prefix:
        launcher_dir = tempfile.mkdtemp(prefix="zelkc-e2e-launcher-")
        try:
            launcher = os.path.join(launcher_dir, "zelkc")
            with open(launcher, "w") as f:
                f.write("#!/bin/sh\nexec %s %s \"$@\"\n" % (shlex.quote(wine), shlex.quote(zelkc or "")))
            os.chmod(launcher, 0o755)
            return play_all(cases, Target(zelkc, wine, prefix.env, launcher), options)
        finally:
            shutil.rmtree(launcher_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
