#!/usr/bin/env python3
"""Reads every #include of a file of src/ and fails when one runs from a lower
layer to a higher one, between two folders of the same layer, to a folder no
layer names, or when files include each other in a circle.

    check_layers.py SRC_DIR      check the tree
    check_layers.py --self-test  show that each kind of fault is caught
"""
import os
import re
import sys
import tempfile

# Lowest first. A file may include its own folder and any folder of a lower
# rank; folders that share a rank know nothing of each other.
RANKS = {
    "text": 0,             # ASCII helpers every layer may use
    "io": 1,               # files, identity, locks, signals
    "engine": 2,           # the conversion mode
    "engine/log": 3,       # reading the log
    "engine/forms": 4,     # the output forms and what their fields accept
    "engine/verdicts": 5,  # what readers make of the records, dupes
    "engine/run": 6,       # the conversion loop, the pipeline, the Cabrillo file
    "engine/report": 7,    # the report, watching the run
    "console": 8,
    "settings": 9,
    "shell": 10,
    "columns": 10,
    "help": 10,
    "app": 11,
    ".": 12,               # main.cpp
}

INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)')
SOURCE_ENDINGS = (".cpp", ".hpp", ".h", ".inc")


def folder_of(rel):
    d = os.path.dirname(rel)
    return d if d else "."


def includes(src):
    """(file, line number, included file) for every quoted include, with
    paths relative to src; an include names a path from src, or a file of
    the including file's own folder."""
    out = []
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1) or m.group(2)
                    if m.group(2) and not os.path.isfile(os.path.join(src, target)):
                        continue  # a system header
                    beside = os.path.normpath(os.path.join(os.path.dirname(rel), target))
                    if os.path.isfile(os.path.join(src, target)):
                        out.append((rel, number, target))
                    elif os.path.isfile(os.path.join(src, beside)):
                        out.append((rel, number, beside.replace(os.sep, "/")))
                    else:
                        out.append((rel, number, None))
    return out


def circles(edges):
    """Each circle of files once, as the list of its files."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    found, state, stack = [], {}, []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(graph.get(n, ())):
            if state.get(m) == 1:
                found.append(stack[stack.index(m):] + [m])
            elif m not in state:
                visit(m)
        stack.pop()
        state[n] = 2

    for n in sorted(graph):
        if n not in state:
            visit(n)
    return found


def faults(src):
    out = []
    edges = []
    for rel, number, target in includes(src):
        where = f"src/{rel}:{number}"
        if target is None:
            out.append(f"{where}: includes a file that is not in src/")
            continue
        edges.append((rel, target))
        a, b = folder_of(rel), folder_of(target)
        for folder in (a, b):
            if folder not in RANKS:
                out.append(f"{where}: folder {folder}/ has no layer")
        if a == b or a not in RANKS or b not in RANKS:
            continue
        if RANKS[b] > RANKS[a]:
            out.append(f"{where}: {a}/ includes {target}, a higher layer")
        elif RANKS[b] == RANKS[a]:
            out.append(f"{where}: {a}/ includes {target}, a folder of its own layer")
    for circle in circles(edges):
        out.append("files include each other: " + " -> ".join(circle))
    return out


def self_test():
    cases = {
        "a lower layer including a higher one": {
            "io/files.hpp": '#include "engine/log/cut.hpp"\n',
            "engine/log/cut.hpp": "",
        },
        "two folders of one layer": {
            "shell/a.cpp": '#include "help/b.hpp"\n',
            "help/b.hpp": "",
        },
        "a folder without a layer": {
            "misc/a.hpp": "",
            "app/b.cpp": '#include "misc/a.hpp"\n',
        },
        "a circle of files": {
            "engine/log/a.hpp": '#include "engine/log/b.hpp"\n',
            "engine/log/b.hpp": '#include "a.hpp"\n',
        },
        "a higher layer in angle brackets": {
            "shell/a.cpp": "#include <app/b.hpp>\n#include <string>\n",
            "app/b.hpp": "",
        },
        "an include of nothing": {
            "app/a.cpp": '#include "app/gone.hpp"\n',
        },
    }
    sound = {
        "engine/log/a.hpp": '#include "text/ascii.hpp"\n#include "b.hpp"\n',
        "engine/log/b.hpp": "",
        "text/ascii.hpp": "",
        "app/c.cpp": '#include "engine/log/a.hpp"\n#include <vector>\n',
        "main.cpp": '#include "app/c.hpp"\n',
        "app/c.hpp": "",
    }
    failed = False

    def tree(files):
        d = tempfile.mkdtemp()
        for rel, text in files.items():
            os.makedirs(os.path.join(d, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(d, rel), "w") as f:
                f.write(text)
        return d

    for what, files in cases.items():
        found = faults(tree(files))
        if len(found) != 1:
            print(f"self-test: {what}: expected one fault, got {found}")
            failed = True
    if faults(tree(sound)):
        print(f"self-test: a sound tree: {faults(tree(sound))}")
        failed = True
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = faults(sys.argv[1])
    for f in found:
        print(f)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
