#!/usr/bin/env python3
"""Writes the reader's page: the shell with the module's script inlined.

Usage: inline_page.py SHELL SCRIPT OUTPUT
The script, made by Emscripten with its WebAssembly module inlined (SINGLE_FILE),
replaces {{{ SCRIPT }}} as one inline <script> element, so that the page is one file.
"""
import sys

shell_path, script_path, output_path = sys.argv[1:4]
with open(shell_path, encoding="utf-8") as f:
    shell = f.read()
with open(script_path, encoding="utf-8") as f:
    script = f.read()
if "</script" in script.lower():
    sys.exit(f"{script_path} holds </script and cannot be inlined")
if shell.count("{{{ SCRIPT }}}") != 1:
    sys.exit(f"{shell_path} must hold {{{{{{ SCRIPT }}}}}} once")
page = shell.replace("{{{ SCRIPT }}}", "<script>\n" + script + "\n</script>")
with open(output_path, "w", encoding="utf-8", newline="\n") as f:
    f.write(page)
