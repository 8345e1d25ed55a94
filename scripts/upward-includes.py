#!/usr/bin/env python3
"""The includes between top-level folders that point up the folder order.

Usage: scripts/upward-includes.py

The folders rank as CMakeLists.txt lists them (ZQ_LOWER_FOLDERS, then ZQ_GAME_FOLDERS), with tools
and app above them all; a folder may include its own files and those of the folders below it. Only
library files count: the tests, test doubles, fuzz targets and executables' entries of a folder may
reach higher. Printed: one line per include that points up (file, line, included header), grouped by
the pair of folders, and their number. The exit status is 1 when an include points up.
"""

import re
import sys
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"')
NON_LIBRARY = {"tests", "testsupport", "fuzz", "main", "gamedata"}


def folder_order():
    text = (ROOT / "CMakeLists.txt").read_text()
    order = []
    for name in ("ZQ_LOWER_FOLDERS", "ZQ_GAME_FOLDERS"):
        block = re.search(r"set\(" + name + r"\s+([^)]*)\)", text)
        if not block:
            raise SystemExit(f"CMakeLists.txt: no set({name} ...)")
        order += block.group(1).split()
    return order + ["tools", "app"]


def main():
    order = folder_order()
    rank = {folder: i for i, folder in enumerate(order)}
    found = defaultdict(list)
    for folder in order:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c"):
                continue
            if NON_LIBRARY & set(path.relative_to(ROOT / folder).parts[:-1]):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) not in rank:
                    continue
                target = match.group(1)
                if rank[target] > rank[folder]:
                    header = line.split('"')[1]
                    found[(folder, target)].append(f"{path.relative_to(ROOT)}:{number}: {header}")
    total = 0
    for (lower, higher), lines in sorted(found.items(), key=lambda item: (rank[item[0][0]], rank[item[0][1]])):
        print(f"{lower} -> {higher} ({len(lines)})")
        for line in lines:
            print("  " + line)
        total += len(lines)
    print(f"includes pointing up: {total}")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
