#pragma once
// The application's side of the in-game mouse commands and the interaction overlay: the actions
// the interface's handlers ask for (the selection rectangle), the overlay's frame step and the
// frame's edge scrolling.

namespace zq {

class CGfxEngine;

// Installs the selection-rectangle actions into the interface's context and the view mover of the
// mouse commands; done once at start-up.
void InstallHudActions();
// The overlay step of the in-game frame's drawing: the mouse, view and clock into the context,
// then the overlay.
void DrawHudOverlay(CGfxEngine& gfx);
// The rally markers of the selected and the hovered factories, drawn with the world.
void DrawHudRallyMarkers(CGfxEngine& gfx);
// Once per in-game frame: the edge scrolling over the level's map, while the interface is on and
// the GUI does not own the mouse, or while paused.
void HudEdgeScroll();

}  // namespace zq
