#pragma once
// The key-binding and mouse script functions: script texts bound to keys, the mouse position and
// buttons, and the objects in the selection and under the mouse.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a key-binding or mouse function by its script name; null for other names.
ScriptCommandCallback InputFunction(const char* name);

}  // namespace zq
