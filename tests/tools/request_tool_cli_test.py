#!/usr/bin/env python3
"""The built talvenor-request on this machine, read back by the built talvenor-read.

Usage: request_tool_cli_test.py BIN_DIR [EMULATOR]
With an emulator (cmake/wine-run.sh) the Windows programs run under Wine, each
argument handed over as UTF-16. Checks: the request shows the texts given and this
machine's items (as talvenor-read --machine describes them; the free memory aside),
names beyond Latin letters arrive exactly, the exit codes of a refused and a failed
run, and on Linux that an argument which is not UTF-8 is refused.
"""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

bin_dir = sys.argv[1]
emulator = sys.argv[2] if len(sys.argv) > 2 else None
schema_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "reader", "talvenor-json.schema.json")
with open(schema_path, encoding="utf-8") as f:
    validator = jsonschema.Draft202012Validator(json.load(f))
ext = ".exe" if emulator else ""
failures = []


def command_of(program, *args):
    command = [os.path.join(bin_dir, program + ext), *args]
    if emulator:
        command.insert(0, emulator)
    return command


def environment():
    env = dict(os.environ)
    # Wine turns the arguments into UTF-16 from the locale's character set.
    env["LC_ALL"] = "C.UTF-8"
    return env


def run(program, *args, stdout=subprocess.PIPE, binary=False):
    done = subprocess.run(command_of(program, *args), stdout=stdout, stderr=subprocess.PIPE, env=environment(),
                          timeout=120)
    strip = (lambda b: b.replace(b"\r\n", b"\n")) if emulator else (lambda b: b)
    out = done.stdout or b""
    err = strip(done.stderr).decode("utf-8", "replace")
    if binary:
        return done.returncode, out, err
    out = strip(out).decode("utf-8", "replace")
    if "--json" in args and done.returncode != 2:
        for line in out.splitlines():
            for error in validator.iter_errors(json.loads(line)):
                check(False, f"{program} {args}: JSON not as the schema says: {error.message}")
    return done.returncode, out, err


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def items(record):
    """The machine items of a JSON record, without the memory line, which changes."""
    info = record["system_info"]
    return {
        "cpu_serial": record["cpu_serial"],
        "mac_address": record["mac_address"],
        "volume_serial": record["volume_serial"],
        "system_info": {"flag": info["flag"], "processor": info["processor"], "lines": info["lines"][1:]},
        "line_count": len(info["lines"]),
    }


def read(path):
    status, out, err = run("talvenor-read", "--json", path)
    check(status == 0, f"talvenor-read {path}: status {status}, {err}")
    return json.loads(out) if status == 0 else None


