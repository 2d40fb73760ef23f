#!/usr/bin/env python3
"""Which README blocks readme_blocks_test.py runs, leaves out or replaces, and which
READMEs it refuses, on small README texts: one row per case."""

import importlib.util
import os
import sys
import unittest

_spec = importlib.util.spec_from_file_location(
    "readme_blocks_test", os.path.join(os.path.dirname(os.path.abspath(__file__)), "readme_blocks_test.py"))
readme = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(readme)

SKIP = "<!-- readme-test: skip (needs a window) -->\n\n"
INSTEAD = "<!-- readme-test: instead (opens a window): test -x build/dev/bin/talvenor -->\n\n"

# README text | (line, what happens) per block: "run", "skip: WHY" or "instead: COMMAND"
KINDS = [
    ("Text.\n\n    ls\n", [(3, "run")]),
    # A Windows name in a comment or an argument is no Windows command.
    ("Open it:\n\n    xdg-open page.html   # on Windows beside talvenor-read.exe\n", [(3, "run")]),
    ("Copy:\n\n    cp build/x.exe /tmp/\n", [(3, "run")]),
    ("Note:\n\n    echo 'msiexec /i x.msi'\n", [(3, "run")]),
    (SKIP + "    build/dev/bin/talvenor\n", [(3, "skip: needs a window")]),
    (INSTEAD + "    build/dev/bin/talvenor\n", [(3, "instead: test -x build/dev/bin/talvenor")]),
    # A marker counts for the next block only.
    (SKIP + "    a\n\nText.\n\n    b\n", [(3, "skip: needs a window"), (7, "run")]),
    ("<!-- readme-test: skip (Windows only) -->\n\n    talvenor-read.exe --machine\n",
     [(3, "skip: Windows only")]),
    ("Fenced:\n\n```sh\nls\npwd\n```\n", [(4, "run")]),
]

# README text | what the refusal says
REFUSED = [
    ("Windows:\n\n    talvenor-read.exe --machine\n", "README.md:3: 'talvenor-read.exe' runs only on Windows"),
    ("Two lines:\n\n    ls\n    X=1 talvenor-request.exe --name A\n",
     "README.md:4: 'talvenor-request.exe' runs only on Windows"),
    ("After another:\n\n    cd /tmp && msiexec /x t.msi /qn\n", "README.md:3: 'msiexec' runs only on Windows"),
    ("Cross:\n\n    cmake --preset windows32 && cmake --build --preset windows32\n",
     "README.md:3: '--preset windows32' runs only on Windows"),
    ("Cross:\n\n    cmake --preset=windows\n", "'--preset=windows' runs only on Windows"),
    ("<!-- readme-test: skip -->\n\n    ls\n", "a readme-test line reads 'skip (why)'"),
    ("<!-- readme-test: later -->\n\n    ls\n", "not 'later'"),
    (SKIP + "A paragraph.\n\n    ls\n", "README.md:3: a readme-test line stands before something else"),
]


def kinds(text):
    found = []
    for block in readme.read_blocks(text):
        if block.skip:
            found.append((block.line, f"skip: {block.skip}"))
        elif block.instead:
            found.append((block.line, f"instead: {block.instead}"))
        else:
            found.append((block.line, "run"))
    return found


class BlockKinds(unittest.TestCase):
    def test_kinds(self):
        for text, expected in KINDS:
            with self.subTest(text=text):
                self.assertEqual(kinds(text), expected)

    def test_refused(self):
        for text, expected in REFUSED:
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as raised:
                    readme.read_blocks(text)
                self.assertIn(expected, str(raised.exception))

    def test_this_readme(self):
        """Every block of the project's README is one of the three kinds, and the blocks
        for Windows are left out by their own markers."""
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
        with open(path, encoding="utf-8") as f:
            blocks = readme.read_blocks(f.read())
        self.assertTrue(any(not b.skip and not b.instead for b in blocks))
        for block in blocks:
            if any(readme.windows_command(line) for line in block.text.splitlines()):
                self.assertTrue(block.skip, f"README.md:{block.line}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
