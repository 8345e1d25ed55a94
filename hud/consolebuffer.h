#pragma once
// The dedicated server's console text: the latest lines, the oldest dropped first.

#include <string>

namespace zq {

inline constexpr int kConsoleBufferLines = 200;

// Creates the (empty) console text.
void ConsoleBufferCreate();
// Appends a line; without the console text nothing happens.
void ConsoleBufferAppend(const char* text);
// The kept lines, joined.
std::string ConsoleBufferGetText();

}  // namespace zq
