#!/usr/bin/env python3
"""Fails when a source under src/ includes a header of a higher layer.

The layer of a file is its first folder under src/ (files directly in src/
are the entry point). A file may include headers of its own layer and of the
layers below it. Run with the src/ folder; `--self-test` checks the checker.
"""
import os
import re
import sys
import tempfile

# From the ground up; names on one line share a rank.
LAYERS = [
    ["utils"],
    ["protocol"],
    ["parser"],
    ["data"],
    ["index"],
    ["extract"],
    ["scanner"],
    ["rules", "validation"],
    ["features"],
    ["lsp"],
    ["main"],
]
RANK = {name: rank for rank, names in enumerate(LAYERS) for name in names}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(relative):
    parts = relative.split("/")
    return parts[0] if len(parts) > 1 else "main"


def violations(src):
    found = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".hpp", ".inc")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src).replace(os.sep, "/")
            layer = layer_of(relative)
            if layer not in RANK:
                found.append(f"{relative}: folder '{layer}' is in no layer")
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if os.path.exists(os.path.join(folder, target)) and "/" not in target:
                        continue  # a neighbour in the same folder
                    if not os.path.exists(os.path.join(src, target)):
                        continue  # generated or outside src/
                    other = layer_of(target)
                    if other not in RANK:
                        found.append(f"{relative}:{number}: includes '{target}' of no layer")
                    elif RANK[other] > RANK[layer]:
                        found.append(f"{relative}:{number}: {layer} includes '{target}' of the higher layer {other}")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as src:
        def write(relative, text):
            path = os.path.join(src, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
        write("utils/a.h", "#pragma once\n")
        write("protocol/p.h", '#include "utils/a.h"\n')
        write("rules/r.h", '#include "validation/v.h"\n#include "protocol/p.h"\n')
        write("validation/v.h", '#include "rules/r.h"\n')
        write("lsp/l.h", '#include "rules/r.h"\n')
        write("main.cpp", '#include "lsp/l.h"\n')
        if violations(src):
            return "a tree that keeps the order was refused: " + "; ".join(violations(src))
        write("parser/bad.cpp", '#include "utils/a.h"\n#include "lsp/l.h"\n')
        found = violations(src)
        if len(found) != 1 or "parser/bad.cpp:2" not in found[0]:
            return "an upward include was not reported as expected: " + "; ".join(found)
    return None


def main():
    failure = self_test()
    if failure:
        print("check_layers self-test failed:", failure)
        return 1
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    found = violations(src)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) point up the layer order")
        return 1
    print("layer order kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
