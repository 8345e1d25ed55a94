#pragma once
// The sound script functions: the game's base volumes, the sound engine's channel volumes, the
// three faders, loading sound buffers and streams, and the sound device.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a sound function by its script name; null for other names.
ScriptCommandCallback SoundFunction(const char* name);

}  // namespace zq
