#pragma once
// The tile-command name table, built before main: the first word of a tile-group command and its
// code, read by CTileCommands::find.

#include "zqgen_lib/itemdb/idstring.h"

namespace zq {

// "EXPLOSION" 0 .. "SHOCKWAVE" 14, looked up without regard to case.
extern CIdString g_idsTileCommand;

}  // namespace zq
