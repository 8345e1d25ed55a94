#pragma once
// The menu script's panel functions "guielem::showPanel", "guielem::hidePanel" and
// "guielem::swapPanels": they show and hide panels of the GUI manager by dotted path.

namespace zq {

class CScript;

// Adds the panel functions to the engine's commands (once).
bool RegisterGuiPanelFunctions(CScript& script);

}  // namespace zq
