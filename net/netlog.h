#pragma once
// The network layer's log lines. Debug lines go to the debug log, errors to the error log; a test
// can watch every line through a hook.

#include <functional>
#include <string>

namespace zq {

void netDbgLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void netLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every line after it was written (nullptr to remove); for tests.
using NetLogHook = std::function<void(const std::string& line)>;
void setNetLogHook(NetLogHook hook);

}  // namespace zq
