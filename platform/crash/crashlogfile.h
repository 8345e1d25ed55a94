#pragma once
// The crash log written from a signal handler: the same entry form as the library's crash log
// ("\n\n--- <date> <time> " and 67 dashes, then the text), but written with plain system calls
// into a path fixed beforehand, so that it works after any fault.

#include <cstddef>
#include <string>

namespace zq::platform {

// The file to append to; empty means "crash.txt" below the write root as it is now (its folder is
// made now; the working folder when the write root cannot be made). The path is made absolute, and
// the local time offset for the entry dates is taken now as well, so that nothing of it is left for
// the signal handler to compute.
void setCrashLogPath(const std::string& path);
// The path in force (set on first use when never set).
const char* crashLogPath();

// Appends one dated entry. False when the file cannot be opened or written. Async-signal-safe
// once the path is set.
bool appendCrashLogSafe(const char* text, size_t length);

}  // namespace zq::platform
