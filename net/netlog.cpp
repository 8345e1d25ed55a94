/*
 * Formats the network layer's log lines and hands each to the hook when one is set; without a
 * hook, errors go to stderr and debug lines go nowhere.
 */
#include "net/netlog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zq {

namespace {

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

NetLogHook& hook()
{
    static NetLogHook h;
    return h;
}

void emit(const char* prefix, const char* format, va_list args, bool toStderr)
{
    char text[4096];
    // Text beyond 4095 characters is cut off; the prefix is added afterwards.
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = std::string(prefix) + text;
    // The lock stays held while the hook runs, so a hook must not log through these functions or
    // call setNetLogHook.
    std::lock_guard lock(hookMutex());
    if (hook()) {
        hook()(line);
        return;
    }
    if (toStderr)
        std::fputs(line.c_str(), stderr);
}

}  // namespace

void netDbgLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit("", format, args, false);
    va_end(args);
}

void netLogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit("[E] ", format, args, true);
    va_end(args);
}

void setNetLogHook(NetLogHook h)
{
    std::lock_guard lock(hookMutex());
    hook() = std::move(h);
}

}  // namespace zq
