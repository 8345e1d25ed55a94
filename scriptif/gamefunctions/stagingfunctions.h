#pragma once
// The script functions that stage a mission: the camera and the cinema bars, the six dialog
// windows, music streams and sounds, the game log, the map progress, the game dialog and the chat
// lines. Where the other machines must see the same, a host records the game message.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a staging function by its script name; null for other names.
ScriptCommandCallback StagingFunction(const char* name);

}  // namespace zq
