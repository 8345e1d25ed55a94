// The default output hook of the logs: standard output.

#include "zqgen_lib/diagnostics/loghook.h"

#include <cstdio>

namespace zq {

void writeToStandardOutput(const char* text)
{
    if (!text)
        return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace zq
