#pragma once
// Other programs: start one from an argument vector (never through a shell), ask whether it still
// runs and how much memory it holds, and open a document or folder with the desktop's handler.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zq::platform {

// Starts argv[0] (looked up in PATH when it has no '/') with the arguments, inheriting the
// standard streams and the working directory. With wait, returns once it has ended. Returns its
// process id, 0 when it could not be started.
int32_t runProcess(const std::vector<std::string>& argv, bool wait);
// Starts argv[0] as runProcess does and waits for its end. Returns its exit status (128 plus the
// signal's number when a signal ended it), -1 when it could not be started.
int32_t runProcessAndWait(const std::vector<std::string>& argv);

// Starts argv[0] as runProcess does, with its standard output going into a pipe that `output`
// reads (standard input and error inherited). Returns its process id, 0 (output null) when it
// could not be started. The caller closes `output` and waits with waitForProcess.
int32_t startProcessReading(const std::vector<std::string>& argv, std::FILE*& output);
// Waits for the end of a process started with startProcessReading; its exit status as
// runProcessAndWait gives it.
int32_t waitForProcess(int32_t processId);
// The full path of the running program; empty when unknown.
std::string executablePath();

// True while the process exists (a process we started and that has ended does not).
bool processExists(int32_t processId);

// Resident memory of the process in bytes, 0 when unknown.
uint64_t processMemory(int32_t processId);

// The verb the shell uses for the path: "explore" for a folder, "open" for anything else.
const char* shellVerbFor(const std::string& path);

// Opens the path with the desktop's handler ("xdg-open" by default). Returns 0 on success, else
// a result code: 2 when the path does not exist, otherwise the error of starting the handler or
// its non-zero exit code.
int32_t shellOpen(const std::string& path);

// The program (and leading arguments) that shellOpen runs with the path; empty restores
// "xdg-open". Tests point it at a harmless program.
void setShellOpener(std::vector<std::string> opener);

}  // namespace zq::platform
