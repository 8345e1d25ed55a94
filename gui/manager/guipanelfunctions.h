#pragma once
// The menu script's panel functions "guielem::showPanel", "guielem::hidePanel" and
// "guielem::swapPanels": they show and hide panels of the GUI manager by dotted path.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a panel function by its script name; null for other names. The game's script
// engine registers it in its place.
ScriptCommandCallback GuiPanelFunction(const char* name);

}  // namespace zq
