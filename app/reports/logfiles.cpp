// The log writers of the main log and the network log, by their modes.
#include "app/reports/logfiles.h"

#include "platform/files/files.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/io/file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zq {

int16_t g_logMode = kLogConsole;
int16_t g_netLogMode = kLogOff;

namespace {

// One log: its buffer (a zero-terminated text and its end), its mode, and how its lines go on.
struct Log {
    Log(const int16_t* logMode, void (*flushBuffer)(), bool showInConsole)
        : mode(logMode), flush(flushBuffer), fileModesShowInConsole(showInConsole)
    {
    }

    std::recursive_mutex lock;
    char text[kLogBufferSize] = {};
    int32_t used = 0;
    const int16_t* mode;
    // Writes the buffer to the log's file and empties it (modes 2 and 3 only).
    void (*flush)();
    // Whether the file modes show each line in the console window too.
    bool fileModesShowInConsole;

    void clear()
    {
        used = 0;
        text[0] = 0;
    }
    void append(const char* line, int32_t length)
    {
        if (used + length >= kLogBufferSize)
            length = kLogBufferSize - 1 - used;
        if (length <= 0)
            return;
        std::memcpy(text + used, line, size_t(length));
        used += length;
        text[used] = 0;
    }
};

void flushMain();
void flushNet();

Log g_mainLog(&g_logMode, flushMain, true);
Log g_netLog(&g_netLogMode, flushNet, false);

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
    if (!isFileMode(g_logMode))
        return;
    _file& file = getLogFile();
    if (!file.isOpen()) {
        const std::string path = platform::writePath(kLogFileName);
        if (!path.empty())
            file.open("at", path.c_str());
    }
    if (file.isOpen() && g_mainLog.used > 0) {
        file.writeBlock(g_mainLog.text, g_mainLog.used);
        file.flush();
    }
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
    const size_t length = strnlen(line, size_t(kLogLineSize - 1));
    return int32_t(length);
}

// echo: the file modes show the line in the console too (when the log asks for it).
void writeLine(Log& log, const char* line, bool echo = true)
{
    const int16_t mode = *log.mode;
    if (mode == kLogOff)
        return;
    const int32_t length = lineLength(line);
    std::lock_guard guard(log.lock);
    switch (mode) {
    case kLogConsole:
        showInConsole(line);
        return;
    case kLogBuffered:
        if (length + log.used >= kLogFlushThreshold)
            log.flush();
        log.append(line, length);
        break;
    case kLogImmediate:
        log.append(line, length);
        log.flush();
        break;
    default:
        return;
    }
    if (echo && log.fileModesShowInConsole)
        showInConsole(line);
}

void writeFormatted(Log& log, const char* format, va_list args)
{
    if (*log.mode == kLogOff)
        return;
    char line[kLogLineSize];
    std::vsnprintf(line, sizeof line, format, args);
    writeLine(log, line);
}

void flushLocked(Log& log)
{
    std::lock_guard guard(log.lock);
    log.flush();
}

}  // namespace

void setLogConsoleSink(LogConsoleSink sink)
{
    g_consoleSink = sink ? sink : writeToTerminal;
}

LogConsoleSink logConsoleSink()
{
    return g_consoleSink;
}

void LogFilesInit()
{
    for (Log* log : {&g_mainLog, &g_netLog}) {
        std::lock_guard guard(log->lock);
        log->clear();
    }
    NetLogPrintf("\n\n\n************************************************\n");
    NetLogPrintf("*** Start:\n");
    NetLogPrintf("************************************************\n\n");
}

int32_t LogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeFormatted(g_mainLog, format, args);
    va_end(args);
    return 0;
}

void LogWriteText(const char* text)
{
    if (text)
        writeLine(g_mainLog, text);
}

void LogWriteFileText(const char* text)
{
    if (text && isFileMode(g_logMode))
        writeLine(g_mainLog, text, false);
}

int32_t NetLogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeFormatted(g_netLog, format, args);
    va_end(args);
    return 0;
}

void LogFlush()
{
    flushLocked(g_mainLog);
}

void NetLogFlush()
{
    flushLocked(g_netLog);
}

void LogFilesClose()
{
    LogFlush();
    NetLogFlush();
    std::lock_guard guard(g_mainLog.lock);
    getLogFile().close();
}

}  // namespace zq
