// The check of mod, level and language names from outside before they become parts of paths.

#include "zqgen_lib/io/gamenames.h"

#include <cctype>
#include <cstring>

namespace zq {

bool isSafeGameName(const char* name, bool allowSubfolders, int maxLength)
{
    if (!name || !name[0])
        return false;
    const size_t length = std::strlen(name);
    if (length >= size_t(maxLength))
        return false;
    char previous = '\\';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '\\') {
            if (!allowSubfolders || previous == '\\')
                return false;
        } else if (!std::isalnum(c) && c != '_' && c != '-') {
            return false;
        }
        previous = char(c);
    }
    return previous != '\\';
}

}  // namespace zq
