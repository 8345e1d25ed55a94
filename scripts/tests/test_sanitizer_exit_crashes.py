#!/usr/bin/env python3
"""Which failed tests the test command runs again: only those whose cases all passed before
LeakSanitizer's tracer crashed at exit."""

import os
import subprocess
import sys
import tempfile
import unittest
from xml.sax.saxutils import escape

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "sanitizer-exit-crashes.py")

PASSED = "[ RUN      ] A.B\n[       OK ] A.B (3 ms)\n[  PASSED  ] 1 test.\n"
TRACER = ("Tracer caught signal 11: addr=0x2520 pc=0x7fe998ee80f0 sp=0x7fe9883ffd10\n"
          "==32448==LeakSanitizer has encountered a fatal error.\n"
          "==32448==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)\n")
LEAK = "==1==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 8 byte(s) in 1 object(s)\n"
FAILED = "[ RUN      ] A.B\nx.cpp:3: Failure\n[  FAILED  ] A.B (3 ms)\n[  FAILED  ] 1 test, listed below:\n"


def results(*cases):
    body = "".join(
        f'<testcase name="{escape(name)}" status="{status}"><system-out>{escape(out)}</system-out></testcase>'
        for name, status, out in cases)
    return f'<?xml version="1.0" encoding="UTF-8"?><testsuite>{body}</testsuite>'


def run(xml):
    with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as f:
        f.write(xml)
    try:
        done = subprocess.run([sys.executable, SCRIPT, f.name], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    return done.returncode, done.stdout.strip()


class SanitizerExitCrashes(unittest.TestCase):
    def test_cases(self):
        table = [
            # (what, cases, exit code, printed expression)
            ("nothing failed", [("A.B", "run", PASSED)], 1, ""),
            ("passed, then the tracer crashed", [("A.B", "run", PASSED), ("M.F", "fail", PASSED + TRACER)],
             0, r"^(M\.F)$"),
            ("two such tests", [("M.F", "fail", PASSED + TRACER), ("S/T.C/0", "fail", PASSED + TRACER)],
             0, r"^(M\.F|S/T\.C/0)$"),
            ("a real leak", [("M.F", "fail", PASSED + LEAK)], 1, ""),
            ("a failed case, then the tracer crashed", [("M.F", "fail", FAILED + TRACER)], 1, ""),
            ("a crash before the cases finished", [("M.F", "fail", "[ RUN      ] A.B\n" + TRACER)], 1, ""),
            ("one such test beside a real failure",
             [("M.F", "fail", PASSED + TRACER), ("N.G", "fail", FAILED)], 1, ""),
        ]
        for what, cases, code, printed in table:
            with self.subTest(what):
                self.assertEqual(run(results(*cases)), (code, printed))


if __name__ == "__main__":
    unittest.main()
