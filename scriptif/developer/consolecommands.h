#pragma once
// The developer console's commands (con_info, con_showcmds, cprint, dbgreloadidb, dbgsetbreak,
// system and the rest of the console engine's rows besides dbgsetvar and dbggetvar).

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a console command by name; null for other names.
ScriptCommandCallback ConsoleCommandFunction(const char* name);

}  // namespace zq
