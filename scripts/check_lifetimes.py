#!/usr/bin/env python3
"""Lifetime rules outside the engine.

1. A class member kept across frames never names an engine object by raw pointer: a member
   whose type is `T*` (or a container of `T*`) where T derives from engine::Object fails, with
   its file and line. Hold `engine::Ref<T>` or an id instead.
2. Liveness is asked of a handle, never of a raw pointer: `IsAlive(` is the engine's own.

Usage: check_lifetimes.py [ROOT]   (exits 1 on a finding)
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
src = os.path.join(root, "src")

IDENT = r"[A-Za-z_]\w*"
class_re = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(" + IDENT + r")\s*(?:final\s*)?:\s*([^{;]*)\{")
base_re = re.compile(r"(?:public|protected|private|virtual|\s)*\s*((?:\w+::)*\w+)(?:<[^>]*>)?")


def strip(text):
    """Removes comments and string literals, keeping line breaks."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def sources():
    for d, _, files in os.walk(src):
        for f in sorted(files):
            if f.endswith((".hpp", ".cpp", ".h")):
                yield os.path.join(d, f)


texts = {p: strip(open(p, encoding="utf-8", errors="replace").read()) for p in sources()}

# Every class and its bases, by unqualified name.
bases = {}
for text in texts.values():
    for m in class_re.finditer(text):
        names = []
        for part in re.split(r",(?![^<]*>)", m.group(2)):
            b = base_re.match(part)
            if b:
                names.append(b.group(1).split("::")[-1])
        bases.setdefault(m.group(1), set()).update(names)

objects = {"Object"}
changed = True
while changed:
    changed = False
    for name, bs in bases.items():
        if name not in objects and bs & objects:
            objects.add(name)
            changed = True

# The engine's object classes are known by name even where only declared.
obj_alt = "|".join(sorted(map(re.escape, objects), key=len, reverse=True))
# A raw pointer to an object type: `T*`, `const T*`, `ns::T*`, as a whole member type or inside a
# template argument list (containers, pairs, optionals).
ptr_re = re.compile(r"(?<![\w:])(?:const\s+)?(?:\w+::)*(?:" + obj_alt + r")\s*(?:const\s*)?\*")
# A member declaration: a type then a name, then `;`, `=` or `{`, at class scope.
member_re = re.compile(r"^\s*(?:mutable\s+|static\s+|inline\s+)*(?P<type>[^;(){}=]*?)\s*\b(?P<name>" + IDENT +
                       r")\s*(?:\[[^\]]*\])?\s*(?:=[^;]*|\{[^;]*\})?;\s*$")


def class_scopes(text):
    """Yields (start, end) of the bodies of classes and structs."""
    for m in re.finditer(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?" + IDENT + r"[^;{()]*\{", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
            i += 1
        yield m.end(), i - 1


findings = []
for path, text in texts.items():
    rel = os.path.relpath(path, root)
    if rel.startswith(os.path.join("src", "engine") + os.sep):
        continue
    for m in re.finditer(r"\bIsAlive\s*\(", text):
        findings.append((rel, text.count("\n", 0, m.start()) + 1,
                         "asks a raw pointer whether it is alive; hold an engine::Ref<T> and ask it"))
    for start, end in class_scopes(text):
        body = text[start:end]
        # Only the class's own level: blank out nested bodies (functions, nested classes).
        flat, depth = [], 0
        for ch in body:
            if ch == "{":
                depth += 1
                flat.append(ch if depth == 1 else " ")
            elif ch == "}":
                flat.append(ch if depth == 1 else " ")
                depth -= 1
            else:
                flat.append(ch if depth == 0 or ch == "\n" else " ")
        flat = "".join(flat)
        offset = 0
        for stmt in re.split(r"(?<=[;{}])", flat):
            s_start = offset
            offset += len(stmt)
            decl = stmt.strip()
            if not decl.endswith(";") or decl.startswith(("using ", "typedef ", "friend ", "return ")):
                continue
            decl = re.sub(r"^(?:public|protected|private)\s*:", "", decl).strip()
            mm = member_re.match(decl)
            if not mm or "(" in mm.group("type") or not mm.group("type"):
                continue
            type_text = mm.group("type")
            if type_text.startswith(("static constexpr", "constexpr")):
                continue
            if ptr_re.search(type_text + ("" if "*" in type_text else "")):
                lead = len(stmt) - len(stmt.lstrip())
                line = text.count("\n", 0, start + s_start + lead) + 1
                findings.append((rel, line, f"member '{mm.group('name')}' holds a raw pointer to an engine object "
                                 f"({type_text.strip()}); hold engine::Ref<T> or an id across frames"))

for rel, line, what in sorted(set(findings)):
    print(f"{rel}:{line}: {what}")
if findings:
    print(f"lifetime check: {len(set(findings))} finding(s)")
    sys.exit(1)
print("lifetime check: clean")
