// The standard streams of a tool that keeps its own output apart.
#include "platform/process/stdstreams.h"

#include <fcntl.h>
#include <unistd.h>

namespace zq::platform {

// Moves the program's original standard output to a private stream, then redirects descriptors 1
// and 0 away from it.
std::FILE* takeStandardOutput(bool chatter)
{
    // Text buffered so far still belongs to the old output and must leave before the switch.
    std::fflush(stdout);
    const int own = ::dup(STDOUT_FILENO);
    if (own < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(own, "w");
    if (!stream) {
        ::close(own);
        return nullptr;
    }
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int target = chatter ? STDERR_FILENO : nothing;
    if (nothing < 0 || ::dup2(target, STDOUT_FILENO) < 0 || ::dup2(nothing, STDIN_FILENO) < 0) {
        if (nothing >= 0)
            ::close(nothing);
        std::fclose(stream);
        return nullptr;
    }
    ::close(nothing);
    // Line buffering passes on each finished line at once, even into a pipe.
    std::setvbuf(stream, nullptr, _IOLBF, 0);
    return stream;
}

}  // namespace zq::platform
