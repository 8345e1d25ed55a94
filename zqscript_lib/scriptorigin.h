#pragma once
// Where a script's text came from, as far as commands that reach the operating system care: a
// script made from a line the local user typed (the console window, the dedicated server's
// operator line) carries the typed-locally mark; scripts loaded from files, key bindings, mods,
// levels and anything that came over the network never do. The mark is a bit of the script's
// flags that save games neither write nor bring back.

#include "zqscript_lib/script.h"

#include <cstdint>

namespace zq {

inline constexpr uint16_t kScriptTypedLocally = 0x0008;

inline void markTypedLocally(CScript& script)
{
    script.flags |= kScriptTypedLocally;
}

inline bool isTypedLocally(const CScript* script)
{
    return script && (script->flags & kScriptTypedLocally) != 0;
}

}  // namespace zq
