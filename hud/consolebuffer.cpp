#include "hud/consolebuffer.h"

#include <deque>
#include <memory>
#include <mutex>

namespace zq {

namespace {

std::mutex g_consoleLock;
std::unique_ptr<std::deque<std::string>> g_consoleLines;

}  // namespace

void ConsoleBufferCreate()
{
    std::lock_guard guard(g_consoleLock);
    g_consoleLines = std::make_unique<std::deque<std::string>>();
}

void ConsoleBufferAppend(const char* text)
{
    std::lock_guard guard(g_consoleLock);
    if (!g_consoleLines || !text)
        return;
    g_consoleLines->emplace_back(text);
    while (int(g_consoleLines->size()) > kConsoleBufferLines)
        g_consoleLines->pop_front();
}

std::string ConsoleBufferGetText()
{
    std::lock_guard guard(g_consoleLock);
    std::string out;
    if (!g_consoleLines)
        return out;
    for (const std::string& line : *g_consoleLines)
        out += line;
    return out;
}

}  // namespace zq
