#pragma once
// The in-game frame's interface steps: filling the interface's context from the application, the
// resource bar and the bottom panels, the info panels, the illustrations and the cache viewer.

#include <cstdint>

namespace zq {

class CFont;
class CGfxEngine;
struct _OBJECT;

// Copies the application's state into the interface's context (once per drawn frame).
void FillHudContext();
// The object the selection panel shows: the first selected object while the selection is that
// object alone or its squad; else null.
_OBJECT* SelectionPanelObject();
// The resource bar (unless hidden) and the two bottom panels, while no cinema bars are shown.
void DrawHudBarAndPanels(CGfxEngine& gfx);
// The hover and detail panels of objects.
void DrawHudInfoPanels();
// The illustrations of the scripts.
void DrawHudIllos(CGfxEngine& gfx);
// The texture-cache viewer and its statistics text while its selector is on.
void DrawHudCacheViewer(CGfxEngine& gfx);
// The texture statistics text while the cache viewer is on.
void DrawHudTextureStats(CGfxEngine& gfx);
// The developer-keys notice: a grey bar over the top 50 pixels and "dbgKeys active [NUM]" centred
// in it, white and outlined.
void DrawDevKeysNotice(CGfxEngine& gfx);
// Where the notice's text starts: centred on x and on y = 20 in the font; without a font at (x, 20).
inline constexpr const char* kDevKeysNotice = "dbgKeys active [NUM]";
struct DevKeysNoticePlace {
    int32_t x = 0;
    int32_t y = 0;
};
DevKeysNoticePlace DevKeysNoticeAt(const CFont* font, int32_t x);
// Back to the level start: hidden panels, none shown.
void ResetHudPanels();

}  // namespace zq
