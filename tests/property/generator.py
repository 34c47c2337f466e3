"""Random projects and random edits for the incremental-build property test.

Every include line comes from a template that states what the scanner reads from it and what a
compiler includes (the rules are listed in project_model.py). Templates keep to whole lines and
close every comment they open, so any sequence of them reads as the sum of its parts.
"""

import posixpath

from project_model import Item, Project, SourceFile

WORDS = ("note", "see below", "it's fine", "a \"quoted\" word", "x * y", "**", "#include?",
         "TODO", "don't")
BLANKS = (" ", "  ", "\t", " \t ", "\f", "\v ")
QUOTE, ESCAPED_QUOTE = '"', '\\"'
HEADER_NAMES = ("config.h", "util.h", "types.h", "list.h", "io.h", "common.h", "defs.h",
                "api.h", "map.h", "str.h", "log.h", "version.h")


def mark(form, name):
    return f'"{name}"' if form == "q" else f"<{name}>"


class Context:
    """What a template may ask for: random choices, fresh identifiers and include names."""

    def __init__(self, rng, mended, crlf, pick):
        self.rng = rng
        self.mended = mended
        self.crlf = crlf
        self.pick = pick  # pick(compiled, form=None) -> (form, name)
        self.serial = rng.randrange(10 ** 6)

    def ident(self, stem="v"):
        self.serial += 1
        return f"{stem}_{self.serial}"

    def word(self):
        return self.rng.choice(WORDS)

    def blank(self):
        return self.rng.choice(BLANKS[:4]) if self.rng.random() < 0.9 else self.rng.choice(BLANKS)


# ---- Include lines both the scanner and a compiler act on.

def t_plain(c):
    form, name = c.pick(True)
    return Item(f"#include {mark(form, name)}\n", [(form, name)], [(form, name)], "plain")


def t_blanks(c):
    # Blanks before and after the hash and before the name.
    form, name = c.pick(True)
    text = f"{c.blank()}#{c.blank()}include{c.blank()}{mark(form, name)}{c.blank()}\n"
    return Item(text, [(form, name)], [(form, name)], "blanks")


def t_tight(c):
    form, name = c.pick(True)
    return Item(f"#include{mark(form, name)}\n", [(form, name)], [(form, name)], "tight")


def t_trailing_comment(c):
    form, name = c.pick(True)
    tail = c.rng.choice([f"// {c.word()}", f"/* {c.word()} */", f"/* {c.word()}\n   {c.word()} */",
                         f"/** {c.word()}\n **/"])
    return Item(f"#include {mark(form, name)} {tail}\n", [(form, name)], [(form, name)],
                "trailing comment")


def t_comment_first(c):
    # A block comment before the hash on the same line, or one ending there after line ends:
    # across lines the scanner skips comments before it looks for the hash.
    form, name = c.pick(True)
    lead = c.rng.choice([f"/* {c.word()} */ ", "/*** stars ***/", "/* a * b **/ ",
                         f"/* {c.word()}\n   {c.word()} */ ", "/**/", f"/** {c.word()}\n **/"])
    return Item(f"{lead}#include {mark(form, name)}\n", [(form, name)], [(form, name)],
                "comment first")


def t_comments_inside(c):
    # Same-line comments between the hash, the keyword and the name are white space.
    form, name = c.pick(True)
    text = c.rng.choice([f"#/* {c.word()} */include/**/{mark(form, name)}\n",
                         f"# /* a */ include /* b */ {mark(form, name)} /* c */\n"])
    return Item(text, [(form, name)], [(form, name)], "comments inside")


def t_after_line_comment(c):
    # "//" ends at its line end, which it consumes: the next line is a fresh start.
    form, name = c.pick(True)
    return Item(f"// {c.word()}\n#include {mark(form, name)}\n", [(form, name)], [(form, name)],
                "after line comment")


def t_after_comment_tail(c):
    # A line of code whose comment closes on a later line: that later line is skipped to its
    # end, and the include on the line after it is seen.
    form, name = c.pick(True)
    text = (f"int {c.ident()} = 1; /* {c.word()}\n   {c.word()} */ int {c.ident()} = 2;\n"
            f"#include {mark(form, name)}\n")
    return Item(text, [(form, name)], [(form, name)], "after comment tail")


