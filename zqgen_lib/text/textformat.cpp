// Formatted texts as std::string.
#include "zqgen_lib/text/textformat.h"

#include "zqgen_lib/text/string.h"

#include <cstdarg>

namespace zq {

// Formats into a temporary _string and copies the result out, giving an empty std::string when
// there is no buffer.
std::string formatText(const char* format, ...)
{
    _string text;
    va_list args;
    va_start(args, format);
    text.formatV(format, args);
    va_end(args);
    return text.c_str() ? std::string(text.c_str()) : std::string();
}

}  // namespace zq
