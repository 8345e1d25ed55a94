#pragma once
// How the script engine reports errors that are not a false result with a text:
// library errors raised while a line runs or compiles, and internal assertion reports.

#include <cstdint>

namespace zq {

// Formats the message and raises it as a library error: inside an open try bracket it is
// thrown as zq::_exception, outside only the application's error handler sees it.
void scriptRaise(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Internal inconsistency (an operation that a type cannot answer): reported with the method
// name and the source that reports it, then the caller returns its neutral value.
using ScriptAssertHandler = void (*)(const char* source, int line, const char* method);
void scriptAssertReport(const char* source, int line, const char* method);
void setScriptAssertHandler(ScriptAssertHandler handler);

}  // namespace zq
