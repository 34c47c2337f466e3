#!/usr/bin/env python3
"""End-to-end test of a distributed build: zelkc -j 4 compiles the calc example through distcc.

usage: distcc_test.py ZELKC EXAMPLE_DIR

Starts a distccd of its own on 127.0.0.1 only (a free port, its own state and temporary
folders, pid and log files, a lifetime as a safety net; as root it runs as the user nobody,
since distccd refuses to run as root), builds a copy of the example with
`zelkc -j 4 -f build.4zk -a cc "distcc gcc"`, DISTCC_HOSTS pointing at that daemon alone and
DISTCC_FALLBACK=0 so that nothing is compiled locally behind the test's back, then checks
from the daemon's log that every compile ran there, that the program works and that a second
build is up to date. The daemon is stopped by its process id. Exit status 77 (skipped) when
distcc is not installed (.ci/run installs it).
"""

import os
import pwd
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from project_check import TestFailure, check, describe

RUN_TIMEOUT = 600
START_TIMEOUT = 60
DAEMON_LIFETIME = 900  # seconds; distccd ends itself then, should this test be killed
PORT_TAKEN = 102       # distccd's exit status when it cannot listen on the port
SKIP = 77




class Daemon:
    """A distccd listening on 127.0.0.1 only, in a session of its own."""

    def __init__(self, folder):
        self.folder = folder
        self.process = None
        self.port = None
        self.log = os.path.join(folder, "distccd.log")
        self.pid_file = os.path.join(folder, "distccd.pid")
        user = None
        if os.geteuid() == 0:
            user = pwd.getpwnam("nobody")
        self.user = user
        self.env = dict(os.environ, TMPDIR=self.own_dir("tmp"), DISTCC_DIR=self.own_dir("state"))
        if user is not None:
            # The log and pid files are written after distccd has become that user.
            os.chown(folder, user.pw_uid, user.pw_gid)

    def own_dir(self, name):
        path = os.path.join(self.folder, name)
        os.mkdir(path)
        if self.user is not None:
            os.chown(path, self.user.pw_uid, self.user.pw_gid)
        return path

    def start(self):
        first = random.randrange(20000, 40000)
        for port in range(first, first + 50):
            for stale in (self.log, self.pid_file):
                if os.path.exists(stale):
                    os.remove(stale)
            command = ["distccd", "--daemon", "--no-detach", "--listen", "127.0.0.1",
                       "--allow", "127.0.0.1", "--port", str(port), "--pid-file", self.pid_file,
                       "--log-file", self.log, "--log-level", "info",
                       "--lifetime", str(DAEMON_LIFETIME)]
            if self.user is not None:
                command += ["--user", self.user.pw_name]
            self.process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                            start_new_session=True)
            # The pid file is written once the daemon listens.
            deadline = time.monotonic() + START_TIMEOUT
            while self.process.poll() is None and not self.pid_written():
                check(time.monotonic() < deadline,
                      f"distccd did not start within {START_TIMEOUT} s\n{self.log_text()}")
                time.sleep(0.05)
            if self.process.poll() is None:
                with open(self.pid_file) as f:
                    pid = int(f.read())
                check(pid == self.process.pid,
                      f"distccd wrote pid {pid}, but runs as {self.process.pid}")
                self.port = port
                print(f"distccd {pid} listens on 127.0.0.1:{port}", flush=True)
                return
            status = self.process.returncode
            self.process = None
            check(status == PORT_TAKEN,
                  f"distccd exited with {status}\n{self.log_text()}")
        raise TestFailure("no free port found for distccd")

    def pid_written(self):
        try:
            with open(self.pid_file) as f:
                return f.read().strip().isdigit()
        except OSError:
            return False

    def log_text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return "(no log)"

    def stop(self):
        """SIGTERM to the daemon's pid; it ends its workers. Their group is checked to be
        empty afterwards, and killed only if something of it is left."""
        if self.process is None:
            return
        pid = self.process.pid
        if self.process.poll() is None:
            os.kill(pid, signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.kill(pid, signal.SIGKILL)
            self.process.wait()
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                os.killpg(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)
        else:
            os.killpg(pid, signal.SIGKILL)
        self.process = None


def run(zelkc, example, tmp):
    daemon_dir = os.path.join(tmp, "daemon")
    os.mkdir(daemon_dir)
    daemon = Daemon(daemon_dir)
    try:
        daemon.start()
        project = os.path.join(tmp, "calc")
        shutil.copytree(example, project, ignore=shutil.ignore_patterns("out"))
        client_dir = os.path.join(tmp, "client")
        os.mkdir(client_dir)
        env = dict(os.environ, TZ="UTC", LC_ALL="C", DISTCC_DIR=client_dir,
                   DISTCC_HOSTS=f"127.0.0.1:{daemon.port}/4", DISTCC_FALLBACK="0")
        env.pop("ZELK4", None)
        library = os.path.join(os.path.dirname(os.path.dirname(example)), "lib", "cpp")
        command = [zelkc, "-j", "4", "-d", f"ZELK_CPP_DIR={library}/", "-f", "build.4zk",
                   "-a", "cc", "distcc gcc"]
        result = subprocess.run(command, cwd=project, env=env, capture_output=True, text=True,
                                timeout=RUN_TIMEOUT)
        print(f"zelkc {' '.join(command[1:])}: exit {result.returncode}", flush=True)
        check(result.returncode == 0 and result.stderr == "",
              f"the distributed build failed\n{describe(result)}\n{daemon.log_text()}")
        started = [m.group(1) for m in
                   map(re.compile(r"\[\d+/\d+\] (.*)").fullmatch, result.stdout.splitlines()) if m]
        check(started and all(c.startswith("distcc gcc ") for c in started),
              f"every command should run through distcc\n{describe(result)}")
        sources = [re.search(r" -c (\S+)", c).group(1) for c in started if " -c " in c]
        links = [c for c in started if " -c " not in c]
        check(len(sources) >= 4 and len(links) == 1,
              f"expected several compiles and one link\n{describe(result)}")

        # Every compile ran on the daemon, and nothing else did.
        log = daemon.log_text()
        compiled = re.findall(r"COMPILE_OK exit:0 .* (\S+)$", log, re.MULTILINE)
        expected = sorted(os.path.basename(s) for s in sources)
        check(sorted(os.path.basename(c) for c in compiled) == expected,
              f"the daemon's log should show the compiles of {expected}, shows {compiled}\n{log}")

        program = os.path.join(project, re.search(r" -o (\S+)", links[0]).group(1))
        run_program = subprocess.run([program, "1 + 2 * 3"], capture_output=True, text=True,
                                     timeout=RUN_TIMEOUT)
        check(run_program.returncode == 0 and run_program.stdout == "7\n",
              f"{program} \"1 + 2 * 3\" should print 7\n{describe(run_program)}")

        again = subprocess.run(command, cwd=project, env=env, capture_output=True, text=True,
                               timeout=RUN_TIMEOUT)
        check(again.returncode == 0 and again.stdout == "" and again.stderr == "",
              f"a second build should find everything up to date\n{describe(again)}")
    finally:
        daemon.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    missing = [p for p in ("distcc", "distccd", "gcc") if shutil.which(p) is None]
    if missing:
        print(f"SKIP: not installed: {' '.join(missing)} (.ci/run installs Debian's distcc)")
        return SKIP
    zelkc = os.path.abspath(sys.argv[1])
    example = os.path.abspath(sys.argv[2])
    tmp = tempfile.mkdtemp(prefix="zelkc_distcc_")
    try:
        # distccd, running as another user, must reach its folders below this one.
        os.chmod(tmp, 0o755)
        run(zelkc, example, os.path.realpath(tmp))
    except (TestFailure, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("PASS: zelkc -j 4 built the calc example through distccd")
    return 0


if __name__ == "__main__":
    sys.exit(main())
