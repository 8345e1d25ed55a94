#pragma once
// The weapon, targeting and alternative-mode parameter functions (weapons::, weapon2targets::,
// altMode::). Level scripts of the original data call them while they set up; the weapon and mode
// values of the types stay those of the item database, so each checks its arguments, answers 1
// and changes nothing.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of one of these functions by its script name; null for other names.
ScriptCommandCallback WeaponParamFunction(const char* name);

}  // namespace zq
