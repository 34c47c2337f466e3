#!/usr/bin/env python3
"""End-to-end test of stop signals during a build: Ctrl-C, SIGINT, SIGTERM, SIGHUP.

usage: interrupt_test.py ZELKC [CASE ...]

zelkc runs in a session (and process group) of its own. Its build has a quick node, then
sleeping nodes whose commands write part of their target and sleep. Once the commands have
started (seen from the marker files they write, never from a fixed pause), the signal goes to
the process group, to zelkc's pid alone, or, for Ctrl-C, as the character ^C typed on a
pseudo-terminal whose foreground zelkc is. Then: zelkc exits with 128 + the signal number, no
half-written target is left, the quick node's file is kept, every started command is gone,
and the data the script wrote to an io_ file it never closed is in that file.
"""

import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

START_TIMEOUT = 60  # for the commands to start
EXIT_TIMEOUT = 60   # for zelkc to end after the signal (the commands sleep far longer)
SLEEPERS = 12

# name, -j value (None: the sequential build), signal, where it goes, commands that ignore it
CASES = [
    ("sigint_group_jobs", "8", signal.SIGINT, "group", False),
    ("sigint_group_sequential", None, signal.SIGINT, "group", False),
    ("sigint_pid_jobs", "8", signal.SIGINT, "pid", False),
    ("sigint_pid_sequential", None, signal.SIGINT, "pid", False),
    ("sigterm_group_jobs", "8", signal.SIGTERM, "group", False),
    ("sigterm_group_sequential", None, signal.SIGTERM, "group", False),
    ("sigterm_pid_jobs", "8", signal.SIGTERM, "pid", False),
    ("sigterm_pid_sequential", None, signal.SIGTERM, "pid", False),
    ("sighup_group_jobs", "8", signal.SIGHUP, "group", False),
    ("sighup_group_sequential", None, signal.SIGHUP, "group", False),
    ("sighup_pid_jobs", "8", signal.SIGHUP, "pid", False),
    ("sighup_pid_sequential", None, signal.SIGHUP, "pid", False),
    ("ctrl_c_terminal_jobs", "8", signal.SIGINT, "terminal", False),
    ("ctrl_c_terminal_sequential", None, signal.SIGINT, "terminal", False),
    # Commands that ignore the signal are killed after the grace period.
    ("sigint_group_jobs_ignored", "4", signal.SIGINT, "group", True),
    ("sigterm_pid_sequential_ignored", None, signal.SIGTERM, "pid", True),
]


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def write_script(folder, ignore):
    # Each sleeper writes part of its target, then its pid (renamed into place, so a pid file
    # is always whole), then becomes the sleep itself, so the pid is the process to look for.
    trap = "trap '' INT TERM HUP; " if ignore else ""
    with open(os.path.join(folder, "build.4zk"), "w") as f:
        f.write('string log;\n'
                'log = io_file_create("log.txt");\n'
                'io_print(log, "written before the build\\n");\n'
                'make_define_node("quick", [], ["touch quick"]);\n'
                'string[] all;\n'
                'all = ["quick"];\n')
        for n in range(SLEEPERS):
            command = (f"{trap}printf partial > t{n}; echo $$ > t{n}.tmp; mv t{n}.tmp t{n}.pid; "
                       f"exec sleep 300")
            f.write(f'make_define_node("t{n}", [], ["{command}"]);\nall += "t{n}";\n')
        f.write('make_define_node("all", all, ["touch all"]);\n'
                'make_build_node("all");\n'
                'io_print(log, "written after the build\\n");\n')


def started(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".pid"))


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def wait_for_commands(folder, count, process_alive):
    deadline = time.monotonic() + START_TIMEOUT
    while len(started(folder)) < count:
        check(process_alive(), "zelkc ended before its commands started")
        check(time.monotonic() < deadline,
              f"only {started(folder)} of {count} commands started in {START_TIMEOUT} s")
        time.sleep(0.02)


