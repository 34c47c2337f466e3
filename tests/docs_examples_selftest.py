#!/usr/bin/env python3
"""docs_examples_test.py reports what is wrong with a document's examples: a wrong transcript, a
command that fails, a script that nothing runs, a failing case. Runs /bin/sh, not zelkc.

usage: docs_examples_selftest.py
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docs_examples_test  # noqa: E402


def play(markdown):
    with tempfile.TemporaryDirectory() as tmp:
        doc = os.path.join(tmp, "doc.md")
        with open(doc, "w") as f:
            f.write(markdown)
        with tempfile.TemporaryDirectory() as work:
            document = docs_examples_test.Document("/bin/true", doc, os.path.realpath(work))
            document.play()
    return document


class DocsExamplesTest(unittest.TestCase):
    def test_files_then_transcripts_with_elisions(self):
        document = play("```text file=sub/a.txt\none\ntwo\n```\n\n"
                        "```console\n$ cat sub/a.txt\none\ntwo\n$ printf 'x\\ny\\nz\\n'\nx\n...\n"
                        "$ echo err >&2; echo \"$ZELK4\" | grep -c lib/cpp\nerr\n1\n```\n")
        self.assertEqual(document.failures, [])
        self.assertEqual(document.ran, 3)

    def test_wrong_output_and_failing_command(self):
        document = play("```console\n$ echo actual\nexpected\n$ false\n```\n")
        self.assertEqual(len(document.failures), 2)
        self.assertIn("doc.md:1: $ echo actual\n--- expected\nexpected\n--- actual\nactual",
                      document.failures[0])
        self.assertIn("$ false\nexit status 1", document.failures[1])

    def test_script_without_a_file_and_text_before_a_command(self):
        document = play("```4zk\nio_print(\"x\");\n```\n```console\nno prompt\n```\n")
        self.assertEqual(len(document.failures), 2)
        self.assertIn("every script must run", document.failures[0])
        self.assertIn("starts with a command", document.failures[1])

    def test_failing_case(self):
        document = play("```case\n=== c\n--- program /bin/sh\n--- run -c 'echo no'\n```\n")
        self.assertEqual(len(document.failures), 1)
        self.assertIn("the case does not pass", document.failures[0])

    def test_elision_matches_any_number_of_lines(self):
        self.assertTrue(docs_examples_test.matches(["a", "...", "d"], ["a", "d"]))
        self.assertTrue(docs_examples_test.matches(["a", "...", "d"], ["a", "b", "c", "d"]))
        self.assertFalse(docs_examples_test.matches(["a", "...", "d"], ["a", "b"]))
        self.assertFalse(docs_examples_test.matches(["a"], ["a", "b"]))


if __name__ == "__main__":
    unittest.main()
