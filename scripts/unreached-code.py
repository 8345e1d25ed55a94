#!/usr/bin/env python3
"""The project code that no executable keeps: functions compiled into the project's libraries that
the linker drops from every program.

Usage: scripts/unreached-code.py [build folder] (default: build-gc)

The build folder must be configured so that every function sits in a section of its own and the
programs are linked with garbage collection of unreferenced sections, without tests or benchmarks:

  cmake -S . -B build-gc -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \\
    -DCMAKE_C_FLAGS_DEBUG=-O0 -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF \\
    "-DCMAKE_CXX_FLAGS=-ffunction-sections -fdata-sections" \\
    "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections" "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--gc-sections"

Counted: the functions the project's own sources define (global and file-local text symbols of
the objects in the build's static libraries; inline functions and template instances, emitted
weak in every user, are left out). A function is kept when its symbol is in any of the build's
executables. Printed: the share of such code (bytes and functions) no executable keeps, the source
files none of whose functions is kept, and the unkept functions of the other files, by file.
"""

import subprocess
import sys
from collections import defaultdict
from pathlib import Path


def nm(args):
    out = subprocess.run(["nm"] + args, capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return out.stdout.splitlines()


def is_executable(path):
    if not path.is_file() or path.suffix or not (path.stat().st_mode & 0o111):
        return False
    with path.open("rb") as f:
        return f.read(4) == b"\x7fELF"


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build-gc")
    libraries = sorted(p for p in build.rglob("*.a") if "_deps" not in p.parts)
    executables = sorted(p for p in build.rglob("*") if is_executable(p) and "CMakeFiles" not in p.parts)
    if not libraries or not executables:
        raise SystemExit(f"{build}: no libraries or no executables")
    kept = set()
    for exe in executables:
        for line in nm(["--defined-only", str(exe)]):
            parts = line.split()
            if len(parts) == 3 and parts[1] in "Tt":
                kept.add(parts[2])
    # object file -> [(name, size, kept)]
    functions = defaultdict(list)
    for library in libraries:
        for line in nm(["-A", "-S", "--defined-only", str(library)]):
            head, _, rest = line.rpartition(": ")
            parts = rest.split()
            if len(parts) != 4 or parts[2] not in "Tt":
                continue
            obj = head.split(":")[-1]
            functions[f"{library.name}:{obj}"].append((parts[3], int(parts[1], 16), parts[3] in kept))
    total_bytes = sum(size for fns in functions.values() for _, size, _ in fns)
    total_count = sum(len(fns) for fns in functions.values())
    lost = [(obj, name, size) for obj, fns in functions.items() for name, size, k in fns if not k]
    lost_bytes = sum(size for _, _, size in lost)
    print(f"executables: {', '.join(p.name for p in executables)}")
    print(f"project functions: {total_count} ({total_bytes} bytes) in {len(functions)} object files")
    print(f"kept by no executable: {len(lost)} functions, {lost_bytes} bytes "
          f"({100.0 * lost_bytes / max(total_bytes, 1):.1f} % of the bytes, "
          f"{100.0 * len(lost) / max(total_count, 1):.1f} % of the functions)")
    whole = [obj for obj, fns in functions.items() if fns and not any(k for _, _, k in fns)]
    print(f"\nobject files none of whose functions is kept ({len(whole)}):")
    for obj in sorted(whole):
        print(f"  {obj} ({len(functions[obj])} functions)")
    print("\nunkept functions of the other files:")
    partial = defaultdict(list)
    for obj, name, size in lost:
        if obj not in whole:
            partial[obj].append(name)
    for obj in sorted(partial):
        names = demangle(partial[obj])
        print(f"  {obj} ({len(names)})")
        for name in sorted(names):
            print(f"    {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
