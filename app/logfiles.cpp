/*
 * Sends the lines of two separate logs, main and network, to a console sink, a memory buffer or a
 * file, as each log's mode says. A line is formatted on the caller's stack, then a writer takes
 * that log's lock and shows, buffers or flushes it. The main log's file stays open between
 * flushes, while the network log's file is opened and closed for each one. LogFilesInit empties
 * the buffers, and LogFilesClose writes out what is left before it closes the main file.
 */
#include "app/logfiles.h"

#include "platform/files.h"
#include "platform/userfolders.h"
#include "zqgen_lib/file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zq {

int16_t g_logMode = kLogConsole;
int16_t g_netLogMode = kLogOff;

namespace {

// One log's buffer: a zero-terminated text and its end.
struct LogBuffer {
    // Recursive because the console sink is called with the lock held: a sink that logs a line
    // itself would otherwise block its own thread.
    std::recursive_mutex lock;
    char text[kLogBufferSize] = {};
    int32_t used = 0;

    void clear()
    {
        used = 0;
        text[0] = 0;
    }
    void append(const char* line, int32_t length)
    {
        // A text that does not fit is cut so that one byte stays for the closing zero. With used
        // at kLogBufferSize - 1 the length becomes 0 and nothing is copied.
        if (used + length >= kLogBufferSize)
            length = kLogBufferSize - 1 - used;
        if (length <= 0)
            return;
        std::memcpy(text + used, line, size_t(length));
        used += length;
        text[used] = 0;
    }
};

LogBuffer g_mainLog;
LogBuffer g_netLog;
// Without a console window the terminal is the console: standard error, so that the output of
// the tool modes on standard output stays clean.
void writeToTerminal(const char* line)
{
    std::fputs(line, stderr);
}

LogConsoleSink g_consoleSink = writeToTerminal;

bool isFileMode(int16_t mode)
{
    return mode == kLogBuffered || mode == kLogImmediate;
}

void showInConsole(const char* line)
{
    if (g_consoleSink)
        g_consoleSink(line);
}

void flushMain()
{
    // In the other modes the buffer is left as it is, neither written nor emptied.
    if (!isFileMode(g_logMode))
        return;
    _file& file = getLogFile();
    // Opened at the first flush that needs it, in append mode, and opened again by a later flush
    // if it was closed meanwhile.
    if (!file.isOpen()) {
        const std::string path = platform::writePath(kLogFileName);
        if (!path.empty())
            file.open("at", path.c_str());
    }
    if (file.isOpen() && g_mainLog.used > 0) {
        file.writeBlock(g_mainLog.text, g_mainLog.used);
        file.flush();
    }
    // Emptied even when no file could be opened, so the buffer always has room again; that text is
    // then dropped.
    g_mainLog.clear();
}

void flushNet()
{
    if (!isFileMode(g_netLogMode))
        return;
    const std::string path = platform::writePath(kNetLogFileName);
    FILE* file = path.empty() ? nullptr : platform::openFile(path, "a");
    if (file) {
        std::fwrite(g_netLog.text, 1, size_t(g_netLog.used), file);
        std::fclose(file);
    }
    g_netLog.clear();
}

// Cuts the line to kLogLineSize - 1 characters.
int32_t lineLength(const char* line)
{
    // Only the buffered copy is cut; the console sink gets the whole line.
    const size_t length = strnlen(line, size_t(kLogLineSize - 1));
    return int32_t(length);
}

void writeMain(const char* line)
{
    const int16_t mode = g_logMode;
    if (mode == kLogOff)
        return;
    const int32_t length = lineLength(line);
    std::lock_guard guard(g_mainLog.lock);
    switch (mode) {
    case kLogConsole:
        showInConsole(line);
        break;
    case kLogBuffered:
        // The flush comes before the append, so the line goes into an emptied buffer and is not
        // split between two flushes.
        if (length + g_mainLog.used >= kLogFlushThreshold)
            flushMain();
        g_mainLog.append(line, length);
        showInConsole(line);
        break;
    case kLogImmediate:
        g_mainLog.append(line, length);
        // Written to the file before the sink is called, so the line is already stored when the
        // console shows it.
        flushMain();
        showInConsole(line);
        break;
    default:
        break;
    }
}

void writeNet(const char* line)
{
    const int16_t mode = g_netLogMode;
    if (mode == kLogOff)
        return;
    const int32_t length = lineLength(line);
    std::lock_guard guard(g_netLog.lock);
    switch (mode) {
    case kLogConsole:
        showInConsole(line);
        break;
    // Unlike the main log, the network log shows nothing in the console in its two file modes.
    case kLogBuffered:
        if (length + g_netLog.used >= kLogFlushThreshold)
            flushNet();
        g_netLog.append(line, length);
        break;
    case kLogImmediate:
        g_netLog.append(line, length);
        flushNet();
        break;
    default:
        break;
    }
}

}  // namespace

void setLogConsoleSink(LogConsoleSink sink)
{
    g_consoleSink = sink ? sink : writeToTerminal;
}

void LogFilesInit()
{
    {
        // Each lock is held in a block of its own, so the two are not held together.
        std::lock_guard guard(g_mainLog.lock);
        g_mainLog.clear();
    }
    {
        std::lock_guard guard(g_netLog.lock);
        g_netLog.clear();
    }
    // The heading passes through the normal path, so it appears only if g_netLogMode was switched
    // on before this call.
    NetLogPrintf("\n\n\n************************************************\n");
    NetLogPrintf("*** Start:\n");
    NetLogPrintf("************************************************\n\n");
}

int32_t LogPrintf(const char* format, ...)
{
    // Spares the formatting when the log is off; writeMain reads the mode again for the line
    // itself.
    if (g_logMode == kLogOff)
        return 0;
    char line[kLogLineSize];
    va_list args;
    va_start(args, format);
    // Longer output is cut to kLogLineSize - 1 characters and still ends with a zero.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    writeMain(line);
    return 0;
}

void LogWriteText(const char* text)
{
    // The text is not used as a format, so percent signs in it come out unchanged.
    if (text)
        writeMain(text);
}

int32_t NetLogPrintf(const char* format, ...)
{
    if (g_netLogMode == kLogOff)
        return 0;
    char line[kLogLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    writeNet(line);
    return 0;
}

void LogFlush()
{
    std::lock_guard guard(g_mainLog.lock);
    flushMain();
}

void NetLogFlush()
{
    std::lock_guard guard(g_netLog.lock);
    flushNet();
}

void LogFilesClose()
{
    // Both flushes take and release their own locks first; the main lock is then taken again
    // because flushMain uses the same file object under it.
    LogFlush();
    NetLogFlush();
    std::lock_guard guard(g_mainLog.lock);
    getLogFile().close();
}

}  // namespace zq