def run_with_signal(zelkc, folder, options, sig, target, count):
    """Starts zelkc, signals it once count commands run; (exit code, output)."""
    argv = [zelkc, "-f", "build.4zk"] + options
    env = dict(os.environ, TZ="UTC", LC_ALL="C")
    env.pop("ZELK4", None)
    if target == "terminal":
        pid, master = pty.fork()
        if pid == 0:
            try:
                os.chdir(folder)
                os.execve(zelkc, argv, env)
            finally:
                os._exit(127)
        output = bytearray()

        def drain(seconds):
            ready, _, _ = select.select([master], [], [], seconds)
            if ready:
                try:
                    data = os.read(master, 65536)
                except OSError:  # the terminal is gone once zelkc has ended
                    return False
                output.extend(data)
                return bool(data)
            return True

        def still_running():
            return os.waitpid(pid, os.WNOHANG) == (0, 0)

        try:
            deadline = time.monotonic() + START_TIMEOUT
            while len(started(folder)) < count:
                check(still_running(), "zelkc ended before its commands started")
                check(time.monotonic() < deadline, f"only {started(folder)} started")
                drain(0.02)
            os.write(master, b"\x03")  # the terminal turns it into SIGINT for its foreground
            deadline = time.monotonic() + EXIT_TIMEOUT
            while drain(0.1) and time.monotonic() < deadline:
                pass
            while time.monotonic() < deadline:
                got, status = os.waitpid(pid, os.WNOHANG)
                if got == pid:
                    return status_code(status), output.decode(errors="replace")
                time.sleep(0.02)
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            raise TestFailure(f"zelkc did not end within {EXIT_TIMEOUT} s of Ctrl-C")
        finally:
            os.close(master)
    process = subprocess.Popen(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True)
    try:
        wait_for_commands(folder, count, lambda: process.poll() is None)
        if target == "group":
            os.killpg(process.pid, sig)
        else:
            os.kill(process.pid, sig)
        out, _ = process.communicate(timeout=EXIT_TIMEOUT)
    except BaseException:
        process.kill()
        process.communicate()
        raise
    return process.returncode, out.decode(errors="replace")


def status_code(status):
    if os.WIFSIGNALED(status):
        return -os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


def run_case(zelkc, tmp, name, jobs, sig, target, ignore):
    folder = os.path.join(tmp, name)
    os.makedirs(folder)
    write_script(folder, ignore)
    options = ["-j", jobs] if jobs else []
    # Under -j the quick node takes one slot first, so all slots running sleepers means the
    # quick node has ended; the sequential build starts one sleeper after it.
    count = int(jobs) if jobs else 1
    code, output = run_with_signal(zelkc, folder, options, sig, target, count)
    report = f"--- output\n{output}---"
    expected = 128 + sig
    check(code == expected, f"exit status {code} (negative: killed by that signal), expected "
                            f"{expected}\n{report}")
    pids = {n: int(open(os.path.join(folder, n)).read()) for n in started(folder)}
    check(len(pids) == count, f"{len(pids)} commands started, expected {count}: a new command "
                              f"started after the signal\n{report}")
    # The processes were waited for before zelkc ended, so they are gone (not zombies).
    survivors = [p for p in pids.values() if alive(p)]
    for p in survivors:
        os.kill(p, signal.SIGKILL)
    check(not survivors, f"commands still running after zelkc ended: {survivors}\n{report}")
    left = [n for n in (f"t{i}" for i in range(SLEEPERS)) if os.path.exists(os.path.join(folder, n))]
    check(not left, f"half-written targets were left: {left}\n{report}")
    check(os.path.exists(os.path.join(folder, "quick")),
          f"the quick node, built before the signal, lost its file\n{report}")
    check(not os.path.exists(os.path.join(folder, "all")), f"the top node was built\n{report}")
    with open(os.path.join(folder, "log.txt")) as f:
        log = f.read()
    check(log == "written before the build\n",
          f"the io_ file holds {log!r}: its buffered data was lost, or the script went on")


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    zelkc = os.path.abspath(sys.argv[1])
    chosen = sys.argv[2:]
    cases = [c for c in CASES if not chosen or c[0] in chosen]
    if chosen and len(cases) != len(chosen):
        print(f"unknown cases among {chosen}", file=sys.stderr)
        return 2
    failed = 0
    tmp = tempfile.mkdtemp(prefix="zelkc_interrupt_")
    try:
        for case in cases:
            start = time.monotonic()
            try:
                run_case(zelkc, os.path.realpath(tmp), *case)
                print(f"PASS {case[0]} ({time.monotonic() - start:.1f} s)", flush=True)
            except (TestFailure, subprocess.TimeoutExpired) as failure:
                print(f"FAIL {case[0]}: {failure}", flush=True)
                failed += 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
