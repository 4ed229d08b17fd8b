#!/usr/bin/env python3
"""Reads every #include "..." of the tree, maps each file to its layer by its path and
fails on an include that runs up or sideways, on system code that reaches past the
service headers into the machine, and on a circle of files. It also reads the
namespace-scope function declarations and definitions: it fails on a .cpp that
declares a function another file defines (the owner's header declares it), and on a
call that goes up a layer through a declaration in a lower layer's header.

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


KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "decltype", "alignof", "static_assert",
            "using", "typedef", "operator", "template", "requires", "noexcept", "throw", "new", "delete"}
NAME_CALL_RE = re.compile(r"([A-Za-z_][\w:]*)\s*\($")


def strip(text):
    """The text without comments, string and character literals, and preprocessor lines."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            out.append(" ")
            i = n if j < 0 else j + 2
        elif c == "#" and (i == 0 or text[i - 1] == "\n" or text[:i].rstrip(" \t").endswith("\n")):
            while True:  # a preprocessor line, with its continuations
                j = text.find("\n", i)
                if j < 0:
                    i = n
                    break
                if text[j - 1] != "\\":
                    i = j
                    break
                i = j + 1
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            out.append('""')
            i = n if end < 0 else end + len(m.group(1)) + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append('""' if c == '"' else "' '")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(statement):
    """The qualified name a namespace-scope statement declares or defines as a function, or None."""
    s = " ".join(statement.split())
    if not s or s.split()[0] in ("using", "typedef", "friend", "namespace", "struct", "class", "enum", "union",
                                 "extern", "static_assert", "return"):
        return None
    if s.startswith("template"):
        return None
    depth, start = 0, None
    for k, ch in enumerate(s):  # the first parenthesis at depth 0 opens the parameters
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth <= 0:
            start = k
            break
        elif ch in "={" and depth <= 0:
            return None
    if start is None:
        return None
    m = NAME_CALL_RE.search(s[:start + 1])
    if not m or not s[:m.start()].strip():  # a call or a macro, not a declaration with a type
        return None
    name = m.group(1)
    if name.split("::")[-1] in KEYWORDS or "operator" in name:
        return None
    return name


def scan(text):
    """(declarations, definitions): lists of (qualified name, line) at namespace scope; the
    functions of an anonymous namespace or declared static are left out."""
    text = strip(text)
    declarations, definitions = [], []
    stack = []  # per open brace: a namespace name, "" for an anonymous one, or None for a block
    statement_start = 0
    i = 0
    while i < len(text):
        c = text[i]
        at_namespace_scope = all(s is not None for s in stack)
        if c == "{":
            head = text[statement_start:i]
            m = re.search(r"\bnamespace\s*([\w:]*)\s*$", head)
            if at_namespace_scope and m:
                stack.append(m.group(1))
            elif at_namespace_scope and re.search(r'extern\s*""\s*$', head):
                stack.append("extern C")
            else:
                if at_namespace_scope:
                    name = function_name(head)
                    if name and "" not in stack and not re.match(r"\s*(static|inline)\b", head):
                        definitions.append((qualify(stack, name), line_of(text, statement_start)))
                stack.append(None)
            statement_start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            statement_start = i + 1
        elif c == ";":
            if at_namespace_scope:
                head = text[statement_start:i]
                name = function_name(head)
                if name and "" not in stack and "extern C" not in stack and not re.match(r"\s*static\b", head):
                    declarations.append((qualify(stack, name), line_of(text, statement_start)))
            statement_start = i + 1
        i += 1
    return declarations, definitions


def qualify(stack, name):
    return "::".join([s for s in stack if s] + [name])


def line_of(text, at):
    while at < len(text) and text[at] in " \t\n":
        at += 1
    return text.count("\n", 0, at) + 1