with tempfile.TemporaryDirectory() as work:
    status, out, err = run("talvenor-read", "--machine", "--json")
    check(status == 0, f"talvenor-read --machine: status {status}, {err}")
    machine = items(json.loads(out))

    people = [("Ada", "Engines"), ("Łukasz Żółć", "山田太郎")]
    for n, (name, company) in enumerate(people):
        path = os.path.join(work, f"x{n}.qrx")
        status, out, err = run("talvenor-request", "--name", name, "--company", company, "-o", path)
        check(status == 0 and err == "", f"writing for {name}: status {status}, {err!r}")
        check(out.startswith("License file: ") and out.endswith(
            " written.\n\nE-mail this file to ZEM to obtain a SoftKey.\n\n"
            "When you receive the key, double-click the file and QZ will install it.\n"),
            f"final message for {name}: {out!r}")
        check(out.count(f"x{n}.qrx written.") == 1, f"the final message names the file: {out!r}")
        record = read(path) if os.path.exists(path) else None
        check(record is not None, f"no request at {path}")
        if record:
            check(record["name"] == name, f"name {record['name']!r}, typed {name!r}")
            check(record["company"] == company, f"company {record['company']!r}, typed {company!r}")
            check(items(record) == machine, f"items {items(record)} are not this machine's {machine}")

    # A name without extension gets ".qrx".
    status, out, err = run("talvenor-request", "--name", "Ada", "--company", "Engines", "--quiet",
                           "-o", os.path.join(work, "plain"))
    check(status == 0 and out == "" and os.path.exists(os.path.join(work, "plain.qrx")),
          f"--quiet into plain.qrx: status {status}, out {out!r}, err {err!r}")

    status, out, err = run("talvenor-request", "--name", "", "--company", "Engines", "-o", os.path.join(work, "e.qrx"))
    check((status, out, err) == (2, "", "talvenor-request: Required Data Is Missing.\n"),
          f"empty name: {status}, {out!r}, {err!r}")
    missing = os.path.join(work, "none", "r.qrx")
    status, out, err = run("talvenor-request", "--name", "Ada", "--company", "Engines", "-o", missing)
    lines = err.splitlines()
    check(status == 1 and lines[:2] == ["talvenor-request: Could not open file.",
                                        "talvenor-request: Error writing SoftKey request file."]
          and len(lines) == 3 and "r.qrx for writing: " in lines[2],
          f"missing folder: {status}, {err!r}")

    if not emulator:
        bad = os.path.join(work, "bad.qrx")
        done = subprocess.run([os.path.join(bin_dir, "talvenor-request"), "--name", b"Ann\xe9", "--company", "Engines",
                               "-o", bad], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        check(done.returncode == 2 and b"not valid UTF-8" in done.stderr and not os.path.exists(bad),
              f"Latin-1 argument: {done.returncode}, {done.stderr!r}")

    # Values that look like options are refused by both programs; nothing is written
    # and a request already there stays as it was.
    target = os.path.join(work, "kept.qrx")
    with open(target, "wb") as f:
        f.write(b"old request")
    request = ["--company", "Acme", "-o", target]
    refused = [
        ("talvenor-request", ["--company", "Acme", "--name", "--quiet", "-o", target]),
        ("talvenor-request", ["--name", "-q", "--company", "Acme", "-o", target]),
        ("talvenor-request", ["--name", "Ada", "--company", "--help", "-o", target]),
        ("talvenor-request", ["--name", "Ada", "--company", "--version", "-o", target]),
        ("talvenor-request", ["--name", "Ada", "--company", "--name=x", "-o", target]),
        ("talvenor-request", ["--name", "Ada", *request, "--key", "--output"]),
        ("talvenor-request", ["--name", "Ada", *request, "--key", "--json"]),
        ("talvenor-request", ["--name", "Ada", "--company", "Acme", "--output", "-o", target]),
        ("talvenor-request", ["--name", "Ada", "--company", "Acme", "-o", "--key", target]),
        ("talvenor-request", ["--name", "Ada", "--company", "Acme", "-o", "--company", target]),
        ("talvenor-request", ["--name", "Ada", *request, "-o", ""]),
        ("talvenor-request", ["--name", "Ada", *request, "--output="]),
        ("talvenor-request", ["--name", "Ada", *request, "--key="]),
        ("talvenor-request", ["--name", "Ada", *request, "--bogus"]),
        ("talvenor-read", ["--key", "--json", target]),
        ("talvenor-read", ["--key", "--machine", target]),
        ("talvenor-read", ["--key=", target]),
        ("talvenor-read", ["--key", "", target]),
    ]
    for program, args in refused:
        status, out, err = run(program, *args)
        with open(target, "rb") as f:
            kept = f.read() == b"old request"
        check(status == 2 and out == "" and err.startswith(program + ": ") and len(err.splitlines()) == 1 and kept,
              f"{program} {args}: {status}, {out!r}, {err!r}, target kept: {kept}")
    status, out, err = run("talvenor-request", "--bogus")
    check(status == 2 and err.startswith("talvenor-request: unknown option --bogus"), f"--bogus alone: {err!r}")
    # With "=" the value is meant as it stands.
    literal = os.path.join(work, "literal.qrx")
    status, out, err = run("talvenor-request", "--name=--quiet", "--company=-o", "-o", literal, "--quiet")
    record = read(literal) if status == 0 else None
    check(record is not None and record["name"] == "--quiet" and record["company"] == "-o",
          f"--name=--quiet: {status}, {err!r}, {record}")

    # --json: one object, the path written and the items as the reader shows them.
    written = os.path.join(work, "j.qrx")
    status, out, err = run("talvenor-request", "--name", "Ada", "--company", "Engines", "-o", written, "--json")
    lines = out.splitlines()
    check(status == 0 and err == "" and len(lines) == 1, f"--json: {status}, {out!r}, {err!r}")
    if status == 0 and len(lines) == 1:
        record = json.loads(lines[0])
        # Under Wine the path is the Windows one (Z:\...).
        names = record["file"].endswith(("/j.qrx", "\\j.qrx")) and (emulator or os.path.samefile(record["file"], written))
        check(names, f"--json names {record['file']!r}")
        # The reader's notes on the record are its own remarks, which the request tool
        # does not make.
        shown = {k: v for k, v in read(written).items() if k != "notes"}
        check(record == shown | {"file": record["file"]}, f"--json {record} is not what the reader shows")

    # -o -: the request's bytes alone on standard output.
    status, raw, err = run("talvenor-request", "--name", "Ada", "--company", "Engines", "-o", "-", binary=True)
    piped = os.path.join(work, "piped.qrx")
    with open(piped, "wb") as f:
        f.write(raw)
    record = read(piped) if status == 0 else None
    check(status == 0 and err == "" and record is not None and record["name"] == "Ada" and record["doubtful"] == [],
          f"-o -: {status}, {err!r}, {record}")
    check(not os.path.exists(os.path.join(work, "-.qrx")), "-o - wrote a file named -.qrx")

    if not emulator:
        import pty
        leader, follower = pty.openpty()
        status, out, err = run("talvenor-request", "--name", "Ada", "--company", "Engines", "-o", "-", stdout=follower)
        os.close(follower)
        os.close(leader)
        check(status == 2 and "terminal" in err, f"-o - to a terminal: {status}, {err!r}")
        # A quiet request is written whatever standard output is; help and version
        # that cannot be printed fail.
        quiet = os.path.join(work, "closed.qrx")
        done = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh",
                               *command_of("talvenor-request", "--name", "Ada", "--company", "E", "-o", quiet, "-q")],
                              stderr=subprocess.PIPE, timeout=60)
        check(done.returncode == 0 and os.path.exists(quiet), f"--quiet, standard output closed: {done.returncode}, {done.stderr!r}")
        with open("/dev/full", "wb") as full:
            status, out, err = run("talvenor-request", "--name", "Ada", "--company", "E", "-o", quiet, "-q", stdout=full)
            check(status == 0, f"--quiet to a full standard output: {status}, {err!r}")
            for program in ("talvenor-request", "talvenor-read"):
                for option in ("--version", "--help"):
                    status, out, err = run(program, option, stdout=full)
                    check(status == 1 and "No space left" in err, f"{program} {option} to /dev/full: {status}, {err!r}")

if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("talvenor-request wrote what talvenor-read shows")
