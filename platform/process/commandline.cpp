// The process's command line rebuilt as one text from /proc/self/cmdline.
#include "platform/process/commandline.h"

#include <fstream>
#include <iterator>

namespace zq::platform {

// Reads the kernel's NUL-separated argument list whole and joins it with spaces, quoting arguments
// that hold a blank; the text is empty when the list cannot be read.
std::string processCommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    size_t start = 0;
    while (start < raw.size()) {
        // For "a\0b c\0" the pieces are [0, 1) and [2, 5), giving: a "b c".
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        const std::string arg = raw.substr(start, end - start);
        if (!out.empty())
            out += ' ';
        if (arg.find_first_of(" \t") != std::string::npos)
            out += '"' + arg + '"';
        else
            out += arg;
        start = end + 1;
    }
    return out;
}

}  // namespace zq::platform