def t_after_other_directive(c):
    # A directive that is no include is skipped like any line, its comment across line ends
    # included.
    form, name = c.pick(True)
    first = c.rng.choice([f"#define {c.ident('M').upper()} /* {c.word()}\n   {c.word()} */ 1\n",
                          f"#define {c.ident('M').upper()} 1\n", "#pragma once\n",
                          "#if 1\n#endif\n"])
    return Item(first + f"#include {mark(form, name)}\n", [(form, name)], [(form, name)],
                "after other directive")


def t_after_division(c):
    # A line that begins with a slash starting no comment is skipped like any code line.
    form, name = c.pick(True)
    text = f"int {c.ident()} = 10\n    / 2;\n#include {mark(form, name)}\n"
    return Item(text, [(form, name)], [(form, name)], "after division")


def t_two_on_a_line(c):
    # After the name the rest of the line is skipped, through a comment into the line where it
    # closes: the second include is neither seen nor (being extra tokens) compiled.
    form, name = c.pick(True)
    form2, name2 = c.pick(False)
    text = f"#include {mark(form, name)} /* {c.word()}\n */ #include {mark(form2, name2)}\n"
    return Item(text, [(form, name)], [(form, name)], "two on a line")


def t_continued_line_comment(c):
    # A compiler continues a "//" comment that ends with a backslash onto the next line; the
    # scanner does not join lines there, so it sees an include that is not compiled.
    form, name = c.pick(False)
    return Item(f"// {c.word()} \\\n#include {mark(form, name)}\n", [(form, name)], [],
                "continued line comment")


# ---- Lines that hold an include to neither the scanner nor a compiler.

def n_hidden(c):
    form, name = c.pick(False)
    m = mark(form, name)
    text = c.rng.choice([
        f"/* #include {m} */\n",
        f"/*\n#include {m}\n */\n",
        f"/*/ #include {m} */\n",           # the star of "/*" cannot close it
        f"int {c.ident()}; // #include {m}\n",
        f"// #include {m}\n",
        f"int {c.ident()}; /* {c.word()}\n   {c.word()} */ #include {m}\n",
        f"int {c.ident()}; #include {m}\n",  # not first on its line
        f"#\ninclude {m}\n",                 # the line ends inside the directive
        f"static const char *{c.ident('s')} = \"#include {m.replace(QUOTE, ESCAPED_QUOTE)}\";\n",
    ])
    return Item(text, [], [], "none")


# ---- Lines that only make sense where a compiler skips them (inside #if 0): the scanner
# still reads what their rules give, a compiler would reject them.

def h_split_keyword(c):
    form, name = c.pick(False)
    text = c.rng.choice([f"#inc/**/lude {mark(form, name)}\n",
                         f"#in/* {c.word()} */clude {mark(form, name)}\n",
                         f"#includ/**/e{mark(form, name)}\n"])
    return Item(text, [(form, name)], [], "split keyword")


def with_inserted(c, name, insert):
    """name with insert placed somewhere, never right after a slash (that would make "//")."""
    places = [i for i in range(len(name) + 1) if i == 0 or name[i - 1] != "/"]
    i = c.rng.choice(places)
    return name[:i] + insert + name[i:]


def h_blank_in_name(c):
    # White space inside a name is dropped.
    form, name = c.pick(False, form="a" if c.mended else None)
    spelt = with_inserted(c, name, c.rng.choice([" ", "  ", "\t"]))
    return Item(f"#include {mark(form, spelt)}\n", [(form, name)], [], "blank in name")


def h_comment_in_name(c):
    # A same-line comment inside a name is removed.
    form, name = c.pick(False, form="a" if c.mended else None)
    return Item(f"#include {mark(form, with_inserted(c, name, '/*c*/'))}\n", [(form, name)], [],
                "comment in name")


def h_backslash(c):
    # A backslash reads as a slash.
    form, name = c.pick(False)
    if "/" not in name:
        return Item(f"#include {mark(form, name)}\n", [(form, name)], [], "plain in #if 0")
    spelt = name.replace("/", "\\", 1)
    return Item(f"#include {mark(form, spelt)}\n", [(form, spelt)], [], "backslash")


