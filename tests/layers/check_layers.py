#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer it may not use, a system's
header outside that system's side folders, or when files include each other in a
circle of any length.

The layer rule is the table TALVENOR_LAYERS of cmake/Layers.cmake: each row names a
layer folder and the layers below it that its files may include ("Qt" for Qt's
headers, <Q...>). The side rule is the table TALVENOR_SIDE_HEADERS of
cmake/PlatformSides.cmake: each row names side folders, what their headers are
called and the headers' names; a file of a layer folder that includes such a header
must lie in one of those folders.

A circle: a file stands with its header for one unit (x.cpp with x.h), and a circle
is a chain of units each of which includes the next one's header, directly or
through its own source, and the last the first's, such as a.cpp including b.h,
b.cpp including c.h and c.h including a.h. The search covers every source of the
project, tests included.

Usage: check_layers.py [SOURCE_DIR]
Exit status: 0 when every include follows the rules, 1 when one does not (each
named on standard error), 2 when a table cannot be read."""

import os
import re
import sys
from collections import deque

LAYER_INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]+)/')
QT_INCLUDE = re.compile(r'^\s*#\s*include\s*<Q[A-Za-z]*(/|>)')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
HEADER_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)\.h"')
INCLUDE = re.compile(r'^\s*#\s*include')


class TableError(Exception):
    pass


def cmake_list(path, name):
    """The quoted entries of `set(NAME "..." "...")` in the CMake file at path."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"^set\(" + name + r"\b(.*?)^\)", text, re.DOTALL | re.MULTILINE)
    if not found:
        raise TableError(f"{path}: no set({name} ...) found")
    body = "\n".join(line for line in found.group(1).splitlines() if not line.lstrip().startswith("#"))
    entries = re.findall(r'"([^"]*)"', body)
    if not entries:
        raise TableError(f"{path}: set({name} ...) has no rows")
    return entries


def read_layers(root):
    """{folder: the set of what it may use, itself included}."""
    path = os.path.join(root, "cmake", "Layers.cmake")
    layers = {}
    for row in cmake_list(path, "TALVENOR_LAYERS"):
        found = re.fullmatch(r"([a-z_]+):([A-Za-z_ ]*)", row.strip())
        if not found:
            raise TableError(f"{path}: a row of TALVENOR_LAYERS reads 'folder: layer ...', not '{row}'")
        layers[found.group(1)] = {found.group(1), *found.group(2).split()}
    return layers


def read_sides(root):
    """[(side folders, what the headers are called, the headers' pattern)]."""
    path = os.path.join(root, "cmake", "PlatformSides.cmake")
    sides = []
    for row in cmake_list(path, "TALVENOR_SIDE_HEADERS"):
        parts = row.split(" | ", 2)
        if len(parts) != 3:
            raise TableError(f"{path}: a row of TALVENOR_SIDE_HEADERS reads 'folders | name | pattern', not '{row}'")
        folders, called, pattern = (part.strip() for part in parts)
        try:
            sides.append((folders.split(), called, re.compile(f"(?:{pattern})")))
        except re.error as error:
            raise TableError(f"{path}: the pattern of '{folders}' is no regular expression: {error}")
    return sides


def source_files(root, under, suffixes):
    """The files below root/under (relative to root, sorted) whose names end in one of
    suffixes; build/ and .git/ of the top folder left out."""
    found = []
    top = os.path.join(root, under)
    for folder, subfolders, files in os.walk(top):
        if folder == root:
            subfolders[:] = [d for d in subfolders if d not in ("build", ".git")]
        for name in files:
            if name.endswith(suffixes):
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def include_lines(root, rel, cache):
    if rel not in cache:
        with open(os.path.join(root, rel), encoding="utf-8", errors="surrogateescape") as f:
            cache[rel] = [line.rstrip("\n") for line in f if INCLUDE.match(line)]
    return cache[rel]


