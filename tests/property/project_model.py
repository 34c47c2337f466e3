"""The random C project of the incremental-build property test, and what the include scanner
must find in it.

A project is a description: files made of items, each item a piece of text that declares which
include names the scanner reads from it and which the compiler acts on. The expected builds
follow from the description alone (resolution and closure below), never from the build tool.

The scanner's rules, which every template below is written against:
- It does not preprocess: conditions, macros and string literals are not looked at, so an
  include inside `#if 0` counts like any other.
- Across lines it skips white space and comments ("//" to the line end, "/*" to the next "*/",
  where the star of the opening cannot close it and a run of stars before the slash does).
  The first other character of a line decides: '#' starts a directive, anything else makes it
  skip the rest of the line.
- Skipping the rest of a line ends at the line end, except that a "/*" met on the way is skipped
  to its "*/" (possibly lines later) and the skip goes on to the end of that later line.
- In a directive, characters are read within the line: white space and same-line comments
  vanish, so "# include", "#inc/**/lude" and "<my file.h>" (naming myfile.h) all work; a line
  end, a "//" or a block comment that crosses a line end ends the directive with nothing
  recorded (after such a comment the scan goes on right behind it). The seven letters of
  "include" must follow the '#'; then '<' or '"' opens a name that runs to '>' or '"'. Any other
  form ("#includes", "#include MACRO", "#include_next") and an empty name record nothing.
- A quoted name is looked up next to the including file first, then in the include paths in
  order; an angle name only in the include paths. The first candidate that is a readable file
  wins; a name found nowhere is ignored. A backslash in a name reads as a slash; letter case
  counts.
With the --mended-scanner option the model follows the mended rules instead: string and character
literals never open a comment, and a directive is read after line continuations are joined
and with its comments (also those that cross a line end) as white space, so `#include \`,
`#include /* ... */` across lines and `"sub//x.h"` name what the compiler includes.
"""

import posixpath

BLOCK = 65536  # the scanner's read block; files past this size straddle it


class Item:
    """A piece of a file: whole lines of text, what the scanner reads from it (seen) and what a
    compiler includes (compiled), each a list of (form, name) with form 'q' or 'a'. A pad has
    no text of its own: it fills up to just before a read block's end (see render)."""

    __slots__ = ("text", "seen", "compiled", "label", "pad")

    def __init__(self, text, seen=(), compiled=(), label="filler", pad=None):
        self.text = text
        self.seen = list(seen)
        self.compiled = list(compiled)
        self.label = label
        self.pad = pad  # (at least this many bytes, bytes of the next item before the boundary)

    def is_include(self):
        """Include lines, in whatever disguise, may be removed again; filler stays."""
        return self.label != "filler" and self.pad is None


