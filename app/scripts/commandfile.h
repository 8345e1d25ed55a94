#pragma once
// The command file "cmd.script": a line of script code that a developer or a server operator drops
// into the write root (or the game folder) to run it in the running game, looked for once per
// second of real time. It runs only when it is the user's own regular file that no one else may
// write; it is deleted in every case.

#include <cstdint>
#include <string>

namespace zq {

inline constexpr const char* kCommandFileName = "cmd.script";
inline constexpr int32_t kCommandFileMaxLine = 32000;
inline constexpr int32_t kCommandFilePeriodMs = 1000;
// While the window is inactive the file is looked for on every fifth call.
inline constexpr int32_t kCommandFileInactiveCalls = 5;
// The kind of the script engine a command file runs in.
inline constexpr uint16_t kCommandFileScriptKind = 4;

// True when a command file was found (and deleted), whether or not it ran.
bool RunCommandFile();

// Where a command file is looked for: the write root, then the game folder.
std::string FindCommandFile();
// Whether the file may run: a regular file (not a link) of this user, not writable by group or
// others. Answers the reason it may not in `why`.
bool IsTrustedCommandFile(const std::string& path, std::string& why);

// Back to program start: no calls counted, no time gathered (tests).
void ResetCommandFileState();

}  // namespace zq
