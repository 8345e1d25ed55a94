// Detection of an attached debugger (tracer) and the break into it.
#include "platform/process/debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zq::platform {

// Finds a tracer through the TracerPid line of the process's status, where 0 means none, and
// raises a trap only when there is one.
bool isDebuggerAttached()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            traced = std::strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return traced;
}

void debugBreak()
{
    // Untraced, SIGTRAP would by default end the process, hence the check first.
    if (isDebuggerAttached())
        std::raise(SIGTRAP);
}

}  // namespace zq::platform
