// Raising script errors and reporting failed assertions.

#include "zqscript_lib/support/scripterror.h"

#include <cstdarg>
#include <cstdio>

#include "zqgen_lib/diagnostics/exception.h"

namespace zq {

namespace {
ScriptAssertHandler g_assertHandler = nullptr;
}

void scriptRaise(const char* format, ...)
{
    char text[16384];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 16383 characters and a terminator, so the fixed buffer cannot
    // overflow.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    _exception::raise(text);
}

void scriptAssertReport(const char* source, int line, const char* method)
{
    // An installed handler replaces the stderr output entirely; setting a null handler brings that
    // output back.
    if (g_assertHandler) {
        g_assertHandler(source, line, method);
        return;
    }
    fprintf(stderr, "%s(%d) %s:\nassertion failed\n", source, line, method);
}

void setScriptAssertHandler(ScriptAssertHandler handler)
{
    g_assertHandler = handler;
}

}  // namespace zq
