#!/usr/bin/env python3
"""Writes the reader's page: the shell with its scripts inlined.

Usage: inline_page.py SHELL MODULE_SCRIPT OUTPUT DESK_SCRIPT PAGE_SCRIPT...
The desk's script (page/desk/ bundled: TalvenorDesk) replaces {{{ PAGE }}} as an inline
<script> element of its own, and the page's own scripts (the module's settings and the page's part), one after another,
replace {{{ PAGE }}} as one inline <script> element. The module's script, made by
Emscripten with its WebAssembly module inlined (SINGLE_FILE), replaces {{{ SCRIPT }}}
as a script element the browser does not run (type text/plain, id "module"): the
page's part runs it once its controls answer, so that they answer before the
module's script is even read. The page is one file.
"""
import sys

shell_path, script_path, output_path, desk_path = sys.argv[1:5]
page_paths = sys.argv[5:]


def read(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if "</script" in text.lower():
        sys.exit(f"{path} holds </script and cannot be inlined")
    return text


with open(shell_path, encoding="utf-8") as f:
    shell = f.read()
for mark in ("{{{ PAGE }}}", "{{{ SCRIPT }}}"):
    if shell.count(mark) != 1:
        sys.exit(f"{shell_path} must hold {mark} once")
own = "\n".join(read(path) for path in page_paths)
page = shell.replace("{{{ PAGE }}}", "<script>\n" + read(desk_path) + "\n</script>\n<script>\n" + own + "\n</script>")
page = page.replace("{{{ SCRIPT }}}", '<script type="text/plain" id="module">\n' + read(script_path) + "\n</script>")
with open(output_path, "w", encoding="utf-8", newline="\n") as f:
    f.write(page)
