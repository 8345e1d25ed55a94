#pragma once
// The interaction overlay of the in-game frame: which cursor the mouse shows and its sprites, the
// object under the mouse (its enter and leave events), the selection rectangle with the objects it
// would select, the info panels it opens and the cursor itself. Also the smaller screen overlays:
// the cursor drawing the menu and the exit screen share, the version text and the message lines.

#include "objects/records/object.h"
#include "objects/world/objectvector.h"

#include <cstdint>

namespace zq {

class CGfxEngine;

// The hover events fired on the object the mouse stops and starts pointing at.
inline constexpr int16_t kEventHoverEnter = 564;
inline constexpr int16_t kEventHoverLeave = 565;
// The cursor animation advances one step per this many milliseconds, through eight steps.
inline constexpr int32_t kCursorAnimStepMs = 105;
// Bits of the command query's cursor answer: a forbidden sign, the command cannot be carried out.
inline constexpr int32_t kCursorForbiddenBit = 0x80;
inline constexpr int32_t kCursorImpossibleBit = 0x100;
inline constexpr uint32_t kCursorImpossibleColor = 0xFF202020;
// Standard sprites start here in the cursor table; lower numbers are "GUI_BigCursors" entries.
inline constexpr int32_t kFirstStandardSprite = 768;
inline constexpr const char* kVersionText = "Brimel v1.09.8";
// The game state without interaction.
inline constexpr int16_t kGameStateNoInteraction = 6;
// Edge cursors: within this many pixels of an edge.
inline constexpr int32_t kEdgeCursorMargin = 20;
// The detail panel's cursor, the selection rectangle's and the default arrow's.
inline constexpr int16_t kCursorDetailPanel = 13;
inline constexpr int16_t kCursorSelectionRect = 18;
inline constexpr int16_t kCursorLine = 16;
inline constexpr int16_t kCursorLine2 = 17;
// The countdown of the local player's timed action beside the cursor: big sprites from 32, one of
// eight by the progress.
inline constexpr int32_t kTimedActionFirstSprite = 32;
inline constexpr int32_t kTimedActionSprites = 8;
// The developer's frame text is drawn this far below the mouse.
inline constexpr int32_t kFrameTextBelowMouse = 30;

struct OverlayState {
    int16_t cursor = 0;
    int16_t prevCursor = 0;
    int16_t cursorAnim = 0;
    int32_t cursorAnimAcc = 0;
    // The cursor answer's flag bits of this frame.
    bool impossible = false;
    bool forbidden = false;
    _REFOBJ hovered;
    // The objects the dragged selection rectangle would select.
    CObjectVector highlight;
};
extern OverlayState g_overlay;

// The sprite a cursor number shows at a time (milliseconds) and animation step: its number (below
// 768 "GUI_BigCursors", else the standard sprite), its size, whether the animated ring goes under
// it and a second big sprite on top (-1 none).
struct CursorSprite {
    int32_t sprite = 0;
    int32_t size = 80;
    bool ring = false;
    int32_t top = -1;
};
CursorSprite CursorSpriteOf(int16_t cursor, uint32_t timeMs, int16_t anim, bool impossible);
// The big sprite of the timed action's countdown at a progress (0 to 1); -1 while none runs.
int32_t TimedActionSprite(float progress);

// The info panels as the overlay drives them; the panels install their operations.
struct InfoPanelCalls {
    // The detail panel: has rows, opened for an object at a point (false: the type forbids it),
    // updated and drawn with the frame (its refresh rebuilds the text), whether it went empty.
    bool (*detailHasRows)() = nullptr;
    bool (*detailOpen)(_OBJECT* object, int32_t x, int32_t y) = nullptr;
    void (*detailUpdateDraw)(CGfxEngine& gfx) = nullptr;
    // The hover panel for an object at a point, drawn.
    void (*hoverDraw)(CGfxEngine& gfx, _OBJECT* object, int32_t x, int32_t y) = nullptr;
    // A one-line description of the detail panel's layout frame under the point (screen pixels);
    // null when none.
    const char* (*detailFrameTextAt)(int32_t x, int32_t y) = nullptr;
};
void SetInfoPanelCalls(const InfoPanelCalls& calls);
// What fires the hover events on an object (the event lists' call by default; null restores it).
using HoverEventCall = bool (*)(int16_t event, _OBJECT* object);
void SetHoverEventCall(HoverEventCall call);

// The per-frame overlay, after the map and the objects.
void DrawInteractionOverlay(CGfxEngine& gfx);
// Big cursor sprite index at (x, y): a shadow pass (blend 2, grey, sprite effect 0x7000000 with the
// effect parameter), then the colour, then grey, both with blend 4.
void DrawCursor(CGfxEngine& gfx, int32_t index, int32_t x, int32_t y, uint32_t color, int32_t effect);
// The menu frames' version text at the top right.
void DrawVersionText(CGfxEngine& gfx);
// The object the overlay tracks under the mouse; null when none.
_OBJECT* OverlayHoveredObject();
// Back to the start of a level.
void ResetInteractionOverlay();

}  // namespace zq