class SourceFile:
    __slots__ = ("path", "items", "guard", "crlf", "final_newline", "mtime")

    def __init__(self, path, items, guard=None, crlf=False, final_newline=True, mtime=0):
        self.path = path
        self.items = items
        self.guard = guard            # "#ifndef" guard name, "pragma" or None
        self.crlf = crlf
        self.final_newline = final_newline
        self.mtime = mtime            # whole seconds, set on disk exactly

    def seen(self):
        for item in self.items:
            yield from item.seen

    def render(self):
        eol = "\r\n" if self.crlf else "\n"
        pieces = []
        offset = 0

        def put(text):
            nonlocal offset
            text = text.replace("\n", eol)
            pieces.append(text)
            offset += len(text)

        if self.guard == "pragma":
            put("#pragma once\n")
        elif self.guard:
            put(f"#ifndef {self.guard}\n#define {self.guard}\n")
        for item in self.items:
            if item.pad is None:
                put(item.text)
                continue
            least, into = item.pad
            boundary = -(-(offset + least + into) // BLOCK) * BLOCK
            pieces.append(pad_text(boundary - into - offset, eol))
            offset = boundary - into
        if self.guard and self.guard != "pragma":
            put("#endif\n")
        text = "".join(pieces)
        if not self.final_newline and text.endswith(eol):
            text = text[: -len(eol)]
        return text.encode("latin-1")


PAD_LINES = ("/* filler: neither code nor includes */", "int pad_value = 7 / 2;",
             "// filler line", "/*", " * a comment over several lines", " */",
             "static const char pad_text[] = \"plain\";")


def pad_text(length, eol):
    """Exactly length bytes of lines that hold no include; blanks make up the last few."""
    lines = []
    size = 0
    i = 0
    while True:
        line = PAD_LINES[i % len(PAD_LINES)] + eol
        # Only close a block comment's lines as a group, so the pad never ends inside one.
        if i % len(PAD_LINES) == 3:
            group = "".join(p + eol for p in PAD_LINES[3:6])
            if size + len(group) + 64 > length:
                break
            lines.append(group)
            size += len(group)
            i += 3
            continue
        if size + len(line) + 64 > length:
            break
        lines.append(line)
        size += len(line)
        i += 1
    rest = length - size
    if rest >= len(eol) + 2:
        lines.append("//" + "p" * (rest - 2 - len(eol)) + eol)
    else:
        lines.append(" " * rest)  # leading blanks of the next line mean nothing
    return "".join(lines)


class Project:
    """The tree: folders, files (sources under src/ and headers anywhere) and include paths
    as the build script passes them."""

    def __init__(self, include_paths):
        self.include_paths = include_paths  # as written in the script
        self.dirs = {""}
        self.files = {}

    def add_dir(self, path):
        while path not in self.dirs:
            self.dirs.add(path)
            path = posixpath.dirname(path)

    def add_file(self, source_file):
        self.add_dir(posixpath.dirname(source_file.path))
        self.files[source_file.path] = source_file

    def sources(self):
        """What the build script compiles: every .c file under src/."""
        return sorted(p for p in self.files if p.endswith(".c") and p.startswith("src/"))

    def headers(self):
        sources = set(self.sources())
        return sorted(p for p in self.files if p not in sources)

    def include_prefixes(self):
        """The include paths as the analyser keeps them: a separator appended unless empty."""
        return [p if p == "" or p.endswith("/") else p + "/" for p in self.include_paths]

    def include_dirs(self):
        """The include paths as folders of the tree, normalised ("" for the top)."""
        return [posixpath.normpath(p) if p else "" for p in self.include_paths]

    def file_at(self, candidate):
        """The normalised path of the file that opening candidate reaches, or None: every
        folder on the way must exist, as for the system's open."""
        parts = candidate.replace("\\", "/").split("/")
        here = ""
        for part in parts[:-1]:
            if part in ("", "."):
                continue
            if part == "..":
                if here == "":
                    return None  # above the tree: nothing the generator writes
                here = posixpath.dirname(here)
                continue
            here = posixpath.join(here, part) if here else part
            if here not in self.dirs:
                return None
        last = parts[-1]
        if last in ("", ".", ".."):
            return None
        path = posixpath.join(here, last) if here else last
        return path if path in self.files else None

    def resolve(self, including, form, name):
        """What the scanner records for an include name in the file including, or None."""
        candidates = []
        if form == "q":
            folder = posixpath.dirname(including)
            candidates.append(folder + "/" + name if folder else name)
        candidates.extend(prefix + name for prefix in self.include_prefixes())
        for candidate in candidates:
            found = self.file_at(candidate)
            if found is not None:
                return found
        return None

    def direct(self, path):
        found = []
        for form, name in self.files[path].seen():
            target = self.resolve(path, form, name)
            if target is not None:
                found.append(target)
        return found

    def closure(self, path):
        """Every file that path includes, directly or not, each with the file that includes
        it on one shortest path (to explain a verdict)."""
        parent = {}
        queue = [path]
        i = 0
        while i < len(queue):
            for target in self.direct(queue[i]):
                if target not in parent:
                    parent[target] = queue[i]
                    queue.append(target)
            i += 1
        return parent

    def includers(self):
        """For every file, the files with an include line that reaches it."""
        found = {}
        for path in self.files:
            for target in self.direct(path):
                found.setdefault(target, set()).add(path)
        return found