def read_source(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as fh:
        return fh.read()


def calls(pattern, text):
    """Whether `text` calls the name: a match not preceded by a type, as a declaration is."""
    for m in pattern.finditer(text):
        before = re.search(r"([\w>*&]+)\s*$", text[:m.start()])
        if not before or before.group(1) in ("return", "else", "do", "co_return"):
            return True
    return False


def check_declarations(root, paths):
    declared, defined, texts = {}, {}, {}
    for path in paths:
        text = read_source(root, path)
        texts[path] = strip(text)
        declarations, definitions = scan(text)
        for name, line in declarations:
            declared.setdefault(name, []).append((path, line))
        for name, line in definitions:
            defined.setdefault(name, []).append(path)
    problems = []
    for name, places in sorted(declared.items()):
        owners = defined.get(name, [])
        for path, line in places:
            if path.endswith(".cpp") and owners and path not in owners:
                problems.append(f"{path}:{line}: declares {name}, defined in {owners[0]}: include its header")
            here = layer_of(path)
            if not path.endswith(".h") or here is None:
                continue
            for owner in owners:
                there = layer_of(owner)
                if there is None or there[0] <= here[0] or is_test(owner):
                    continue
                call = re.compile(r"(?<![\w.>])" + re.escape(name.split("::")[-1]) + r"\s*\(")
                for caller in sorted(texts):
                    at = layer_of(caller)
                    if (at is None or at[0] >= there[0] or is_test(caller) or caller == path
                            or not calls(call, texts[caller])):
                        continue
                    problems.append(f"{caller}: calls {name} up into {there[1]} through the declaration in "
                                    f"{path}:{line} ({here[1]})")
    return problems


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
    problems += check_declarations(root, sorted(sources(root)))
    return problems


FIXTURES = {
    "upward": {"platform/machine/a.cpp": '#include "platform/dos/b.h"\n', "platform/dos/b.h": ""},
    "sideways": {"graphics/a.cpp": '#include "sound/b.h"\n', "sound/b.h": ""},
    "circle": {"graphics/a.h": "", "graphics/a.cpp": '#include "graphics/b.h"\n',
               "graphics/b.h": "", "graphics/b.cpp": '#include "graphics/c.h"\n',
               "graphics/c.h": "", "graphics/c.cpp": '#include "graphics/a.h"\n'},
    "past the services": {"sound/a.cpp": '#include "platform/devices/sound/opl.h"\n',
                          "platform/devices/sound/opl.h": ""},
    "upward declaration": {
        "platform/machine/board.h": "namespace pc {\n// Whether DOS is busy.\nbool dosBusy();\n}\n",
        "platform/machine/board.cpp": '#include "platform/machine/board.h"\n'
                                      "namespace pc {\nvoid tick() {\n    if (dosBusy()) return;\n}\n}\n",
        "platform/dos/busy.cpp": "namespace pc {\nbool dosBusy() { return true; }\n}\n"},
    "declared in a .cpp": {
        "platform/assemble.cpp": "namespace pc::internal {\nvoid installTimer(int m);\n"
                                 "void assemble() { installTimer(1); }\n}\n",
        "platform/bios/timer.cpp": "namespace pc {\nnamespace internal {\nvoid installTimer(int m) {}\n}\n}\n"},
}
CLEAN = {"platform/machine/cpu.h": "", "platform/dos/dos.cpp": '#include "platform/machine/cpu.h"\n',
         "graphics/a.cpp": '#include "platform/machine/cpu.h"\n#include "base/b.h"\n', "base/b.h": "",
         "frontend/main.cpp": '#include "platform/machine/machine.h"\n', "platform/machine/machine.h": "",
         "sound/a_test.cpp": '#include "platform/devices/sound/opl.h"\n', "platform/devices/sound/opl.h": "",
         # Declared in its own layer's header, called from above; a file-local forward declaration.
         "platform/bios/bios.h": "namespace pc::internal {\nvoid installTimer(int m);\n}\n",
         "platform/bios/timer.cpp": "namespace pc::internal {\nnamespace {\nvoid step();\n}\n"
                                    "void installTimer(int m) { step(); }\nnamespace {\nvoid step() {}\n}\n}\n",
         "platform/assemble.cpp": '#include "platform/bios/bios.h"\n'
                                  "namespace pc::internal {\nvoid assemble() { installTimer(1); }\n}\n"}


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
