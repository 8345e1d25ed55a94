#pragma once
// The dedicated server's menu as lines typed on its terminal: "routemap", "addmap" and
// "objectinfo" open or close the debug windows, "quit" ends the server in order, "statehash"
// answers with the running level's tick and state hash ("statehash tick 500 hash 0123456789abcdef",
// the level-run tool's hash at that tick). Any other line is
// the operator's script line: it is compiled in a console engine below the running level script,
// so it reaches the console commands, the game's functions and the level script's variables (a
// compile or run error is logged).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

inline constexpr int32_t kCmdQuitServer = 40022;
// Longer lines arrive cut into pieces of this size.
inline constexpr size_t kTerminalLineBufferSize = 4096;

// The menu command of a typed line (spaces around it and a carriage return ignored); 0 when none.
int32_t ServerMenuCommandOf(std::string_view line);
// Writes the "statehash" answer on standard output (and in the log); without a running level
// "statehash: no level runs".
void AnswerStateHash();
// Runs a typed line: a debug window opened or closed, the exit sequence, or a script line.
void RunServerTerminalLine(std::string_view line);
// Compiles a script line in a console engine below the level script's main thread (the console
// script's before a level started) and runs it; false when it did not compile or failed.
bool RunServerConsoleLine(std::string_view line);

// The complete lines waiting on a file descriptor, read without blocking.
class CTerminalLines {
public:
    explicit CTerminalLines(int fd) : m_fd(fd) {}
    std::vector<std::string> poll();

private:
    void take(std::string_view bytes, std::vector<std::string>& lines);

    int m_fd;
    std::string m_partial;
};

// Once per frame of the dedicated server: the lines typed on the terminal run, the debug windows
// repaint.
void ServerTerminalStep(int32_t realMs);

}  // namespace zq