def h_nothing(c):
    form, name = c.pick(False)
    m = mark(form, name)
    text = c.rng.choice([
        f"#include {m[:-1]}\n",                        # unterminated
        '#include ""\n', "#include <>\n",               # empty
        f"#define {c.ident('H').upper()} {m}\n#include {c.ident('H').upper()}\n",
        f"#includes {m}\n", f"#include_next {m}\n",
        f"#include\n{m}\n",                            # the line ends before the name
    ])
    return Item(text, [], [], "none in #if 0")


def h_broken_keyword(c):
    # A comment that crosses a line end inside the keyword ends the directive; the scan goes
    # on right after the comment, in the middle of a line that is then skipped.
    form, name = c.pick(False)
    return Item(f"#incl/* {c.word()}\n */ude {mark(form, name)}\n", [], [], "broken keyword")


def h_wrong_case(c):
    form, name = c.pick(False)
    spelt = name.swapcase()
    return Item(f"#include {mark(form, spelt)}\n", [(form, spelt)], [], "wrong case")


# ---- The four constructs the scanner is to be mended for (the --mended-scanner option).

def f_literal_with_comment_opener(c):
    form, name = c.pick(True)
    literal = c.rng.choice(['"src/*.c"', '"a\\"/*b"', '"/*"', '"*/*"'])
    first = c.rng.choice([f"static const char *{c.ident('s')} = {literal};\n",
                          f"static const char {c.ident('q')}[] = {{'\\'', 0}}; "
                          f"static const char *{c.ident('s')} = {literal};\n",
                          f"int {c.ident()} = '\"'; "
                          f"static const char *{c.ident('s')} = {literal};\n"])
    return Item(first + f"#include {mark(form, name)}\n", [(form, name)], [(form, name)],
                "literal with comment opener")


def f_continued_directive(c):
    form, name = c.pick(True)
    m = mark(form, name)
    choices = [f"#include \\\n{m}\n", f"#inc\\\nlude {m}\n", f"#\\\ninclude {m}\n"]
    if len(name) > 1:
        k = c.rng.randrange(1, len(name))
        choices.append(f"#include {m[0]}{name[:k]}\\\n{name[k:]}{m[-1]}\n")
    return Item(c.rng.choice(choices), [(form, name)], [(form, name)], "continued directive")


def f_comment_across_lines_in_directive(c):
    form, name = c.pick(True)
    m = mark(form, name)
    text = c.rng.choice([f"#include /* {c.word()}\n   {c.word()} */ {m}\n",
                         f"# /* {c.word()}\n */ include {m}\n"])
    return Item(text, [(form, name)], [(form, name)], "comment across lines in directive")


def f_double_slash(c):
    form, name = c.pick(True, form="q")
    spelt = name.replace("/", "//", 1) if "/" in name else ".//" + name
    return Item(f"#include \"{spelt}\"\n", [("q", spelt)], [("q", spelt)], "double slash")


ACTIVE = [(t_plain, 6), (t_blanks, 3), (t_tight, 2), (t_trailing_comment, 2),
          (t_comment_first, 2), (t_comments_inside, 2), (t_after_line_comment, 2),
          (t_after_comment_tail, 1), (t_after_other_directive, 1), (t_after_division, 1),
          (t_two_on_a_line, 1)]
OLD_RULES_ONLY = [(t_continued_line_comment, 1)]
HIDDEN = [(h_split_keyword, 2), (h_blank_in_name, 2), (h_comment_in_name, 2), (h_backslash, 2),
          (h_nothing, 3), (h_wrong_case, 1)]
HIDDEN_OLD_RULES_ONLY = [(h_broken_keyword, 1)]
MENDED = [(f_literal_with_comment_opener, 2), (f_continued_directive, 2),
         (f_comment_across_lines_in_directive, 2), (f_double_slash, 1)]


def weighted(rng, table):
    total = sum(w for _, w in table)
    x = rng.uniform(0, total)
    for entry, w in table:
        x -= w
        if x <= 0:
            return entry
    return table[-1][0]


