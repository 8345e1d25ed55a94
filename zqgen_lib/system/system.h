#pragma once
// Threads, other processes, the desktop shell and the stored values of the game's install.

#include "zqgen_lib/text/string.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

using ThreadFunction = void (*)(void* argument);

// Starts a detached thread running function(argument) on a real stack (at least 256 KiB; an
// 8 KiB stack is far too small). Returns the thread id, 0 on failure.
uint32_t startThread(ThreadFunction function, void* argument);

// Starts a program from its argument vector (argv[0] is looked up in PATH; no shell is
// involved), inheriting the standard streams. With wait, returns once it has ended. Returns its
// process id, 0 on failure.
int32_t runProcess(const std::vector<std::string>& argv, bool wait);

// True while the process exists.
bool processExists(int32_t processId);

// The memory the process holds (its resident set) in bytes; 0 on failure.
uint64_t getProcessMemory(int32_t processId);

// Suspends the calling thread.
void sleepMilliseconds(uint32_t milliseconds);

// The user's application-data folder (the XDG data home); empty when the environment names none.
// Up to 4,095 characters.
_string getAppDataFolder();

// Opens the path with the desktop's handler ("explore" for a folder, "open" otherwise) in the
// working directory. Returns 0 on success; on failure logs "ShellExecute '%s' failed with: %d"
// with the path and the result code (logError) and returns -1.
int32_t shellOpen(const char* path);

// Reads the stored value of name under key (as "software\daltrix\Brimel", "Path") into buffer,
// terminated by 0. False when the value is absent or does not fit with its 0.
bool readRegistryValue(const char* key, const char* valueName, char* buffer, size_t size);

}  // namespace zq
