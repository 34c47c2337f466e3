#!/usr/bin/env python3
"""The examples of the documentation are real: this test extracts and runs them.

usage: docs_examples_test.py ZELKC DOCUMENT...

In a Markdown document, a fenced block whose info string carries file=PATH is written to PATH
in the document's own temporary folder, in document order (so a later block may change a file).
A `console` block is a transcript: each line starting with "$ " is a command, run by /bin/sh
in that folder, with zelkc first on PATH and the repository's script library in ZELK4 (-i ...);
the lines up to the next command are its output (standard error joined to standard output),
where a line "..." stands for any number of lines. Every command must exit with status 0; a
transcript shows another status by echoing it. A `case` block is an end-to-end case file,
played by tests/e2e_runner.py. A `4zk` block without file= is an error: every script of the
documentation must run.
"""

import os
import re
import subprocess
import sys
import tempfile

RUN_TIMEOUT = 300
REPOSITORY = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


class Block:
    def __init__(self, doc, line, info, lines):
        self.doc = doc
        self.line = line                  # of the opening fence
        words = info.split()
        self.language = words[0] if words else ""
        self.attrs = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        self.lines = lines

    def where(self):
        return f"{os.path.relpath(self.doc, REPOSITORY)}:{self.line}"


def blocks(doc):
    with open(doc) as f:
        lines = f.read().split("\n")
    found = []
    i = 0
    while i < len(lines):
        match = re.match(r"^(```+)(.*)$", lines[i])
        if not match:
            i += 1
            continue
        fence, start = match.group(1), i
        body = []
        i += 1
        while i < len(lines) and not re.match(rf"^{fence}\s*$", lines[i]):
            body.append(lines[i])
            i += 1
        if i == len(lines):
            raise ValueError(f"{doc}:{start + 1}: fenced block never closed")
        found.append(Block(doc, start + 1, match.group(2).strip(), body))
        i += 1
    return found


def matches(expected, actual):
    """Line by line; an expected line "..." matches any number of actual lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and matches(expected[1:], actual[1:])


class Document:
    def __init__(self, zelkc, doc, tmp):
        self.doc = doc
        self.tmp = tmp
        self.env = dict(os.environ, TZ="UTC", LC_ALL="C",
                        PATH=os.path.dirname(zelkc) + os.pathsep + os.environ.get("PATH", ""),
                        ZELK4=f"-i {os.path.join(REPOSITORY, 'lib', 'cpp')}")
        self.zelkc = zelkc
        self.failures = []
        self.ran = 0

    def fail(self, block, message):
        self.failures.append(f"{block.where()}: {message}")

    def write(self, block):
        path = os.path.join(self.tmp, block.attrs["file"])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("\n".join(block.lines) + "\n")

    def console(self, block):
        steps = []
        for line in block.lines:
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif steps:
                steps[-1][1].append(line)
            else:
                return self.fail(block, f"a transcript starts with a command, not {line!r}")
        for command, expected in steps:
            result = subprocess.run(["/bin/sh", "-c", command], cwd=self.tmp, env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    timeout=RUN_TIMEOUT)
            self.ran += 1
            actual = result.stdout.split("\n")
            if actual[-1] == "":
                actual.pop()
            if result.returncode != 0:
                self.fail(block, f"$ {command}\nexit status {result.returncode}:\n"
                          + result.stdout)
            elif not matches(expected, actual):
                self.fail(block, f"$ {command}\n--- expected\n" + "\n".join(expected)
                          + "\n--- actual\n" + result.stdout)

    def case(self, block):
        path = os.path.join(self.tmp, f"block{block.line}.case")
        with open(path, "w") as f:
            f.write("\n".join(block.lines) + "\n")
        result = subprocess.run([sys.executable, os.path.join(REPOSITORY, "tests",
                                                              "e2e_runner.py"),
                                 "--zelkc", self.zelkc, path], capture_output=True, text=True,
                                timeout=RUN_TIMEOUT)
        self.ran += 1
        if result.returncode != 0:
            self.fail(block, "the case does not pass:\n" + result.stdout + result.stderr)

    def play(self):
        for block in blocks(self.doc):
            if "file" in block.attrs:
                self.write(block)
            elif block.language == "4zk":
                self.fail(block, "a script without file=PATH: every script must run")
            if block.language == "console":
                self.console(block)
            elif block.language == "case":
                self.case(block)


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    zelkc = os.path.abspath(sys.argv[1])
    failed = False
    for doc in sys.argv[2:]:
        with tempfile.TemporaryDirectory(prefix="zelkc_docs_") as tmp:
            document = Document(zelkc, os.path.abspath(doc), os.path.realpath(tmp))
            document.play()
        for failure in document.failures:
            print(f"FAIL {failure}", file=sys.stderr)
        failed = failed or bool(document.failures)
        if document.ran == 0:
            print(f"FAIL {doc}: no example was run", file=sys.stderr)
            failed = True
        print(f"{doc}: {document.ran} examples run, {len(document.failures)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