def active_table(c):
    table = list(ACTIVE) + ([] if c.mended else OLD_RULES_ONLY)
    if c.mended:
        table += [(f, w) for f, w in MENDED if not (f is f_continued_directive and c.crlf)]
    return table


def inner_table(c):
    return active_table(c) + HIDDEN + ([] if c.mended else HIDDEN_OLD_RULES_ONLY) + [(n_hidden, 3)]


def skipped(c):
    """An item for a part a compiler skips: nothing it names is compiled."""
    pick = c.pick
    c.pick = lambda compiled, form=None: pick(False, form)
    try:
        return weighted(c.rng, inner_table(c))(c)
    finally:
        c.pick = pick


def w_conditional(c):
    # The scanner reads every branch; a compiler only the one taken (an #ifdef counts as
    # taken for the fake compiler).
    shape = c.rng.randrange(6)
    if shape == 0:
        inner = skipped(c)
        return Item(f"#if 0\n{inner.text}#endif\n", inner.seen, [], "#if 0: " + inner.label)
    if shape == 1:
        inner, taken = skipped(c), weighted(c.rng, active_table(c))(c)
        return Item(f"#if 0\n{inner.text}#else\n{taken.text}#endif\n", inner.seen + taken.seen,
                    taken.compiled, "#if 0 #else: " + inner.label)
    if shape == 2:
        taken, inner = weighted(c.rng, active_table(c))(c), skipped(c)
        return Item(f"#if 1\n{taken.text}#else\n{inner.text}#endif\n", taken.seen + inner.seen,
                    taken.compiled, "#if 1 #else: " + inner.label)
    if shape == 3:
        taken = weighted(c.rng, active_table(c))(c)
        return Item(f"#ifdef {c.ident('HAVE').upper()}\n{taken.text}#endif\n", taken.seen,
                    taken.compiled, "#ifdef: " + taken.label)
    if shape == 4:
        inner = skipped(c)
        return Item(f"#if 0\n#if 1\n{inner.text}#endif\n#endif\n", inner.seen, [],
                    "nested #if 0: " + inner.label)
    inner, taken, other = skipped(c), weighted(c.rng, active_table(c))(c), skipped(c)
    return Item(f"#if 0\n{inner.text}#elif 1\n{taken.text}#else\n{other.text}#endif\n",
                inner.seen + taken.seen + other.seen, taken.compiled, "#elif: " + taken.label)


def include_item(c):
    kind = c.rng.random()
    if kind < 0.6:
        return weighted(c.rng, active_table(c))(c)
    if kind < 0.75:
        return n_hidden(c)
    return w_conditional(c)


def filler(c):
    choices = [
        f"int {c.ident('f')}(void) {{ return {c.rng.randrange(100)}; }}\n",
        f"static int {c.ident()} = {c.rng.randrange(1, 99)} / {c.rng.randrange(1, 9)};\n",
        f"static const char *{c.ident('s')} = \"plain text\";\n",
        f"static const char {c.ident('c')} = '\"';\n",
        f"static const char {c.ident('c')} = '\\'';\n",
        f"static const char {c.ident('c')} = '#';\n",
        f"/* {c.word()} and \"quotes\" */\n",
        f"// {c.word()}\n",
        f"/*\n * {c.word()}\n * {c.word()}\n */\n",
        f"#define {c.ident('D').upper()} 1\n",
        f"#define {c.ident('F').upper()}(x) ((x) + 1)\n",
        "\n", "   \n", "#pragma once\n",
        "#if 0\n#error not built\n#endif\n",
    ]
    return Item(c.rng.choice(choices))


# ---- Projects and edits.

