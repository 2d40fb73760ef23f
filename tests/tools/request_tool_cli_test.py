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

bin_dir = sys.argv[1]
emulator = sys.argv[2] if len(sys.argv) > 2 else None
ext = ".exe" if emulator else ""
failures = []


def run(program, *args):
    command = [os.path.join(bin_dir, program + ext), *args]
    if emulator:
        command.insert(0, emulator)
    env = dict(os.environ)
    # Wine turns the arguments into UTF-16 from the locale's character set.
    env["LC_ALL"] = "C.UTF-8"
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=120)
    strip = (lambda b: b.replace(b"\r\n", b"\n")) if emulator else (lambda b: b)
    return done.returncode, strip(done.stdout).decode("utf-8", "replace"), strip(done.stderr).decode("utf-8", "replace")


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

if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("talvenor-request wrote what talvenor-read shows")
