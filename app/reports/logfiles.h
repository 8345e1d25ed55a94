#pragma once
// The log writers: the main log "log.txt" (the debug log's output) and the network log
// "netLog.txt". By its mode a writer drops a line (0), shows it in the console window (1), collects
// it in a 5000-byte buffer that reaches the file when it is nearly full or flushed (2), or writes
// it to the file at once (3). The files lie in the write root (the user data folder, or the game
// folder in portable mode).

#include <cstdint>

namespace zq {

inline constexpr int16_t kLogOff = 0;
inline constexpr int16_t kLogConsole = 1;
inline constexpr int16_t kLogBuffered = 2;
inline constexpr int16_t kLogImmediate = 3;

inline constexpr int32_t kLogBufferSize = 5000;
// A buffered line that would make the buffer hold this many bytes flushes the older lines first.
inline constexpr int32_t kLogFlushThreshold = 4999;
// A line is cut to this size, terminator included.
inline constexpr int32_t kLogLineSize = 2000;

inline constexpr const char* kLogFileName = "log.txt";
inline constexpr const char* kNetLogFileName = "netLog.txt";

// The modes (set by the command line): main log 1, network log 0 at start.
extern int16_t g_logMode;
extern int16_t g_netLogMode;

// Where mode 1 shows a line: the console window's text view while it exists; null restores the
// terminal (standard error).
using LogConsoleSink = void (*)(const char* line);
void setLogConsoleSink(LogConsoleSink sink);
// The sink in use (the terminal's writer when none was set).
LogConsoleSink logConsoleSink();

// Empties both buffers and writes the start banner to the network log.
void LogFilesInit();

// The main log writer. Returns 0.
int32_t LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The main log writer as the debug log's output hook: the finished text is written unchanged.
void LogWriteText(const char* text);
// Text the terminal and the console window show already (a script's print output): written to
// the file in the file modes without being shown again; dropped in the other modes.
void LogWriteFileText(const char* text);
// The network log writer. Returns 0.
int32_t NetLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Write the buffer to its file and empty it; only in modes 2 and 3.
void LogFlush();
void NetLogFlush();

// Flushes both logs and closes the main log file (the exit sequence, and tests between runs).
void LogFilesClose();

}  // namespace zq
