#!/usr/bin/env python3
"""A stand-in C compiler and linker for the incremental-build property test.

usage: fake_cc.py -c SOURCE -o OBJECT [-IDIR]...     compile
       fake_cc.py -o PROGRAM OBJECT...                link

It preprocesses the way a C compiler does as far as includes go, and writes into the object the
name and a digest of every file it read, so an object tells which contents it was made from: the
test compares each object with what compiling the current tree gives. The test imports this file
for that, so the judge of an object's contents is this code and not the build tool under test.

What it reads like a compiler (and the include scanner does not): line splicing comes first,
string and character literals are tokens that never open a comment, a comment is one space (so
a "#" after a comment that spans lines still begins a directive), `#if 0` / `#elif 0` branches
are skipped. Every other condition counts as true, which can only make it read more files than a
real compiler would. Each file is read once however often it is included (an include guard's
effect), which also makes include cycles harmless. A missing active include is an error, as it
would be for a compiler.
"""

import hashlib
import os
import re
import sys

DIRECTIVE = re.compile(r"^[ \t\f\v]*#[ \t\f\v]*([A-Za-z_][A-Za-z0-9_]*)?(.*)$", re.M)
QUOTED = re.compile(r'[ \t\f\v]*"([^"]*)"')
ANGLED = re.compile(r"[ \t\f\v]*<([^>]*)>")


class CompileError(Exception):
    pass


# A string or character literal (running to its unescaped closing mark, or unterminated to the
# line end), a block comment (unterminated: to the end of the file) or a line comment.
TOKEN = re.compile(r""""(?:\\.|[^"\\\n])*"?|'(?:\\.|[^'\\\n])*'?|/\*(?:.*?\*/|.*\Z)|//[^\n]*""", re.S)


def logical_text(raw):
    """The text after line splicing, with every comment replaced by one space."""
    text = raw.replace("\r\n", "\n").replace("\\\n", "")
    return TOKEN.sub(lambda m: m.group(0) if m.group(0)[0] in "\"'" else " ", text)


def active_includes(raw):
    """The (form, name) of every include a compiler acts on, in order; form is 'q' or 'a'."""
    found = []
    # One entry per open conditional: (enclosing part active, this branch active, one taken).
    stack = []
    active = True
    for match in DIRECTIVE.finditer(logical_text(raw)):
        line = match.group(0)
        word, rest = match.group(1) or "", match.group(2)
        if word in ("if", "ifdef", "ifndef"):
            taking = word != "if" or rest.strip() != "0"
            stack.append((active, taking, taking))
            active = active and taking
        elif word in ("elif", "else") and stack:
            outer, _, taken = stack[-1]
            taking = not taken and (word == "else" or rest.strip() != "0")
            stack[-1] = (outer, taking, taken or taking)
            active = outer and taking
        elif word == "endif" and stack:
            active = stack.pop()[0]
        elif word == "include" and active:
            quoted = QUOTED.match(rest)
            angled = ANGLED.match(rest)
            if quoted:
                found.append(("q", quoted.group(1)))
            elif angled:
                found.append(("a", angled.group(1)))
            else:
                raise CompileError(f"#include expects \"FILENAME\" or <FILENAME>: {line.strip()}")
    return found


class Compiler:
    """Compiles sources of one tree; remembers what each file's text yields, by its text."""

    def __init__(self, include_dirs, root="."):
        self.include_dirs = include_dirs
        self.root = root
        self.includes_of_text = {}

    def read(self, path):
        with open(os.path.join(self.root, path), "rb") as f:
            return f.read()

    def resolve(self, including, form, name):
        folders = ([os.path.dirname(including)] if form == "q" else []) + self.include_dirs
        for folder in folders:
            candidate = os.path.join(folder, name)
            if os.path.isfile(os.path.join(self.root, candidate)):
                return os.path.normpath(candidate)
        mark = '""' if form == "q" else "<>"
        raise CompileError(f"{including}: {mark[0]}{name}{mark[1]}: No such file or directory")

    def files_read(self, source):
        """Every file the compile reads, in the order first read, each with its bytes."""
        order = []
        seen = set()
        pending = [os.path.normpath(source)]
        while pending:
            path = pending.pop()
            if path in seen:
                continue
            seen.add(path)
            raw = self.read(path)
            order.append((path, raw))
            key = raw
            if key not in self.includes_of_text:
                self.includes_of_text[key] = active_includes(raw.decode("latin-1"))
            # Depth first in include order, as a preprocessor reads them.
            for form, name in reversed(self.includes_of_text[key]):
                pending.append(self.resolve(path, form, name))
        return order

    def object_text(self, source):
        lines = [f"fake object of {os.path.normpath(source)}\n"]
        for path, raw in self.files_read(source):
            lines.append(f"{path} {hashlib.sha256(raw).hexdigest()}\n")
        return "".join(lines)


def program_text(objects, root="."):
    """The objects in sorted order, so the program does not depend on the order given."""
    lines = ["fake program\n"]
    for obj in sorted(objects):
        with open(os.path.join(root, obj), "rb") as f:
            lines.append(f"{obj} {hashlib.sha256(f.read()).hexdigest()}\n")
    return "".join(lines)


def write(path, text):
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main(argv):
    compile_only = False
    output = None
    include_dirs = []
    inputs = []
    args = iter(argv)
    for arg in args:
        if arg == "-c":
            compile_only = True
        elif arg == "-o":
            output = next(args, None)
        elif arg.startswith("-I"):
            include_dirs.append(arg[2:])
        else:
            inputs.append(arg)
    if output is None or not inputs or (compile_only and len(inputs) != 1):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        text = (Compiler(include_dirs).object_text(inputs[0]) if compile_only
                else program_text(inputs))
    except (CompileError, OSError) as error:
        print(f"fake_cc: {error}", file=sys.stderr)
        return 1
    write(output, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
