#pragma once
// The standard streams of a tool that keeps its own output apart: the lines it answers with go to
// the standard output it was started with, while what the program prints besides goes elsewhere.

#include <cstdio>

namespace zq::platform {

// Takes the standard output for the caller: answers a stream on it and points the process's own
// standard output to standard error (chatter true) or to nothing; standard input then reads
// nothing. Null (nothing changed) when a stream cannot be set up.
std::FILE* takeStandardOutput(bool chatter);

}  // namespace zq::platform
