#!/usr/bin/env python3
"""Reads every #include "..." of the tree, maps each file to its layer by its path and
fails on an include that runs up or sideways, on system code that reaches past the
service headers into the machine, and on a circle of files.

Usage: check_layers.py [ROOT]      checks the tree at ROOT (default: the repository)
       check_layers.py --self-test  checks that small broken trees are caught
"""
import os
import re
import sys
import tempfile

# Lowest first; folders of one rank may not include each other.
LAYERS = [
    ["platform/machine"],
    ["platform/devices/sound", "platform/devices/video"],
    ["platform/bios"],
    ["platform/drivers"],
    ["platform/dos"],
    ["platform/runtime"],
    ["platform/host"],
    ["platform"],  # assemble.cpp, the one file that knows every layer
    ["formats"],
    ["base"],
    ["setup"],
    ["graphics", "sound"],
    ["texts"],
    ["video"],
    ["frontend", "tools", "demo"],
    ["tests"],
]
SYSTEM_RANK = next(i for i, names in enumerate(LAYERS) if "formats" in names)
# The machine as system code sees it.
SERVICE_HEADERS = {
    "platform/machine/cpu.h", "platform/machine/memory.h", "platform/machine/cp852.h",
    "platform/dos/dos.h", "platform/runtime/file.h", "platform/runtime/crt.h",
    "platform/drivers/fm_driver.h",  # loads the resident FM driver, as a program runs it
}
# A program's main() starts the machine and answers --help and --version before it.
ENTRY_HEADERS = {"platform/machine/machine.h", "platform/host/program_info.h"}
SOURCE_RE = re.compile(r"\.(h|hpp|cpp|cc)$")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    """(rank, folder) of the longest layer folder holding `path`, or None."""
    best = None
    for rank, names in enumerate(LAYERS):
        for name in names:
            if path.startswith(name + "/") and (best is None or len(name) > len(best[1])):
                best = (rank, name)
    return best


def is_test(path):
    name = os.path.basename(path)
    return (path.startswith("tests/") or re.search(r"_(test|bench)\.cpp$", name) is not None
            or name.startswith("test_"))


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        for f in files:
            if SOURCE_RE.search(f):
                yield os.path.normpath(os.path.join(rel, f)).replace(os.sep, "/")


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as fh:
        text = fh.read()
    for target in INCLUDE_RE.findall(text):
        for candidate in (target, os.path.normpath(os.path.join(os.path.dirname(path), target))):
            if os.path.isfile(os.path.join(root, candidate)):
                yield candidate.replace(os.sep, "/")
                break


def module_of(path):
    return re.sub(SOURCE_RE, "", path)


def circles(edges):
    """Strongly connected groups of more than one module (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    found.append(sorted(group))
    return found


def check(root):
    problems = []
    edges = {}
    for path in sorted(sources(root)):
        here = layer_of(path)
        if here is None:
            continue
        for target in includes(root, path):
            there = layer_of(target)
            if there is None:
                continue
            # x.h and x.cpp are one module. A header without a source of its own holds
            # types, constants and declarations only: it cannot call back up.
            a, b = module_of(path), module_of(target)
            if a != b and os.path.isfile(os.path.join(root, b + ".cpp")):
                edges.setdefault(a, set()).add(b)
            if is_test(path) or there[1] == here[1]:
                continue
            if there[0] > here[0]:
                problems.append(f"{path}: includes {target}, a higher layer ({there[1]} above {here[1]})")
            elif there[0] == here[0]:
                problems.append(f"{path}: includes {target}, beside it ({there[1]} next to {here[1]})")
            elif (here[0] >= SYSTEM_RANK and target.startswith("platform/") and target not in SERVICE_HEADERS
                  and not (target in ENTRY_HEADERS and os.path.basename(path) == "main.cpp")):
                problems.append(f"{path}: includes {target}, not one of the machine's service headers")
    for group in circles(edges):
        problems.append("circle of files: " + " -> ".join(group))
    return problems


FIXTURES = {
    "upward": {"platform/machine/a.cpp": '#include "platform/dos/b.h"\n', "platform/dos/b.h": ""},
    "sideways": {"graphics/a.cpp": '#include "sound/b.h"\n', "sound/b.h": ""},
    "circle": {"graphics/a.h": "", "graphics/a.cpp": '#include "graphics/b.h"\n',
               "graphics/b.h": "", "graphics/b.cpp": '#include "graphics/c.h"\n',
               "graphics/c.h": "", "graphics/c.cpp": '#include "graphics/a.h"\n'},
    "past the services": {"sound/a.cpp": '#include "platform/devices/sound/opl.h"\n',
                          "platform/devices/sound/opl.h": ""},
}
CLEAN = {"platform/machine/cpu.h": "", "platform/dos/dos.cpp": '#include "platform/machine/cpu.h"\n',
         "graphics/a.cpp": '#include "platform/machine/cpu.h"\n#include "base/b.h"\n', "base/b.h": "",
         "frontend/main.cpp": '#include "platform/machine/machine.h"\n', "platform/machine/machine.h": "",
         "sound/a_test.cpp": '#include "platform/devices/sound/opl.h"\n', "platform/devices/sound/opl.h": ""}


def self_test():
    failures = []
    for name, files in [*FIXTURES.items(), ("clean", CLEAN)]:
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as fh:
                    fh.write(text)
            problems = check(root)
            if (name == "clean") == bool(problems):
                failures.append(f"{name}: {problems or 'not caught'}")
    for f in failures:
        print("self-test failed:", f)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
