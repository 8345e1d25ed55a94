#pragma once
// The operating-mode script functions this build has: mode::isNormalWeaponMode, the normal-weapon
// test of a type in one of its operating modes.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a mode function by its script name; null for other names.
ScriptCommandCallback ModeFunction(const char* name);

}  // namespace zq
