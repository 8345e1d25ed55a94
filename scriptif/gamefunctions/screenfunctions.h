#pragma once
// The screen script functions of level scripts: the fader (game::screenBlack, game::screenFadein,
// game::screenFadeout, game::screenFadeTo, game::screenFading) and the mission timer box
// (missionTimer::open, missionTimer::close, missionTimer::setText, missionTimer::setBGText). A
// host also sends its fades to the clients.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a screen function by its script name; null for other names.
ScriptCommandCallback ScreenFunction(const char* name);

}  // namespace zq
