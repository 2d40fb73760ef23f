#!/usr/bin/env python3
"""Hands one DIALOGEX statement of the resource script to the Qt window layer.

    rc_dialog.py SCRIPT.rc HEADER.h DIALOG-ID OUTPUT.dlg

The resource script is the one source of the dialog template: the resource compiler
builds the Windows dialog from it, and this build step writes the same statement in
the template text that ui/qt/dialog_template_qt.cpp reads (see ParseDialogTemplate there).
Ids are resolved through the #define lines of HEADER.h and the dialog manager's IDOK
and IDCANCEL; style names are passed on as they are, so the window layer's own table
of style bits decides what they mean.

The script is read as the resource compiler reads it, with these limits: the dialog
statement uses only generic CONTROL statements with the class as an ordinal (a
number or a #define of the script or header) and every style written out (the
implied styles of LTEXT, EDITTEXT and the like, and NOT, are refused), FONT gives all
five operands, and the language comes from the LANGUAGE statement before the dialog or
inside it. Anything else makes the step fail with the line it stopped at."""

import re
import sys

BUILT_IN = {"IDOK": 1, "IDCANCEL": 2, "LANG_ENGLISH": 0x09, "SUBLANG_ENGLISH_US": 0x01,
            "LANG_NEUTRAL": 0x00, "SUBLANG_NEUTRAL": 0x00, "SUBLANG_DEFAULT": 0x01}
# The predefined classes, given as ordinals: windres stores a quoted class name as a
# text, which the dialog manager would look up as a registered class.
CLASSES = {0x0080: "Button", 0x0081: "Edit", 0x0082: "Static"}

TOKEN = re.compile(r"""
    (?P<space>[ \t\r]+) | (?P<newline>\n) | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:[^"\\\n]|\\.|"")*") | (?P<number>0[xX][0-9a-fA-F]+[lL]?|[0-9]+[lL]?)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*) | (?P<punct>[,|(){}\-])""", re.VERBOSE | re.DOTALL)


class ScriptError(Exception):
    pass


def tokens(text):
    """(kind, value, line) for each token; preprocessor lines are left out."""
    line, pos, at_line_start = 1, 0, True
    while pos < len(text):
        if at_line_start and text[pos:].lstrip(" \t").startswith("#"):
            end = text.find("\n", pos)
            pos = len(text) if end < 0 else end
            continue
        m = TOKEN.match(text, pos)
        if not m:
            raise ScriptError(f"line {line}: unexpected character {text[pos]!r}")
        kind, value = m.lastgroup, m.group()
        pos = m.end()
        if kind == "newline":
            line, at_line_start = line + 1, True
            continue
        if kind in ("space", "comment"):
            line += value.count("\n")
            continue
        at_line_start = False
        yield kind, value, line


def unquote(value):
    body, out, i = value[1:-1], [], 0
    escapes = {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}
    while i < len(body):
        c = body[i]
        if c == '"':  # "" inside a text is one quote
            out.append('"')
            i += 2
        elif c == "\\":
            nxt = body[i + 1]
            if nxt not in escapes:
                raise ScriptError(f"escape \\{nxt} in a text is not supported")
            out.append(escapes[nxt])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Reader:
    def __init__(self, toks, symbols):
        self.toks, self.i, self.symbols = toks, 0, symbols

    def fail(self, what):
        line = self.toks[min(self.i, len(self.toks) - 1)][2] if self.toks else 0
        raise ScriptError(f"line {line}: {what}")

    def peek(self, ahead=0):
        j = self.i + ahead
        return self.toks[j] if j < len(self.toks) else ("end", "", 0)

    def take(self):
        tok = self.peek()
        if tok[0] == "end":
            self.fail("unexpected end of the script")
        self.i += 1
        return tok

    def punct(self, p):
        kind, value, _ = self.take()
        if kind != "punct" or value != p:
            self.i -= 1
            self.fail(f"expected '{p}', found {value!r}")

    def comma(self):
        self.punct(",")

    def number(self):
        negative = False
        if self.peek()[:2] == ("punct", "-"):
            self.take()
            negative = True
        if self.peek()[:2] == ("punct", "("):
            self.take()
            value = self.number()
            self.punct(")")
        else:
            kind, value, _ = self.take()
            if kind == "number":
                value = int(value.rstrip("lL"), 0)
            elif kind == "name" and value in self.symbols:
                value = self.symbols[value]
            else:
                self.i -= 1
                self.fail(f"expected a number or a defined id, found {value!r}")
        return -value if negative else value

    def text(self):
        kind, value, _ = self.take()
        if kind != "string":
            self.i -= 1
            self.fail(f"expected a quoted text, found {value!r}")
        return unquote(value)

    def flags(self):
        """A style expression: names and numbers joined by '|', as the text for the
        template reader."""
        parts = []
        while True:
            kind, value, _ = self.take()
            if kind == "name" and value != "NOT":
                parts.append(value)
            elif kind == "number":
                parts.append(hex(int(value.rstrip("lL"), 0)))
            else:
                self.i -= 1
                self.fail(f"expected a style name or number, found {value!r}")
            if self.peek()[:2] != ("punct", "|"):
                return "|".join(parts)
            self.take()

    def language(self):
        primary = self.number()
        self.comma()
        return (self.number() << 10) | primary


