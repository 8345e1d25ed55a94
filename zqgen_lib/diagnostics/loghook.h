#pragma once
// The output hooks of the logs: each receives finished texts and passes them on as they stand.

namespace zq {

using LogOutputHook = void (*)(const char* text);

// Writes the text to the process's standard output: the hooks' default.
void writeToStandardOutput(const char* text);

}  // namespace zq
