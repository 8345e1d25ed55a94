#pragma once
// The session script functions: the menu scripts look for sessions at an address or in the local
// network, read them into session variables, join one, and start the session's map (the host
// starts it for every player, a client asks the host).

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a session function by its script name; null for other names.
ScriptCommandCallback SessionFunction(const char* name);

}  // namespace zq