def dlg_text(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_symbols(header):
    symbols = dict(BUILT_IN)
    for m in re.finditer(r"^\s*#\s*define\s+(\w+)\s+\(?\s*(-?\s*(?:0[xX][0-9a-fA-F]+|\d+))\s*\)?\s*$",
                         header, re.MULTILINE):
        symbols[m.group(1)] = int(m.group(2).replace(" ", ""), 0)
    return symbols


def convert(script, header, dialog_id):
    r = Reader(list(tokens(script)), read_symbols(header + "\n" + script))
    language, depth = 0, 0
    while r.peek()[0] != "end":
        kind, value, _ = r.peek()
        if value in ("BEGIN", "{"):
            depth += 1
        elif value in ("END", "}"):
            depth -= 1
        elif depth == 0 and value == "LANGUAGE":
            r.take()
            language = r.language()
            continue
        elif depth == 0 and r.peek(1)[1] == "DIALOGEX" and kind in ("name", "number"):
            if r.number() == dialog_id:
                r.take()
                return dialog(r, dialog_id, language)
            continue
        r.take()
    raise ScriptError(f"no DIALOGEX statement with id {dialog_id}")


def dialog(r, dialog_id, language):
    rect = [r.number()]
    for _ in range(3):
        r.comma()
        rect.append(r.number())
    help_id = 0
    if r.peek()[:2] == ("punct", ","):
        r.take()
        help_id = r.number()
    style, exstyle, caption, font = "0", "0", "", None
    while r.peek()[1] not in ("BEGIN", "{"):
        kind, value, _ = r.take()
        if value == "STYLE":
            style = r.flags()
        elif value == "EXSTYLE":
            exstyle = r.flags()
        elif value == "CAPTION":
            caption = r.text()
        elif value == "LANGUAGE":
            language = r.language()
        elif value == "FONT":
            size = r.number()
            r.comma()
            face = r.text()
            rest = []
            for _ in range(3):
                r.comma()
                rest.append(r.number())
            font = (size, *rest, face)
        else:
            r.i -= 1
            r.fail(f"{value!r} is not a dialog option read here")
    r.take()
    if font is None:
        r.fail("the dialog has no FONT statement")
    out = [f"# Made from the DIALOGEX statement {dialog_id} of the resource script; edit that instead.",
           f"DIALOG {dialog_id} {language}", f"HELPID {help_id}", f"EXSTYLE {exstyle}",
           f"STYLE {style}", "RECT {} {} {} {}".format(*rect), f"CAPTION {dlg_text(caption)}",
           "FONT {} {} {} {} {}".format(*font[:4], dlg_text(font[4]))]
    while r.peek()[1] not in ("END", "}"):
        kind, value, _ = r.take()
        if value != "CONTROL":
            r.i -= 1
            r.fail(f"{value!r}: only generic CONTROL statements are read here")
        text = r.text()
        r.comma()
        control_id = r.number()
        r.comma()
        window_class = r.number()
        if window_class not in CLASSES:
            r.i -= 1
            r.fail(f"window class {window_class:#x} is not one of 0x0080, 0x0081, 0x0082")
        r.comma()
        control_style = r.flags()
        geometry = []
        for _ in range(4):
            r.comma()
            geometry.append(r.number())
        control_exstyle, control_help = "0", 0
        if r.peek()[:2] == ("punct", ","):
            r.take()
            control_exstyle = r.flags()
            if r.peek()[:2] == ("punct", ","):
                r.take()
                control_help = r.number()
        out.append("CONTROL {} {} {} {} {} {} {} {} {} {}".format(
            CLASSES[window_class], control_id, *geometry, control_style, control_exstyle,
            control_help, dlg_text(text)))
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 5:
        sys.exit("usage: rc_dialog.py SCRIPT.rc HEADER.h DIALOG-ID OUTPUT.dlg")
    script_path, header_path, dialog_id, output = argv[1:]
    with open(script_path, encoding="utf-8") as f:
        script = f.read()
    with open(header_path, encoding="utf-8") as f:
        header = f.read()
    try:
        text = convert(script, header, int(dialog_id, 0))
    except ScriptError as e:
        sys.exit(f"{script_path}: {e}")
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
