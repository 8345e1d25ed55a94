// The levelled log: information, warnings and errors, the log level and the per-thread last errors.

#include "zqgen_lib/diagnostics/log.h"

#include "zqgen_lib/diagnostics/scratchformat.h"

#include "platform/threads/thread.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace zq {

namespace {

std::atomic<uint16_t> g_logLevel{kDefaultLogLevel};
std::atomic<LogOutputHook> g_hook{nullptr};

// The last error of each thread that logged one; entries are replaced, never removed.
struct LastErrors {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::unique_ptr<_string>> byThread;
};

LastErrors& lastErrors()
{
    // Never destroyed: threads may log while static objects are torn down.
    static LastErrors* const table = new LastErrors;
    return *table;
}

void output(const char* text)
{
    const LogOutputHook hook = g_hook.load();
    if (hook)
        hook(text);
    else
        writeToStandardOutput(text);
}

void logLevelled(const char* prefixFormat, int32_t level, const char* format, va_list args)
{
    if (level > int32_t(g_logLevel.load()))
        return;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, prefixFormat, int(level));
    output(prefix);
    // Formatted after the prefix went out, so a hook that logs cannot overwrite the text.
    output(formatScratchV(kLogScratchSize, format, args));
    output("\n");
}

}  // namespace

void logInfoV(int32_t level, const char* format, va_list args)
{
    logLevelled("[i:%d] ", level, format, args);
}

void logInfo(int32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logInfoV(level, format, args);
    va_end(args);
}

void logWarningV(int32_t level, const char* format, va_list args)
{
    logLevelled("[W:%d] ", level, format, args);
}

void logWarning(int32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logWarningV(level, format, args);
    va_end(args);
}

void logErrorV(const char* format, va_list args)
{
    const _string text(formatScratchV(kLogScratchSize, format, args));
    {
        LastErrors& table = lastErrors();
        std::lock_guard lock(table.mutex);
        table.byThread[platform::currentThreadId()] = std::make_unique<_string>(text);
    }
    output("[E] ");
    output(text.text());
    output("\n");
}

void logError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logErrorV(format, args);
    va_end(args);
}

_string getLastErrorText()
{
    LastErrors& table = lastErrors();
    std::lock_guard lock(table.mutex);
    const auto it = table.byThread.find(platform::currentThreadId());
    if (it == table.byThread.end() || !it->second)
        return _string("");
    return *it->second;
}

void setLogLevel(uint16_t level)
{
    g_logLevel.store(level);
}

uint16_t getLogLevel()
{
    return g_logLevel.load();
}

void setSeverityLogHook(LogOutputHook hook)
{
    g_hook.store(hook);
}

}  // namespace zq
