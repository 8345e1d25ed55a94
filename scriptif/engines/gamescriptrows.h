#pragma once
// The names and result flags of the game's script functions and methods in registration order:
// the method groups of the script classes, the global game functions and the console commands.

#include <cstdint>
#include <span>

namespace zq {

struct ScriptRowName {
    const char* name;
    // The function gives a float result.
    bool floatResult;
};

// One class's methods (prefix "<class>.") or a group of global functions (prefix ""). A group
// without prefix (null) stands for the engine's generic array methods.
struct ScriptMethodGroup {
    const char* prefix;
    std::span<const ScriptRowName> rows;
};

inline constexpr int32_t kGameFunctionRowCount = 351;
inline constexpr int32_t kConsoleCommandRowCount = 23;
inline constexpr int32_t kObjectMethodCount = 44;

std::span<const ScriptMethodGroup> gameMethodGroups();
std::span<const ScriptRowName> gameFunctionRows();
std::span<const ScriptRowName> consoleCommandRows();

}  // namespace zq
