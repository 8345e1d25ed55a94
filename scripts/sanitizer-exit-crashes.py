#!/usr/bin/env python3
"""Finds the tests that failed only because LeakSanitizer's exit-time scan crashed.

LeakSanitizer stops the process's threads from a tracer thread at exit; that tracer now and then
dies of a segmentation fault of its own ("Tracer caught signal 11") after every test in the binary
has passed. Given CTest's JUnit results, prints a CTest regular expression naming the failed tests
whose output shows exactly that (all of their Google Test cases passed, then the tracer crashed),
and exits 0. Exits 1, printing nothing, when there is no failure or any failure is of another kind.
"""

import re
import sys
import xml.etree.ElementTree as ET

TRACER_CRASH = re.compile(r"^Tracer caught signal \d+: .*\n(==\d+==)LeakSanitizer has encountered a fatal error\.$",
                          re.MULTILINE)
GTEST_PASSED = re.compile(r"^\[  PASSED  \] \d+ tests?\.$", re.MULTILINE)
GTEST_FAILED = re.compile(r"^\[  FAILED  \]", re.MULTILINE)


def exit_crash_only(output: str) -> bool:
    return bool(TRACER_CRASH.search(output) and GTEST_PASSED.search(output)
                and not GTEST_FAILED.search(output))


def main() -> int:
    failed = []
    for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
        if case.get("status") != "fail":
            continue
        output = case.findtext("system-out") or ""
        if not exit_crash_only(output):
            return 1
        failed.append(case.get("name", ""))
    if not failed:
        return 1
    print("^(" + "|".join(re.escape(name) for name in failed) + ")$")
    return 0


if __name__ == "__main__":
    sys.exit(main())
