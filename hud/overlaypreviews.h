#pragma once
// The previews the interaction overlay draws under the cursor: the formation a move order would
// lay out, the formation line of a line order, the weapon range around the mouse, the placement of
// a building (the buildable tiles around it, its complex glowing, the network lines it would join),
// the rally markers of own factories and the guide bars of the aiming cursors. All draw in screen
// pixels; map points are turned into screen points through the HUD context's view.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngine;
class CTileGroup;
class CTiles;

// Item-database columns the previews read.
inline constexpr int16_t kColFactoryRally = 101;    // the type has a rally point
inline constexpr int16_t kColMemberRadius = 24;     // a member's collision radius
inline constexpr int16_t kColNetworkMember = 96;    // the type joins resource networks
inline constexpr int16_t kColResourceFieldRadius = 346;
// The aiming cursor (the move and build cursors are the interface commands' own).
inline constexpr int16_t kCursorAim = 12;
// The placement diamond: the tiles' spacing (map units), their reach and the hub type (no tiles).
inline constexpr int32_t kPlacementTileW = 128;
inline constexpr int32_t kPlacementTileH = 64;
inline constexpr int32_t kPlacementReach = 1152;
inline constexpr int32_t kPlacementNoTilesType = 684;
// Resource fields whose radius blinks the placement tiles it covers.
inline constexpr int16_t kResourceFieldTypeA = 909;
inline constexpr int16_t kResourceFieldTypeB = 910;
// The line of a line order shorter than this counts the squad's own formation.
inline constexpr int32_t kLinePreviewMinLength = 100;
// The rally markers stay this far inside the screen edges (left, right, top, bottom).
inline constexpr int32_t kRallyMarginLeft = 5;
inline constexpr int32_t kRallyMarginRight = 26;
inline constexpr int32_t kRallyMarginTop = 45;
inline constexpr int32_t kRallyMarginBottom = 6;

// The colour with red, green and blue scaled (clamped to 255), alpha kept.
uint32_t ScaleColorRgb(uint32_t color, float factor);
// A party's colour as the interface draws it: its shade at full brightness, opaque (party clamped
// to the table; grey without a shade).
uint32_t PartyColorOf(int32_t party);

// The range circles of a weapon type about a screen point: the range plus 40, the minimum range
// (at most 160) when it has one, and 90 dashes turning with the time.
void DrawRangeCircles(CGfxEngine& gfx, int32_t weaponType, int32_t x, int32_t y, uint32_t partyColor, uint32_t timeMs);

// The formation of the leader's squad laid out for count units at a map point, facing the heading
// (degrees): a ring per slot of the first four rows in the party colour, then a grey one. A squad
// with a commander shows its commander's slot (the last) wherever it falls, and darker grey rings.
void DrawFormationPreview(CGfxEngine& gfx, _OBJECT* leader, int32_t mapX, int32_t mapY, int32_t count,
                          int32_t heading, uint32_t partyColor);

// The heading of a move preview for the leader's squad towards a map point: from the squad's
// formation centre (or the object itself), or with fromListEnd (orders appended) from the end of
// its orders, plus 270, modulo 360.
int32_t FormationPreviewHeading(_OBJECT* leader, int32_t mapX, int32_t mapY, bool fromListEnd = false);
// The second ring of a formation preview's slots: darker for a squad with a commander.
inline constexpr uint32_t kFormationRingGrey = 0xFF808080;
inline constexpr uint32_t kFormationRingCommander = 0xFF404040;

// The formation line of a line order from a map point to another for the selected squad: the
// formation along it and the arrow at its start.
void DrawLinePreview(CGfxEngine& gfx, _OBJECT* leader, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t selectedCount, uint32_t partyColor);

// Whether a pending building type can stay chosen for the party: the party has a network and can
// pay it, or holds a free unit of it.
bool PendingBuildAffordable(int32_t type, int16_t party);

// The placement preview of a building type at a map point for a party.
void DrawBuildPlacement(CGfxEngine& gfx, int32_t type, int32_t mapX, int32_t mapY, int16_t party, uint32_t timeMs);
// The buildable tiles around a snapped map point, fading out with the distance; unbuildable ones
// tinted, ones a resource field covers blinking.
void DrawPlacementTiles(CGfxEngine& gfx, int32_t type, int32_t mapX, int32_t mapY);
// A tile group with its top-left corner at a map point: in mode 0 with a pulsing glow around it
// first, in mode 1 once, in mode 2 once and half see-through (a planned building's ghost); its
// sub-groups recursively at their offsets. The interface's view; DrawTileGroupInView any view
// (the map pixel at the screen's top-left corner).
void DrawTileGroupGlow(CGfxEngine& gfx, const CTiles& tiles, const CTileGroup& group, int32_t mapX, int32_t mapY,
                       int32_t mode, uint32_t timeMs);
void DrawTileGroupInView(CGfxEngine& gfx, int32_t viewX, int32_t viewY, const CTiles& tiles, const CTileGroup& group,
                         int32_t mapX, int32_t mapY, int32_t mode, uint32_t timeMs);

// The rally markers of the selected factories and of the hovered squad's members (hovered: may be
// null): on screen, the animated mark; off screen, a dimmed mark at the nearest border point.
void DrawRallyMarkers(CGfxEngine& gfx, _OBJECT* hovered);
// Where a rally point (map) shows on screen and whether it had to be moved inside the border.
struct RallyMarkerPlace {
    int32_t x = 0;
    int32_t y = 0;
    bool clamped = false;
};
RallyMarkerPlace RallyMarkerPlaceOf(int32_t mapX, int32_t mapY);

// The guide bars of the aiming cursors 28 to 31 at an anchor point of the screen.
void DrawCursorBars(CGfxEngine& gfx, int16_t cursor, int32_t anchorX, int32_t anchorY);

}  // namespace zq
