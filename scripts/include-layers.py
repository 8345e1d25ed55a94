#!/usr/bin/env python3
"""The include graph of one library folder: its include levels and the includes that point up.

Usage: scripts/include-layers.py [library folder] (default: zqscript_lib)

A library's files are grouped into sub-folders by concern; the folders are ordered from the bottom
up (FOLDER_ORDER) and an include points up when it reaches a file of a higher folder. The engine
object's header and sources sit at the top of the library folder itself. The sources of the engine's
parts (ENGINE_PARTS) carry out the engine object's own work: they rank with the engine object and
may include its header, while their headers rank with their folder.

Printed: the number of includes between the library's files, the number of include levels (the
longest chain of includes, a file that includes none of the library being level 1), the includes
that point up, and the files whose first line (after "#pragma once") is no comment saying what the
file holds. The exit status is 1 when an include points up or a file lacks its opening line.
"""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FOLDER_ORDER = ["support", "values", "program", "compiler", "runtime", "commands", ""]
ENGINE_PARTS = {"compiler", "runtime", "commands"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path, library):
    parts = path.relative_to(library).parts
    return parts[0] if len(parts) > 1 else ""


def rank_of(path, library):
    folder = folder_of(path, library)
    if path.suffix == ".cpp" and folder in ENGINE_PARTS:
        folder = ""
    return FOLDER_ORDER.index(folder)


def library_files(library):
    files = []
    for path in sorted(library.rglob("*")):
        parts = path.relative_to(library).parts
        if path.suffix not in (".h", ".cpp") or "tests" in parts or "fuzz" in parts:
            continue
        if folder_of(path, library) not in FOLDER_ORDER:
            raise SystemExit(f"{path}: folder not in the layer order")
        files.append(path)
    return files


def is_forwarder(path, text):
    """A top-level header that only forwards to the header of a sub-folder (kept for other libraries)."""
    includes = INCLUDE.findall(text)
    return path.suffix == ".h" and len(includes) == 1 and len(text.splitlines()) <= 6


def main():
    library = ROOT / (sys.argv[1] if len(sys.argv) > 1 else "zqscript_lib")
    files = library_files(library)
    texts = {path: path.read_text() for path in files}
    forwarders = {path for path in files if is_forwarder(path, texts[path])}
    edges = {}
    for path in files:
        targets = []
        for name in INCLUDE.findall(texts[path]):
            target = ROOT / name
            if target in texts:
                # A forwarding header stands for the header it names.
                while target in forwarders:
                    target = ROOT / INCLUDE.findall(texts[target])[0]
                targets.append(target)
        edges[path] = targets

    levels = {}

    def level(path, chain=()):
        if path in chain:
            raise SystemExit("include cycle: " + " -> ".join(str(p.relative_to(ROOT)) for p in chain + (path,)))
        if path not in levels:
            levels[path] = 1 + max((level(t, chain + (path,)) for t in edges[path]), default=0)
        return levels[path]

    counted = [path for path in files if path not in forwarders]
    deepest = max(counted, key=level)
    include_count = sum(len(edges[path]) for path in counted)
    upward = [(path, target) for path in counted for target in edges[path]
              if rank_of(target, library) > rank_of(path, library)]

    print(f"{library.name}: {len(counted)} files ({len(forwarders)} forwarding headers not counted), "
          f"{include_count} includes")
    print(f"include levels: {level(deepest)} (deepest: {deepest.relative_to(library)})")
    engine_header = library / "script.h"
    engine_users = sum(1 for path in counted if rank_of(path, library) == len(FOLDER_ORDER) - 1
                       and folder_of(path, library) in ENGINE_PARTS and engine_header in edges[path])
    print(f"sources of the engine's parts that include the engine object's header: {engine_users}")
    print(f"includes pointing up: {len(upward)}")
    for path, target in upward:
        print(f"  {path.relative_to(library)} -> {target.relative_to(library)}")

    missing = []
    for path in files:
        lines = [line for line in texts[path].splitlines() if line.strip() and line.strip() != "#pragma once"]
        if not lines or not lines[0].startswith("// "):
            missing.append(path)
    print(f"files without an opening line: {len(missing)}")
    for path in missing:
        print(f"  {path.relative_to(library)}")
    return 1 if upward or missing else 0


if __name__ == "__main__":
    sys.exit(main())