class Generator:
    """Makes a project and then edits it; every edit reports what it changed."""

    def __init__(self, rng, mended, growing_names=False):
        self.rng = rng
        self.mended = mended
        # The analyser keeps names as written ("a/../b/x.h"), so an include cycle through names
        # with "." or ".." parts makes ever longer names of the same files until the system
        # refuses them, and then the include paths are searched instead. Unless asked for,
        # such names are written only in sources, and nothing includes a source: every name
        # made then has a bounded length.
        self.growing_names = growing_names
        self.serial = 0
        self.project = None

    def fresh(self, stem):
        self.serial += 1
        return f"{stem}{self.serial}"

    # -- include names

    def name_options(self, including, target):
        """Ways to write an include of target in including that are meant to reach it (a
        quoted name next to including, names through each include path). The rules decide
        what they reach in the end: a file of the same name may come first."""
        p = self.project
        folder = posixpath.dirname(including)
        relative = posixpath.relpath(target, folder or ".")
        options = []
        dots_allowed = self.growing_names or including in p.sources()
        if dots_allowed or not relative.startswith(".."):
            options.append(("q", relative))
        if dots_allowed and not relative.startswith(".."):
            options.append(("q", "./" + relative))
        for written, folder_of_path in zip(p.include_paths, p.include_dirs()):
            if folder_of_path == "":
                rest = target
            elif target.startswith(folder_of_path + "/"):
                rest = target[len(folder_of_path) + 1:]
            else:
                continue
            options += [("q", rest), ("a", rest), ("a", rest)]
        return options

    def name_for(self, including, target, form):
        options = [o for o in self.name_options(including, target) if form is None or o[0] == form]
        return self.rng.choice(options) if options else None

    def missing_name(self):
        stem = self.rng.choice(["gone", "nowhere/x", "sys/none", "old"])
        return f"{stem}_{self.rng.randrange(1000)}.h"

    def picker(self, including, forced=None):
        """The pick function of a template's context for an include written in including.
        forced: the file that the first compiled include is meant to reach."""
        p = self.project
        state = {"forced": forced}

        def pick(compiled, form=None):
            target_forced = state.pop("forced", None) if compiled else None
            targets = p.headers() or [including]
            if self.growing_names and self.rng.random() < 0.05:
                targets = p.sources()  # a source may include another one
            if compiled or self.rng.random() < 0.65:
                for attempt in range(60):
                    target = target_forced or self.rng.choice(targets)
                    choice = self.name_for(including, target, form)
                    if choice is None:
                        continue
                    reached = p.resolve(including, *choice)
                    if compiled and reached is None:
                        continue
                    if target_forced and reached != target_forced and attempt < 50:
                        continue  # a file of the same name comes first: try another name
                    return choice
                if compiled:
                    # Any reachable target will do; a file can at least name itself.
                    for target in [including] + targets:
                        choice = self.name_for(including, target, form)
                        if choice is not None and p.resolve(including, *choice) is not None:
                            return choice
                    raise RuntimeError(f"no include name written in {including} reaches a file")
            return (form or self.rng.choice("qa"), self.missing_name())

        return pick

    def context(self, path, forced=None):
        f = self.project.files.get(path)
        return Context(self.rng, self.mended, f.crlf if f else False, self.picker(path, forced))

    def insert(self, path, item):
        items = self.project.files[path].items
        items.insert(self.rng.randint(0, len(items)), item)

    # -- the first tree

    def new_project(self):
        rng = self.rng
        bases = rng.sample(["inc", "include", "api/public", "third/lib/include", "src/shared"],
                           rng.randint(1, 3))
        paths = []
        for base in bases:
            style = rng.random()
            paths.append(base + "/" if style < 0.25 else "./" + base if style < 0.4 else base)
        if rng.random() < 0.1:
            paths.insert(rng.randint(0, len(paths)), "")
        p = self.project = Project(paths)
        src_dirs = ["src"] + rng.sample(["src/core", "src/core/impl", "src/app", "src/util/text"],
                                        rng.randint(0, 3))
        header_dirs = list(src_dirs) + [posixpath.normpath(b) for b in bases] + ["private/detail"]
        for base in bases:
            if rng.random() < 0.6:
                header_dirs.append(base + "/" + rng.choice(["sys", "net/ipv4", "detail"]))
        for folder in src_dirs + header_dirs:
            p.add_dir(posixpath.normpath(folder))
        self.header_dirs = sorted(set(posixpath.normpath(d) for d in header_dirs))
        self.src_dirs = sorted(set(src_dirs))
        for _ in range(rng.randint(4, 18)):
            self.add_empty(self.header_path(), header=True)
        for _ in range(rng.randint(2, 10)):
            self.add_empty(self.source_path(), header=False)
        for path in list(p.files):
            self.fill(path)
        self.large = []
        for path in rng.sample(sorted(p.files), min(len(p.files), rng.choice([0, 1, 1, 2]))):
            self.make_large(path)
        return p

    def header_path(self):
        for _ in range(100):
            path = posixpath.join(self.rng.choice(self.header_dirs), self.rng.choice(HEADER_NAMES))
            if path not in self.project.files:
                return path
        return posixpath.join(self.rng.choice(self.header_dirs), self.fresh("extra") + ".h")

    def source_path(self):
        while True:
            path = posixpath.join(self.rng.choice(self.src_dirs), self.fresh("unit") + ".c")
            if path not in self.project.files:
                return path

    def add_empty(self, path, header):
        rng = self.rng
        guard = None
        if header:
            # Include cycles need a guard, for a real compiler as much as for the fake one.
            guard = rng.choice(["pragma", self.fresh("GUARD_") + "_H", self.fresh("G") + "_H"])
        f = SourceFile(path, [], guard=guard, crlf=rng.random() < 0.1,
                       final_newline=rng.random() > 0.15)
        self.project.add_file(f)
        return f

    def fill(self, path, includes=None):
        rng = self.rng
        is_source = path.endswith(".c")
        if includes is None:
            includes = rng.randint(1, 5) if is_source else rng.randint(0, 4)
        for _ in range(includes):
            self.insert(path, include_item(self.context(path)))
        for _ in range(rng.randint(0, 4)):
            self.insert(path, filler(self.context(path)))
        if is_source:
            self.project.files[path].items.append(Item("int main_%d(void) { return 0; }\n"
                                                       % rng.randrange(10 ** 6)))
        if rng.random() < 0.3:
            # An include as the very last line (without a line end in some files).
            self.project.files[path].items.append(
                weighted(rng, active_table(self.context(path)))(self.context(path)))

    def make_large(self, path):
        """Pads that put the read block boundaries into the items that follow them; past the
        size the scanner reads whole, the file is read block by block."""
        rng = self.rng
        f = self.project.files[path]
        pads = rng.randint(1, 3) if rng.random() < 0.3 else rng.randint(18, 24)
        self.large.append(path)
        for _ in range(pads):
            # Most often the boundary falls into the first few bytes of the include line, and
            # the line names a header of its own, so that nothing else hides a misread.
            into = rng.randint(0, 8) if rng.random() < 0.6 else rng.randint(0, 48)
            own = posixpath.join(rng.choice(self.header_dirs), self.fresh("block") + ".h")
            self.add_empty(own, header=True)
            self.fill(own, includes=rng.randint(0, 1))
            c = self.context(path, forced=own)
            line = weighted(rng, active_table(c))(c) if rng.random() < 0.8 else include_item(c)
            at = rng.randint(0, len(f.items))
            f.items[at:at] = [Item("", pad=(rng.randint(200, 65536), into)), line]

    # -- edits: each returns (description, changed paths, equal-time paths, objects to delete)

    def edit(self):
        rng = self.rng
        p = self.project
        while True:
            kind = weighted(rng, [("touch header", 3), ("touch source", 2), ("touch equal", 1),
                                  ("touch what a large file includes", 2),
                                  ("edit text", 2), ("add include", 4), ("remove include", 3),
                                  ("add header and include it", 2), ("add header", 1),
                                  ("delete object", 2), ("delete header", 2), ("add source", 1),
                                  ("line ends", 1), ("nothing", 0.3)])
            done = getattr(self, "edit_" + kind.replace(" ", "_"))()
            if done is not None:
                description, changed, equal, deleted = done
                return f"{kind}: {description}", changed, equal, deleted

    def any_file(self):
        return self.rng.choice(sorted(self.project.files))

    def edit_touch_header(self):
        headers = self.project.headers()
        if headers:
            path = self.rng.choice(headers)
            return path, [path], [], []

    def edit_touch_what_a_large_file_includes(self):
        # Block boundaries lie in these files' include lines: a misread shows when the file
        # that the line names changes.
        p = self.project
        large = [path for path in self.large if path in p.files]
        if large:
            path = self.rng.choice(large)
            reached = sorted(set(p.direct(path)))
            if reached:
                target = self.rng.choice(reached)
                return f"{target} (included by {path})", [target], [], []

    def edit_touch_source(self):
        path = self.rng.choice(self.project.sources())
        return path, [path], [], []

    def edit_touch_equal(self):
        # Set to the objects' own time: equal times are no reason to rebuild.
        path = self.any_file()
        return path, [], [path], []

    def edit_edit_text(self):
        path = self.any_file()
        self.insert(path, filler(self.context(path)))
        return path, [path], [], []

    def edit_add_include(self):
        path = self.any_file()
        item = include_item(self.context(path))
        self.insert(path, item)
        return f"{path} gets [{item.label}] {item.text!r}", [path], [], []

    def edit_remove_include(self):
        p = self.project
        places = [(path, i) for path in sorted(p.files)
                  for i, item in enumerate(p.files[path].items) if item.is_include()]
        if places:
            path, i = self.rng.choice(places)
            item = p.files[path].items.pop(i)
            return f"{path} loses [{item.label}] {item.text!r}", [path], [], []

    def new_header_path(self):
        rng = self.rng
        p = self.project
        unresolved = sorted({(path, name) for path in p.files for form, name in p.files[path].seen()
                             if p.resolve(path, form, name) is None and "\\" not in name
                             and not name.startswith("/") and ".." not in name
                             and not name.endswith(".c")})
        if unresolved and rng.random() < 0.3:
            # Make a name that some include line already reads come true.
            including, name = rng.choice(unresolved)
            folder = rng.choice([posixpath.dirname(including)] + p.include_dirs())
            path = posixpath.normpath(posixpath.join(folder, name))
            if path not in p.files and path not in p.dirs and not path.startswith(".."):
                if all(d not in p.files for d in self.parents(path)):
                    return path
        if rng.random() < 0.3:
            # A new folder.
            folder = posixpath.join(rng.choice(self.header_dirs), self.fresh("sub"))
            self.header_dirs.append(folder)
            return posixpath.join(folder, rng.choice(HEADER_NAMES))
        return self.header_path()

    @staticmethod
    def parents(path):
        while True:
            path = posixpath.dirname(path)
            if not path:
                return
            yield path

    def edit_add_header(self):
        path = self.new_header_path()
        self.add_empty(path, header=True)
        self.fill(path, includes=self.rng.randint(0, 2))
        return path, [path], [], []

    def edit_add_header_and_include_it(self):
        path = self.new_header_path()
        self.add_empty(path, header=True)
        self.fill(path, includes=self.rng.randint(0, 2))
        including = self.rng.choice([f for f in sorted(self.project.files) if f != path])
        c = self.context(including, forced=path)
        item = weighted(self.rng, active_table(c))(c)
        self.insert(including, item)
        return f"{path}, included by {including} as {item.text!r}", [path, including], [], []

    def edit_delete_object(self):
        source = self.rng.choice(self.project.sources())
        return source, [], [], [source]

    def edit_delete_header(self):
        p = self.project
        reached = p.includers()
        unused = [h for h in p.headers() if h not in reached]
        if unused:
            path = self.rng.choice(unused)
            del p.files[path]
            return f"{path} (deleted)", [], [], []

    def edit_add_source(self):
        path = self.source_path()
        self.add_empty(path, header=False)
        self.fill(path)
        return path, [path], [], []

    def edit_line_ends(self):
        path = self.any_file()
        f = self.project.files[path]
        if self.rng.random() < 0.5:
            f.final_newline = not f.final_newline
            what = "final line end " + ("added" if f.final_newline else "removed")
        else:
            if not f.crlf and any("\\\n" in item.text for item in f.items):
                return None  # the continuation constructs keep to plain line ends
            f.crlf = not f.crlf
            what = "CR LF" if f.crlf else "LF"
        return f"{path}: {what}", [path], [], []

    def edit_nothing(self):
        return "", [], [], []
