#!/usr/bin/env python3
"""Runs the code blocks of README.md in order, as a new user would, in a fresh copy
of the tree whose build/dev is the build this test belongs to (what the set-up
command builds): each block in its own bash from the copy's top folder, with no
display and a home folder of its own; a block fails on its first command that fails.

Every block runs unless the line

    <!-- readme-test: skip (why) -->

stands before it (blank lines between allowed); the reason is required and printed.
A block that cannot run as it stands but whose part can takes

    <!-- readme-test: instead (why): COMMAND -->

and COMMAND runs in its place. A block that runs a Windows program (a command
ending in .exe, msiexec, a Windows preset) cannot run here, so one without a
marker is an error rather than a block left out unsaid.

Usage: readme_blocks_test.py SOURCE_DIR WORK_DIR BUILD_DIR
Exit status: 0 when every block that runs worked, 1 when one failed or a marker is
malformed or missing, 77 (skipped) when SOURCE_DIR is not a git checkout."""

import os
import re
import shlex
import shutil
import subprocess
import sys
from dataclasses import dataclass

from markdown_it import MarkdownIt

SKIPPED = 77
MARKER = re.compile(r"^<!--\s*readme-test:\s*(.*?)\s*-->\s*$", re.DOTALL)
SKIP = re.compile(r"^skip\s*\((.*\S.*)\)$", re.DOTALL)
INSTEAD = re.compile(r"^instead\s*\(([^)]*\S[^)]*)\):\s*(\S.*)$", re.DOTALL)
BLOCK_TIMEOUT = 1200  # seconds; the packages' blocks take the longest


@dataclass
class Block:
    line: int  # 1-based line of the block's first line in README.md
    text: str
    skip: str  # why the block is not run; empty when it runs
    instead: str = ""  # the command run in the block's place, with its reason
    why: str = ""


