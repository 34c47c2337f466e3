#!/usr/bin/env python3
"""Editor support stays in step with zelkc.

usage: editor_support_test.py ZELKC EDITORS_DIR

- The TextMate grammar is valid JSON, its includes resolve, its patterns compile, and its
  built-in patterns name exactly the built-ins that `zelkc -api` lists (so a new built-in
  cannot be forgotten, nor a removed one kept).
- The Vim syntax file names exactly the same built-ins; when vim is installed, a sample script
  opened in it gets the file type and the highlight groups it should.
- The bash completion offers every option of the help screen and completes option values
  as files, scripts or folders.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def api_names(zelkc):
    out = subprocess.run([zelkc, "-api"], capture_output=True, text=True, timeout=60).stdout
    names = {m.group(1) for m in re.finditer(r"^([a-z_][a-z0-9_]*)\(", out, re.M)}
    check(len(names) >= 50, f"zelkc -api listed only {len(names)} built-ins")
    return names


def compare_names(what, listed, names):
    missing = sorted(names - listed)
    extra = sorted(listed - names)
    check(not missing, f"{what} lacks the built-ins {' '.join(missing)}")
    check(not extra, f"{what} names built-ins that zelkc -api does not list: {' '.join(extra)}")


def walk_rules(rule, found):
    """Every rule object of the grammar (patterns, captures and repository entries)."""
    if isinstance(rule, dict):
        found.append(rule)
        for value in rule.values():
            walk_rules(value, found)
    elif isinstance(rule, list):
        for item in rule:
            walk_rules(item, found)


def check_textmate(path, names):
    try:
        with open(path, encoding="utf-8") as f:
            grammar = json.load(f)
    except (OSError, ValueError) as e:
        check(False, f"{path}: not valid JSON: {e}")
        return
    check(grammar.get("scopeName") == "source.zelk", "the grammar's scopeName is not source.zelk")
    check("4zk" in grammar.get("fileTypes", []), "the grammar is not for .4zk files")
    repository = grammar.get("repository", {})
    rules = []
    walk_rules(grammar, rules)
    for rule in rules:
        include = rule.get("include")
        if isinstance(include, str) and include.startswith("#"):
            check(include[1:] in repository, f"the grammar includes unknown rule {include}")
        for key in ("match", "begin", "end"):
            if isinstance(rule.get(key), str):
                try:
                    re.compile(rule[key])
                except re.error as e:
                    check(False, f"the grammar's pattern {rule[key]!r} does not compile: {e}")
    listed = set()
    for rule in repository.get("builtins", {}).get("patterns", []):
        m = re.fullmatch(r"\\b\(\?:([a-z0-9_|]+)\)\\b", rule.get("match", ""))
        check(m is not None, f"built-in pattern {rule.get('match')!r} is not \\b(?:a|b|...)\\b")
        if m:
            alternatives = m.group(1).split("|")
            check("" not in alternatives, f"built-in pattern {rule['match']!r} matches nothing")
            listed.update(a for a in alternatives if a)
    compare_names("the TextMate grammar", listed, names)


def vim_builtins(syntax_text):
    m = re.search(r"^syntax keyword zelkBuiltin\n((?:\s*\\.*\n)+)", syntax_text, re.M)
    if m is None:
        check(False, "the Vim syntax file has no zelkBuiltin keyword list")
        return set()
    return {w for line in m.group(1).splitlines() for w in line.replace("\\", " ").split()}


# A sample script and, for pieces of its lines, the syntax group Vim must give their first
# character ("" for plain text).
VIM_SAMPLE = [
    ("#include <lib/cpp.4zk>", [("#include", "zelkPreProc"), ("<lib", "zelkPrePath")]),
    ("#if defined(UNIX) && !defined(X) // why",
     [("defined(UNIX", "zelkPreDefined"), ("&&", "zelkPreProc"), ("// why", "zelkComment")]),
    ("#endif", [("#endif", "zelkPreProc")]),
    ("string[] files; // list", [("string[]", "zelkType"), ("files", ""), ("// list", "zelkComment")]),
    ('if (sys_exists("a\\tb\\q\\x41\\101\\4\\x4")) halt;',
     [("if", "zelkConditional"), ("sys_exists", "zelkBuiltin"), ('"a', "zelkString"),
      ("\\t", "zelkEscape"), ("\\q", "zelkEscapeError"), ("\\x41", "zelkEscape"),
      ("\\101", "zelkEscape"), ("\\4", "zelkEscapeError"), ("\\x4", "zelkEscapeError"),
      ("halt", "zelkStatement")]),
    ('io_print(#"raw \\q "x"#); s = "a//b";',
     [('#"raw', "zelkVerbatim"), ("\\q", "zelkVerbatim"), ('"x', "zelkVerbatim"),
      ("=", "zelkOperator"), ("//b", "zelkString")]),
    ('x = "cont\\', [("\\", "zelkEscape")]),
    ('inued" + empty;', [("inued", "zelkString"), ("empty", "zelkConstant")]),
    ("/* block */ foreach (f in files) break;",
     [("/* block", "zelkComment"), ("foreach", "zelkRepeat"), ("in ", "zelkRepeat"),
      ("break", "zelkStatement")]),
    ('if (a.b == "") {}', [(".", "zelkError"), ("==", "zelkOperator")]),
    ('s = "open', [('"open', "zelkString")]),
    ("io_print(s);", [("io_print", "zelkBuiltin")]),
]


def check_vim(editors):
    vim = shutil.which("vim")
    if vim is None:
        print("vim is not installed: highlighting not checked")
        return
    with tempfile.TemporaryDirectory() as tmp:
        sample = os.path.join(tmp, "sample.4zk")
        with open(sample, "w") as f:
            f.write("".join(line + "\n" for line, _ in VIM_SAMPLE))
        probes = []
        for number, (line, pieces) in enumerate(VIM_SAMPLE, 1):
            start = 0
            for piece, group in pieces:
                col = line.index(piece, start)
                start = col + 1
                probes.append((number, col + 1, piece, group))
        result = os.path.join(tmp, "result.txt")
        probe = os.path.join(tmp, "probe.vim")
        with open(probe, "w") as f:
            f.write("let out = [&filetype]\n")
            for number, col, _, _ in probes:
                f.write(f"call add(out, synIDattr(synID({number}, {col}, 1), 'name'))\n")
            f.write(f"call writefile(out, '{result}')\nqa!\n")
        vimfiles = os.path.join(editors, "vim")
        run = subprocess.run(
            [vim, "-Nu", "NONE", "-i", "NONE", "-Es", "--cmd", f"set rtp^={vimfiles}",
             "-c", "filetype on", "-c", "syntax on", "-c", f"edit {sample}", "-c", f"source {probe}"],
            capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
        if not os.path.exists(result):
            check(False, f"vim did not run the probe: {run.stdout}{run.stderr}")
            return
        with open(result) as f:
            got = f.read().splitlines()
    check(got[0] == "zelk", f"vim gave *.4zk the file type {got[0]!r}, not zelk")
    for (number, col, piece, group), name in zip(probes, got[1:]):
        check(name == group, f"vim: line {number} column {col} ({piece!r}) is {name!r}, "
                             f"expected {group!r}")


def complete(script, zelkc, cwd, words):
    """COMPREPLY for the command line `zelkc WORDS...`, the last word being completed."""
    quoted = " ".join("'" + w.replace("'", "'\\''") + "'" for w in [zelkc] + words)
    code = (f"source '{script}'; COMP_WORDS=({quoted}); COMP_CWORD={len(words)}; _zelkc; "
            "printf '%s\\n' \"${COMPREPLY[@]}\"")
    run = subprocess.run(["bash", "-c", code], cwd=cwd, capture_output=True, text=True,
                         timeout=60)
    check(run.stderr == "", f"completion of {words}: {run.stderr}")
    return sorted(w for w in run.stdout.splitlines() if w)


def check_completion(zelkc, editors):
    script = os.path.join(editors, "bash-completion", "zelkc")
    help_text = subprocess.run([zelkc, "-h"], capture_output=True, text=True, timeout=60).stdout
    options = set()
    for line in help_text.splitlines():
        if line.startswith("\t-"):
            options.update(w for w in line.split("\t")[1].split() if w.startswith("-"))
    options.discard("-?")
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "sub"))
        for name in ("a.4zk", "b.txt", "sub/c.4zk"):
            open(os.path.join(tmp, name), "w").close()
        cases = [
            (["-"], sorted(options)),
            (["-a"], ["-a", "-aa", "-api"]),
            (["--"], sorted(o for o in options if o.startswith("--"))),
            (["-f", ""], ["a.4zk", "sub/"]),
            (["-c", "-sf", "s"], ["sub/"]),
            (["-C", ""], ["sub/"]),
            (["-compdb", ""], ["a.4zk", "b.txt", "sub"]),
            (["@"], ["@a.4zk", "@b.txt", "@sub"]),
            (["-a", "name", "-"], []),
            (["-d", "-"], []),
        ]
        for words, want in cases:
            got = complete(script, zelkc, tmp, words)
            check(got == want, f"completion of zelkc {' '.join(words)!r}: {got}, expected {want}")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    zelkc, editors = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    names = api_names(zelkc)
    check_textmate(os.path.join(editors, "textmate", "zelk.tmLanguage.json"), names)
    with open(os.path.join(editors, "vim", "syntax", "zelk.vim"), encoding="utf-8") as f:
        compare_names("the Vim syntax file", vim_builtins(f.read()), names)
    check_vim(editors)
    check_completion(zelkc, editors)
    if failures:
        print("\n".join(failures))
        return 1
    print(f"editor support names all {len(names)} built-ins")
    return 0


if __name__ == "__main__":
    sys.exit(main())
