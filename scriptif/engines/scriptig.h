#pragma once
// CScriptIG: the game's script engine. Its constructor registers every script class, array class,
// class method and global function through which the start-up, menu, console and level scripts
// reach the game, in one fixed order. CScriptDbgConsole adds the developer console's commands.

#include "zqscript_lib/script.h"

#include <cstdint>

namespace zq {

class CScriptIG : public CScript {
public:
    CScriptIG();
    ~CScriptIG() override = default;

    // The object-type group whose point tables the group-point functions write.
    int16_t currentGroup = 0;
};

class CScriptDbgConsole : public CScriptIG {
public:
    CScriptDbgConsole();
    ~CScriptDbgConsole() override = default;
};

// The callback the game gives a registered name (a global function, or a method as
// "<class>.<method>"); null when no part of this build has one.
ScriptCommandCallback findGameScriptCallback(const char* name);

// The game's classes in registration order, and its array classes.
inline constexpr int32_t kGameClassCount = 16;
inline constexpr int32_t kGameArrayClassCount = 13;
const char* gameClassName(int32_t index);
const char* gameArrayClassName(int32_t index);

}  // namespace zq
