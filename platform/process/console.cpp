// Terminal keys read without echo, and the queue of keys that tests type.
#include "platform/process/console.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <termios.h>
#include <unistd.h>

namespace zq::platform {

namespace {

// Supplies single keys from a queue first and from standard input after it. The lock guards both
// the queue and the flag that ends the input once the queue is empty.
std::mutex g_keysLock;
std::deque<int> g_queuedKeys;
bool g_endAfterQueue = false;

int readTerminalKey()
{
    if (!isatty(STDIN_FILENO)) {
        unsigned char c = 0;
        // The unsigned byte keeps 0xFF as 255, apart from the -1 that marks the end.
        return read(STDIN_FILENO, &c, 1) == 1 ? int(c) : -1;
    }
    termios saved {};
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return -1;
    termios raw = saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    // The read returns as soon as one byte is there, with no time limit.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return n == 1 ? int(c) : -1;
}

}  // namespace

int readConsoleKey()
{
    {
        std::lock_guard guard(g_keysLock);
        if (!g_queuedKeys.empty()) {
            const int key = g_queuedKeys.front();
            g_queuedKeys.pop_front();
            return key;
        }
        if (g_endAfterQueue)
            return -1;
    }
    // Shows a pending prompt before the wait; the lock is released by now, so a blocked read does
    // not hold up queueing.
    std::fflush(stdout);
    return readTerminalKey();
}

void queueConsoleKeys(std::string_view keys, bool endAfter)
{
    std::lock_guard guard(g_keysLock);
    for (char c : keys)
        g_queuedKeys.push_back(static_cast<unsigned char>(c));
    // The latest call decides this for the whole queue.
    g_endAfterQueue = endAfter;
}

void clearConsoleKeys()
{
    std::lock_guard guard(g_keysLock);
    g_queuedKeys.clear();
    g_endAfterQueue = false;
}

}  // namespace zq::platform
