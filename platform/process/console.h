#pragma once
// The terminal of the tool modes: single keys read without echo. Tests queue the keys instead.

#include <string_view>

namespace zq::platform {

// The next key typed on the terminal, read without echo and without waiting for Enter (from
// standard input as it stands when that is no terminal); -1 at the end of the input. Queued keys
// come first.
int readConsoleKey();

// Keys that readConsoleKey answers before it reads the terminal (for tests). With endAfter, the
// input ends (-1) once the queue is empty instead of reading the terminal.
void queueConsoleKeys(std::string_view keys, bool endAfter = true);
void clearConsoleKeys();

}  // namespace zq::platform
