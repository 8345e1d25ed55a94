#pragma once
// The levelled log: information and warnings up to the log level, and errors, which also become
// the calling thread's last error. Each message goes to the severity-log output hook (standard
// output by default) in three calls: the prefix, the text (up to 65,535 characters) and "\n".

#include "zqgen_lib/diagnostics/loghook.h"
#include "zqgen_lib/text/string.h"

#include <cstdarg>
#include <cstdint>

namespace zq {

inline constexpr uint16_t kDefaultLogLevel = 3;

// "[i:%d] " with the level, when the level does not exceed the log level.
void logInfo(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logInfoV(int32_t level, const char* format, va_list args);

// "[W:%d] " with the level, when the level does not exceed the log level.
void logWarning(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logWarningV(int32_t level, const char* format, va_list args);

// "[E] " always; the text becomes the calling thread's last error.
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logErrorV(const char* format, va_list args);

// The calling thread's last error text; empty when it has logged none.
_string getLastErrorText();

void setLogLevel(uint16_t level);
uint16_t getLogLevel();

// Installs the severity-log output hook; null restores the default (standard output).
void setSeverityLogHook(LogOutputHook hook);

}  // namespace zq