def side_folders_text(folders):
    named = [f"{folder}/" for folder in folders]
    listed = named[0] if len(named) == 1 else ", ".join(named[:-1]) + " or " + named[-1]
    return f"a {listed} folder"


def check_layers_and_sides(root, layers, sides, cache, report):
    for folder in sorted(layers):
        if not os.path.isdir(os.path.join(root, folder)):
            report(f"layer folder {folder}/ named in cmake/Layers.cmake does not exist")
            continue
        for rel in source_files(root, folder, (".cpp", ".h", ".inc")):
            parts = rel.split(os.sep)[1:-1]
            for line in include_lines(root, rel, cache):
                used = None
                found = LAYER_INCLUDE.match(line)
                if found and found.group(1) in layers:
                    used = found.group(1)
                elif QT_INCLUDE.match(line):
                    used = "Qt"
                if used and used not in layers[folder]:
                    report(f"{rel}: includes a header of {used}, which layer {folder} may not use: {line}")
                found = SYSTEM_INCLUDE.match(line)
                if not found:
                    continue
                for side_folders, called, pattern in sides:
                    if pattern.fullmatch(found.group(1)):
                        if not any(side in parts for side in side_folders):
                            report(f"{rel}: includes {called} outside {side_folders_text(side_folders)}: {line}")
                        break


def include_edges(root, cache):
    """{(unit, unit it includes): the include behind it}, the first file's in order."""
    edges = {}
    for rel in source_files(root, "", (".cpp", ".h")):
        unit = os.path.splitext(rel)[0]
        folder = os.path.dirname(rel)
        for line in include_lines(root, rel, cache):
            found = HEADER_INCLUDE.match(line)
            if not found:
                continue
            target = found.group(1)
            # A name without a folder is the include's own folder's, where it lies there.
            if "/" not in target:
                if not os.path.isfile(os.path.join(root, folder, target + ".h")):
                    continue
                target = os.path.join(folder, target)
            if target != unit:
                edges.setdefault((unit, target), f"{rel} includes {target}.h")
    return edges


def strongly_connected(graph):
    """The graph's strongly connected components (Tarjan's, without recursion)."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for nxt in successors:
                if nxt not in index:
                    index[nxt] = low[nxt] = len(index)
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(component)
    return components


def shortest_circle(graph, start, members):
    """The shortest chain from start back to start within members."""
    before = {start: None}
    queue = deque([start])
    while queue:
        node = queue.popleft()
        for nxt in sorted(graph.get(node, ())):
            if nxt not in members:
                continue
            if nxt == start:
                chain = [node]
                while before[chain[-1]] is not None:
                    chain.append(before[chain[-1]])
                return list(reversed(chain))
            if nxt not in before:
                before[nxt] = node
                queue.append(nxt)
    return None


def check_circles(edges, report):
    graph = {}
    for unit, target in edges:
        graph.setdefault(unit, set()).add(target)
        graph.setdefault(target, set())
    for component in strongly_connected(graph):
        if len(component) < 2:
            continue
        members = set(component)
        seen = set()
        # One circle through each unit of the component, so every include that
        # closes one is named.
        for unit in sorted(component):
            chain = shortest_circle(graph, unit, members)
            steps = frozenset(zip(chain, chain[1:] + chain[:1]))
            if steps in seen:
                continue
            seen.add(steps)
            path = " -> ".join(chain + chain[:1])
            becauses = ", ".join(edges[step] for step in zip(chain, chain[1:] + chain[:1]))
            report(f"include circle {path}: {becauses}")


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    try:
        layers = read_layers(root)
        sides = read_sides(root)
    except (OSError, TableError) as error:
        print(f"cannot read the layer and side tables: {error}", file=sys.stderr)
        return 2
    faults = []
    report = faults.append
    cache = {}
    check_layers_and_sides(root, layers, sides, cache, report)
    check_circles(include_edges(root, cache), report)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print(f"every include follows the layer table ({len(layers)} layers) and the side folders,"
          " and no files include each other in a circle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
