// The dedicated server's terminal lines and its menu commands.
#include "app/server/serverterminal.h"

#include "app/scripts/directscript.h"
#include "app/scripts/scriptengineslot.h"
#include "app/server/levelrun.h"
#include "app/server/serverdebugwindows.h"
#include "app/frame/mainloop.h"
#include "app/level/levelstart.h"
#include "app/startup/gameexit.h"
#include "scriptif/engines/scriptig.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqscript_lib/scriptorigin.h"

#include <array>
#include <cctype>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace zq {

namespace {

// Turns text typed on standard input into actions of the running server. Once per frame
// ServerTerminalStep polls a CTerminalLines reader, passes each complete line to
// RunServerTerminalLine and then advances the debug windows. A line is tried first as the
// state-hash word, then as one of these menu entries, and only then compiled as script. The reader
// keeps an unfinished line from one frame to the next.
struct MenuLine {
    const char* text;
    int32_t command;
};
constexpr std::array<MenuLine, 4> kMenuLines{{
    {"routemap", kCmdRouteMapWindow},
    {"addmap", kCmdAddMapWindow},
    {"objectinfo", kCmdObjectInfoWindow},
    {"quit", kCmdQuitServer},
}};

std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
        line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.remove_suffix(1);
    return line;
}

// The timeout of 0 makes the query return at once, so a frame does not wait for typing.
bool hasInput(int fd)
{
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN);
}

}  // namespace

void AnswerStateHash()
{
    const bool running = g_gameState == kGameStateInGame && !g_levelInitPhase;
    const std::string answer = running ? StateHashLine() : std::string(kStateHashLine) + ": no level runs";
    std::printf("%s\n", answer.c_str());
    // When standard output is a pipe or a file it is buffered in blocks; the flush lets a waiting
    // reader see the answer now.
    std::fflush(stdout);
    dbgLog("%s\n", answer.c_str());
}

int32_t ServerMenuCommandOf(std::string_view line)
{
    const std::string_view text = trimmed(line);
    for (const MenuLine& entry : kMenuLines) {
        // The match is exact and case matters: "quit" with a trailing carriage return is found,
        // while "Quit" is not and goes on as a script line.
        if (text == entry.text)
            return entry.command;
    }
    return 0;
}

void RunServerTerminalLine(std::string_view line)
{
    if (trimmed(line) == kStateHashLine) {
        AnswerStateHash();
        return;
    }
    const int32_t command = ServerMenuCommandOf(line);
    if (command == kCmdQuitServer)
        GameExit();
    if (command != 0) {
        serverDebugWindows().toggle(command);
        return;
    }
    if (!trimmed(line).empty())
        RunServerConsoleLine(trimmed(line));
}

bool RunServerConsoleLine(std::string_view line)
{
    ShellScripts& scripts = shellScripts();
    CScriptThread* context = scripts.game.engine().threads.at(0);
    if (!context)
        context = scripts.console.engine().threads.at(0);
    CScriptDbgConsole script;
    // The operator typed this line at the server's own terminal.
    markTypedLocally(script);
    const std::string text(line);
    return CompileDirectScript(script, context, text.c_str()) && RunDirectScript(script);
}

std::vector<std::string> CTerminalLines::poll()
{
    std::vector<std::string> lines;
    std::array<char, kTerminalLineBufferSize> buffer;
    while (hasInput(m_fd)) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        // 0 is the end of the input and a negative result an error. Leaving here matters because a
        // closed input can keep reporting itself readable, which would hold the loop forever.
        if (n <= 0)
            break;
        take(std::string_view(buffer.data(), size_t(n)), lines);
    }
    return lines;
}

void CTerminalLines::take(std::string_view bytes, std::vector<std::string>& lines)
{
    for (const char c : bytes) {
        if (c == '\n') {
            lines.push_back(std::move(m_partial));
            m_partial.clear();
            continue;
        }
        m_partial.push_back(c);
        // A piece is handed over at 4095 characters, so a line of 5000 arrives as 4095 and 905. A
        // line of exactly 4095 is followed by an empty one from its newline, which
        // RunServerTerminalLine ignores.
        if (m_partial.size() == kTerminalLineBufferSize - 1) {
            lines.push_back(std::move(m_partial));
            m_partial.clear();
        }
    }
}

void ServerTerminalStep(int32_t realMs)
{
    // Static, so that the start of a line read in one frame is still there when its end arrives in
    // a later one.
    static CTerminalLines terminal(STDIN_FILENO);
    for (const std::string& line : terminal.poll())
        RunServerTerminalLine(line);
    serverDebugWindows().update(realMs);
}

}  // namespace zq