def windows_command(line):
    """The first word of line that only Windows runs (a program ending in .exe,
    msiexec, a Windows preset), or None. Comments do not count."""
    lexer = shlex.shlex(line, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    try:
        words = list(lexer)
    except ValueError:  # an unclosed quote: take the words as they stand
        words = line.split("#", 1)[0].split()
    command_starts = True
    for i, word in enumerate(words):
        if command_starts and "=" in word and not word.startswith("-"):
            continue  # VAR=value before the command
        if command_starts and (word.lower().endswith(".exe") or word.lower() == "msiexec"):
            return word
        if word.startswith("--preset=windows") or (
                word == "--preset" and i + 1 < len(words) and words[i + 1].startswith("windows")):
            return " ".join(words[i:i + 2])
        command_starts = all(c in "|&;()" for c in word)
    return None


def read_blocks(text):
    """The code blocks of a README's text, indented and fenced ones, each with why it
    is left out or what runs in its place. Raises ValueError for a marker that is not
    one of the known forms, a marker before something else than a code block, and a
    Windows block without a marker."""
    tokens = MarkdownIt("commonmark").parse(text)
    blocks = []
    pending = ""  # the reason of the marker just before, if any
    pending_instead = None  # (why, command) of an instead marker just before
    for token in tokens:
        if token.type == "html_block":
            found = MARKER.match(token.content.strip())
            if found:
                reason = SKIP.match(found.group(1))
                replaced = INSTEAD.match(found.group(1))
                if not reason and not replaced:
                    raise ValueError(
                        f"README.md:{token.map[0] + 1}: a readme-test line reads"
                        f" 'skip (why)' or 'instead (why): COMMAND', not '{found.group(1)}'")
                pending = reason.group(1) if reason else ""
                pending_instead = (replaced.group(1), replaced.group(2)) if replaced else None
                continue
        if (pending or pending_instead) and token.type not in ("code_block", "fence"):
            raise ValueError(f"README.md:{token.map[0] + 1 if token.map else '?'}: a readme-test line"
                             " stands before something else than a code block")
        if token.type in ("code_block", "fence") and token.map:
            # A fenced block's content starts after its fence line.
            first = token.map[0] + (2 if token.type == "fence" else 1)
            block = Block(first, token.content, pending)
            if pending_instead:
                block.why, block.instead = pending_instead
            elif not pending:
                for offset, line in enumerate(token.content.splitlines()):
                    command = windows_command(line)
                    if command:
                        raise ValueError(
                            f"README.md:{first + offset}: '{command}' runs only on Windows; the block takes"
                            " <!-- readme-test: skip (why) --> before it")
            blocks.append(block)
        pending = ""
        pending_instead = None
    return blocks


def fresh_copy(source, target):
    """The tree as a clone of it would hold it: the files git tracks and the new ones
    it does not ignore (so uncommitted edits count), nothing ignored (build/)."""
    listed = subprocess.run(
        ["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout
    names = sorted({n for n in listed.decode("utf-8", "surrogateescape").split("\0") if n})
    for name in names:
        src = os.path.join(source, name)
        if not os.path.lexists(src):  # deleted, not yet committed
            continue
        dst = os.path.join(target, name)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(src, dst, follow_symlinks=False)


def use_build(clone, build):
    """The set-up command's build in the copy: build/dev is the given build."""
    os.makedirs(os.path.join(clone, "build"), exist_ok=True)
    os.symlink(build, os.path.join(clone, "build", "dev"))


def block_environment(work):
    """The shell's environment: no display, a home and temporary folder of the test's
    own; the build limited to the jobs the machine can spare."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"):
        env.pop(name, None)
    env["HOME"] = os.path.join(work, "home")
    env["TMPDIR"] = os.path.join(work, "tmp")
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "3")
    for folder in (env["HOME"], env["TMPDIR"]):
        os.makedirs(folder, exist_ok=True)
    return env


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, work, build = (os.path.abspath(arg) for arg in argv[1:4])
    if os.path.commonpath([work, build]) == build:
        # The copy's build/dev would lead back into itself, a loop for whatever walks the build.
        print(f"the work folder {work} lies in the build {build}; put it beside", file=sys.stderr)
        return 2
    checkout = subprocess.run(["git", "-C", source, "rev-parse", "--git-dir"], capture_output=True, text=True)
    if checkout.returncode != 0:
        # Also where git does not trust a checkout of another user's (safe.directory).
        print(f"{source} is no git checkout git reads for this user, so no fresh copy to make:"
              f" {checkout.stderr.strip()}")
        return SKIPPED
    try:
        with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
            blocks = read_blocks(f.read())
    except ValueError as error:
        print(error)
        return 1

    shutil.rmtree(work, ignore_errors=True)
    clone = os.path.join(work, "clone")
    os.makedirs(clone)
    fresh_copy(source, clone)
    use_build(clone, build)
    env = block_environment(work)

    ran = 0
    for block in blocks:
        if block.skip:
            print(f"README.md:{block.line}: left out: {block.skip}")
            continue
        text = block.text
        if block.instead:
            print(f"README.md:{block.line}: in its place, as it {block.why}:")
            text = block.instead + "\n"
        print(f"README.md:{block.line}: running\n{text}", flush=True)
        try:
            result = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", text], cwd=clone, env=env,
                                    stdin=subprocess.DEVNULL, timeout=BLOCK_TIMEOUT)
        except subprocess.TimeoutExpired:
            print(f"README.md:{block.line}: FAILED: still running after {BLOCK_TIMEOUT} s")
            return 1
        if result.returncode != 0:
            print(f"README.md:{block.line}: FAILED with status {result.returncode} (in {clone});"
                  " a block that cannot run here takes <!-- readme-test: skip (why) --> before it")
            return 1
        ran += 1
    if ran == 0:
        print("no block of README.md ran")
        return 1
    print(f"{ran} blocks ran, {len(blocks) - ran} left out")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
