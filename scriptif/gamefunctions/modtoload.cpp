// The mod to load: the name the scripts set, checked to be a plain mod folder name.
#include "scriptif/gamefunctions/modtoload.h"

#include "zqgen_lib/diagnostics/dbglog.h"

#include <cctype>
#include <cstring>

namespace zq {

char g_modToLoad[kModNameSize] = {};

bool mods_setModToLoad(const char* name)
{
    if (!name || !name[0]) {
        g_modToLoad[0] = 0;
        return true;
    }
    const size_t length = std::strlen(name);
    bool valid = length < size_t(kModNameSize);
    for (size_t i = 0; valid && i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        valid = std::isalnum(c) || c == '_' || c == '-';
    }
    if (!valid) {
        dbgLog("[mods] refused the mod name '%.64s': only letters, digits, '_' and '-' are allowed\n", name);
        return false;
    }
    std::memcpy(g_modToLoad, name, length + 1);
    return true;
}

}  // namespace zq
