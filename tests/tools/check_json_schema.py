#!/usr/bin/env python3
"""Validates JSON lines against the shipped schema of the programs' JSON output.

Usage: check_json_schema.py SCHEMA FILE...   (each line of each FILE one JSON object)
"""
import json
import sys

import jsonschema

with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
bad = 0
count = 0
for name in sys.argv[2:]:
    with open(name, encoding="utf-8", errors="surrogateescape") as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            count += 1
            for error in validator.iter_errors(json.loads(line)):
                bad += 1
                print(f"{name}:{number}: {error.message} at {list(error.absolute_path)}")
if count == 0:
    print("no JSON line to check")
    sys.exit(1)
sys.exit(1 if bad else 0)
