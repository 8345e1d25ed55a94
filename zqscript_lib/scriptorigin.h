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

// A script whose threads take their ids from the local range, not from the counter the world's
// scripts share (a save keeps that one and the state hash covers it): text run for the user, the
// operator or the menus leaves the ids of the level's later threads as they would be. Local ids
// start at kLocalThreadIds, far above the counter; no save keeps them.
inline constexpr uint16_t kScriptLocalThreadIds = 0x0010;
inline constexpr uint32_t kLocalThreadIds = 0x40000000u;

inline void markTypedLocally(CScript& script)
{
    script.flags |= kScriptTypedLocally;
}

inline bool isTypedLocally(const CScript* script)
{
    return script && (script->flags & kScriptTypedLocally) != 0;
}

}  // namespace zq
