#pragma once
// A module's script functions by name: the game's registration asks each module for the callback
// of a row's name and registers it in the row's place.

#include "zqscript_lib/script.h"

#include <cstring>
#include <span>

namespace zq {

struct ScriptFunctionEntry {
    const char* name;
    ScriptCommandCallback callback;
};

// The callback of the name (compared with case); null when the table has none.
inline ScriptCommandCallback findScriptFunction(std::span<const ScriptFunctionEntry> table, const char* name)
{
    for (const ScriptFunctionEntry& entry : table) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.callback;
    }
    return nullptr;
}

}  // namespace zq
