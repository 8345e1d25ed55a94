// The interaction overlay: cursor choice and drawing, hover events, the selection rectangle's
// preview and highlight, the info panels it drives; the version text and the menu cursor.
#include "hud/interactionoverlay.h"

#include "behaviour/events/eventservice.h"
#include "behaviour/input/rectselection.h"
#include "commands/gameshell.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/orders/buildrefusal.h"
#include "gfx/draw/drawutils.h"
#include "gfx/packs/gfxlist.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/engine/partycolors.h"
#include "gfx/fonts/font.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/sprites/puregfxlist.h"
#include "hud/hudcontext.h"
#include "hud/hudlogs.h"
#include "hud/mousecommands.h"
#include "hud/overlaypreviews.h"
#include "objects/interface/objectcalls.h"
#include "objects/records/objext.h"
#include "objects/queries/objectpicking.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace zq {

// Runs the layer between the mouse and the map, one frame at a time. DrawInteractionOverlay() is
// the entry: it finds the hovered object, asks the input code for a cursor, lets drags, screen
// edges and panels override it, and then draws previews, highlight, cursor and boxes. The result
// of these steps is kept in g_overlay, which the drawing helpers read, so the cursor must be
// settled before they run. Mouse presses are held in map coordinates and the mouse itself in
// screen pixels; the view in g_hud converts between them.
OverlayState g_overlay;

namespace {

InfoPanelCalls g_panels;
// Never null: SetHoverEventCall() puts this default back when given null, so trackHover() calls it
// untested.
HoverEventCall g_hoverEvent = do_event_callEvtFunction;

constexpr uint32_t kGrey = 0xFF808080;
constexpr int16_t kBlendShadow = 2;
constexpr int16_t kBlendCursor = 4;
constexpr int16_t kBlendAlpha = 3;
// Untextured rectangles, frames and lines in the set colour: drawn over, or added to what lies below.
constexpr int16_t kBlendShape = 113;
constexpr int16_t kBlendGlow = 111;
constexpr uint32_t kShadowEffect = 0x7000000;
// The pick mode of the hover: selectable, active objects the local party sees.
constexpr int32_t kHoverPickMode = 1;
// The ring that goes under some cursors, and its frames.
constexpr int32_t kRingFirst = 10;
// The add-to-selection brackets of the selection rectangle.
constexpr int32_t kBracketSprites[4] = {83, 84, 85, 86};
constexpr int32_t kBracketOffset = 40;
constexpr int32_t kBracketMinSide = 36;
// The version text's margins and the menu's text colour.
constexpr int32_t kVersionMargin = 5;
constexpr uint32_t kVersionColor = 0xFFC0C0C0;
constexpr const char* kVersionFont = "fnt_system";
// The item-database column of a type's first weapon.
constexpr int16_t kColPrimaryWeaponType = 3;
// The highlight marks of the objects the rectangle would select: half their side.
constexpr int32_t kHighlightHalf = 14;

struct CursorLists {
    CResString big{"GUI_BigCursors"};
};
CursorLists& cursorLists()
{
    static CursorLists lists;
    return lists;
}

PUREGFX* bigCursor(int32_t index)
{
    auto* list = dynamic_cast<CPureGfxList*>(cursorLists().big.getGfx(true));
    return list && index >= 0 ? list->getAt(size_t(index)) : nullptr;
}

PUREGFX* standardSprite(int32_t index)
{
    AnimTables* tables = drawUtils().tables;
    if (!tables || index < 0 || index >= kAnimTableSize)
        return nullptr;
    return tables->sprites[index];
}

uint32_t scaleRgb(uint32_t color, float factor)
{
    // Cut and clamped per channel: 255 at factor 0.25 gives 63, and 100 at factor 4 stops at 255.
    // The alpha byte passes unscaled.
    const auto channel = [&](int shift) {
        const float v = float((color >> shift) & 0xFF) * factor;
        return uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
    };
    return (color & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

uint32_t localPartyColor()
{
    return PartyColorOf(g_hud.localParty);
}

_OBJECT* hoveredObject()
{
    // The hover is kept as a number and an id, not a pointer, so it is looked up anew at each
    // call; number -1 means none.
    return g_overlay.hovered.sObjNr == -1 ? nullptr : getRefObject(g_overlay.hovered);
}

void trackHover()
{
    _OBJECT* under = nullptr;
    // While the interface is disabled nothing counts as under the mouse, so an object hovered
    // before gets its leave event.
    if (cui_isEnabled())
        under = pickObjectAt(g_hud.viewX + g_hud.mouseX, g_hud.viewY + g_hud.mouseY, kHoverPickMode);
    _OBJECT* previous = hoveredObject();
    // Both parts must match: another object under the same number counts as a change.
    const bool same = under ? (g_overlay.hovered.sObjNr == under->sObjNr &&
                               g_overlay.hovered.lUniqueId == under->lUniqueId)
                            : g_overlay.hovered.sObjNr == -1;
    if (same)
        return;
    // Leave goes out before enter, and both before g_overlay.hovered changes, so a handler that
    // calls OverlayHoveredObject() still sees the old object.
    if (previous)
        g_hoverEvent(kEventHoverLeave, previous);
    if (under)
        g_hoverEvent(kEventHoverEnter, under);
    g_overlay.hovered = _REFOBJ{};
    if (under) {
        g_overlay.hovered.sObjNr = under->sObjNr;
        g_overlay.hovered.lUniqueId = under->lUniqueId;
    }
}

void setDragCursor(int16_t& cursor)
{
    if (g_igMouse.selectionRectDrag && (g_hud.mouseButtons & 1))
        cursor = kCursorSelectionRect;
    const uint32_t commandButton = g_igMouse.scheme == kMouseSchemeLeftOnly ? 1u : 2u;
    if (!(g_hud.mouseButtons & commandButton))
        return;
    // A line needs at least two selected objects. The second line drag is tested last and wins
    // when both are set.
    if (interfaceState().lineDrag && cui_collectSelected().size() > 1)
        cursor = kCursorLine;
    if (g_igMouse.lineDrag2)
        cursor = kCursorLine2;
}

bool anyDrag()
{
    return g_igMouse.selectionRectDrag || interfaceState().lineDrag || g_igMouse.lineDrag2 || g_igMouse.viewDrag;
}

void setEdgeCursor(int16_t& cursor)
{
    // No edge cursor during a drag, so pulling a rectangle to the border keeps its own cursor.
    if (anyDrag())
        return;
    const int32_t x = g_hud.mouseX;
    const int32_t y = g_hud.mouseY;
    if (x < kEdgeCursorMargin)
        cursor = 7;
    if (x >= g_hud.screenWidth - kEdgeCursorMargin)
        cursor = 8;
    // The vertical tests come second and win in the corners: at the top left 7 is replaced by 9.
    if (y < kEdgeCursorMargin)
        cursor = 9;
    if (y >= g_hud.screenHeight - kEdgeCursorMargin)
        cursor = 10;
}

void fillBand(CGfxEngine& gfx, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (x2 > x1 && y2 > y1)
        gfx.drawRect(x1, y1, x2, y2);
}

void highlightRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool addKey)
{
    const _rect rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    if (addKey) {
        for (_OBJECT* object : cui_collectOwnObjectsInRect(rect))
            g_overlay.highlight.add(object);
        return;
    }
    // The list is only borrowed and must be cleared and released after use; when none is free,
    // this frame has no highlight.
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    if (!list)
        return;
    LockAndClearObjectPtrs(list, "op_highlight", __LINE__);
    SelectBestAlliedParty(list, x1, y1, x2, y2);
    for (_OBJECT* object : objectPtrsMembers(list))
        g_overlay.highlight.add(object);
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
}

void drawSelectionRect(CGfxEngine& gfx)
{
    // Taking the view off on every frame keeps the start corner fixed to the map while the view
    // moves.
    const int32_t sx = g_igMouse.leftPressX - g_hud.viewX;
    const int32_t sy = g_igMouse.leftPressY - g_hud.viewY;
    const int32_t mx = g_hud.mouseX;
    const int32_t my = g_hud.mouseY;
    const int32_t x1 = std::min(sx, mx), x2 = std::max(sx, mx);
    const int32_t y1 = std::min(sy, my), y2 = std::max(sy, my);
    const uint32_t color = localPartyColor();
    const bool addKey = gameShell().isKeyBindingPressed(kAddToSelectionKey);
    if (g_hud.screenshotRectDrag) {
        // Shown for 200 ms and hidden for 200 ms. The return below also means no object is
        // highlighted for a screenshot.
        if ((g_hud.clockMs / 200) % 2 == 0) {
            gfx.setBlendFx(kBlendShape);
            gfx.setColor(0xFF804000);
            gfx.drawFrame(x1, y1, x2, y2, 1);
        }
        return;
    }
    if (!addKey) {
        gfx.setBlendFx(kBlendGlow);
        gfx.setColor(scaleRgb(color, 0.25f));
        fillBand(gfx, x1, y1, x2, y2);
        gfx.setBlendFx(kBlendShape);
        gfx.setColor(color);
        gfx.drawFrame(x1, y1, x2, y2, 1);
    } else {
        const int32_t side = std::min(x2 - x1, y2 - y1);
        gfx.setBlendFx(kBlendGlow);
        gfx.setColor(scaleRgb(color, 0.15f));
        for (int32_t i = 0; i < 4; ++i) {
            // Nested fills, 10 pixels further in each time, add up so the middle glows brightest.
            // A side of 60 passes the test for i = 2, but inset 31 then leaves nothing, which
            // fillBand() skips.
            const int32_t inset = 11 + 10 * i;
            if (side >= 20 * (i + 1))
                fillBand(gfx, x1 + inset, y1 + inset, x2 - inset, y2 - inset);
        }
        // A narrow drag still gets brackets 36 apart about its middle: x1 100 and x2 110 give 105
        // - 18 = 87 and 123.
        const int32_t bx1 = x2 - x1 < kBracketMinSide ? (x1 + x2) / 2 - kBracketMinSide / 2 : x1;
        const int32_t bx2 = x2 - x1 < kBracketMinSide ? bx1 + kBracketMinSide : x2;
        const int32_t by1 = y2 - y1 < kBracketMinSide ? (y1 + y2) / 2 - kBracketMinSide / 2 : y1;
        const int32_t by2 = y2 - y1 < kBracketMinSide ? by1 + kBracketMinSide : y2;
        const int32_t cx[4] = {bx1, bx2, bx1, bx2};
        const int32_t cy[4] = {by1, by1, by2, by2};
        for (int32_t i = 0; i < 4; ++i)
            DrawCursor(gfx, kBracketSprites[i], cx[i] - kBracketOffset, cy[i] - kBracketOffset, color, 0);
    }
    // The start point is already in map coordinates, while the mouse needs the view added.
    highlightRect(g_igMouse.leftPressX, g_igMouse.leftPressY, g_hud.viewX + mx, g_hud.viewY + my, addKey);
}

// The objects the rectangle would select: a frame around each in the party colour.
void drawHighlight(CGfxEngine& gfx)
{
    gfx.setBlendFx(kBlendShape);
    gfx.setColor(localPartyColor());
    for (const _REFOBJ& ref : g_overlay.highlight.entries()) {
        const _OBJECT* object = getRefObject(ref);
        if (!object)
            continue;
        const ObjectAnchor at = objectAnchor(object);
        const int32_t x = at.x - g_hud.viewX;
        // The mark is raised by the object's height: map y 500 and height 100 give 500 - 85.03,
        // cut to 414, before the view is taken off.
        const int32_t y = int32_t(float(at.y) - at.height / 1.176f) - g_hud.viewY;
        gfx.drawFrame(x - kHighlightHalf, y - kHighlightHalf, x + kHighlightHalf, y + kHighlightHalf, 1);
    }
}

void drawCursorAt(CGfxEngine& gfx)
{
    const uint32_t now = g_hud.clockMs;
    const CursorSprite shown = CursorSpriteOf(g_overlay.cursor, now, g_overlay.cursorAnim, g_overlay.impossible);
    // Half the sprite size puts its middle on the mouse: 40 off for a size of 80.
    const int32_t x = g_hud.mouseX - shown.size / 2;
    const int32_t y = g_hud.mouseY - shown.size / 2;
    // The aiming cursors' guide bars stand at the point the order started from.
    DrawCursorBars(gfx, g_overlay.cursor, g_igMouse.rightPressX - g_hud.viewX, g_igMouse.rightPressY - g_hud.viewY);
    // Lower numbers index the big cursor list, the others the standard sprite table, whose sprites
    // are drawn without shadow or party colour.
    if (shown.sprite < kFirstStandardSprite) {
        // The pulse: (16 s + 16) / 8 with s the sine of (time / 5) degrees, 0 to 4.
        const float s = float(std::sin(double((now / 5) % 360) * 3.14159265358979 / 180.0));
        // One pulse lasts 1800 ms: at 450 ms the angle is 90 degrees and the factor 4, at 1350 ms
        // it is 270 and the factor 0.
        const uint32_t color =
            g_overlay.impossible ? kCursorImpossibleColor : scaleRgb(localPartyColor(), (16.0f * s + 16.0f) / 8.0f);
        // The ring goes first so that the cursor lies over it; its ten frames take 500 ms.
        if (shown.ring)
            DrawCursor(gfx, kRingFirst + int32_t((now / 50) % 10), x, y, color, 0);
        DrawCursor(gfx, shown.sprite, x, y, color, 0);
        if (shown.top >= 0)
            DrawCursor(gfx, shown.top, x, y, color, 0);
    } else if (PUREGFX* sprite = standardSprite(shown.sprite)) {
        gfx.setBlendFx(kBlendCursor);
        gfx.setColor(g_overlay.impossible ? kCursorImpossibleColor : 0xFFFFFFFF);
        gfx.drawPureGfxAt(sprite, x, y);
    }
    if (g_overlay.cursor == 37)
        DrawCursor(gfx, 81, x - 20, y - 20, localPartyColor(), 0);
    const int32_t countdown = TimedActionSprite(g_hud.timedActionProgress);
    if (countdown >= 0)
        DrawCursor(gfx, countdown, x - 20, y - 20, localPartyColor(), 0);
    if (g_overlay.forbidden)
        DrawCursor(gfx, 22, x, y, kCursorImpossibleColor, 0);
}


// A pending building type is dropped once one was placed (unless the option keeps placing), or
// when the local party has no network or can neither pay it nor hold a free unit of it (which the
// player hears and reads).
void dropUnaffordablePending(InterfaceState& itif)
{
    if (itif.pendingBuildingType == 0)
        return;
    // Tested first, so a type dropped because it was placed gives no refusal sound or line.
    if (!(g_hud.optionFlags & kHudOptionKeepPlacing) && itif.buildingsOrdered > 0)
        itif.pendingBuildingType = 0;
    else if (!PendingBuildAffordable(itif.pendingBuildingType, g_hud.localParty)) {
        itif.pendingBuildingType = 0;
        // Said as a refused placement is: the refusal sound and a line in the game log.
        g_soundCalls.play(kRefusedSound);
        GameLogAddRow(buildRefusalText(BuildRefusal::Price), false);
    }
}

// The developer line: from the middle of the 16-unit cell of the last left press to the mouse.
void drawDebugLine(CGfxEngine& gfx)
{
    // Clearing the low four bits rounds down to a multiple of 16: 37 gives 32, plus 8 is 40.
    const int32_t x = (g_igMouse.leftPressX & ~15) + 8 - g_hud.viewX;
    const int32_t y = (g_igMouse.leftPressY & ~15) + 8 - g_hud.viewY;
    gfx.setBlendFx(kBlendShape);
    gfx.setLineWidth(1);
    gfx.setColor(0xFF000000);
    gfx.drawLine(x + 1, y + 1, g_hud.mouseX + 1, g_hud.mouseY + 1, 1);
    gfx.setColor(0xFFFFFFFF);
    gfx.drawLine(x, y, g_hud.mouseX, g_hud.mouseY, 1);
}

// The developer box beside the mouse: the console's watch text, and with the draw flag the map
// point under the mouse.
void drawDebugBox(CGfxEngine& gfx)
{
    std::string text = g_hud.debugWatchText;
    if (g_hud.debugDrawFlags & kHudDebugMapPoint) {
        char line[64];
        // The longest output, with three 11-character numbers, is 47 characters and fits the
        // buffer.
        std::snprintf(line, sizeof line, "%smap %d,%d\nshapes %d", text.empty() ? "" : "\n",
                      g_hud.viewX + g_hud.mouseX, g_hud.viewY + g_hud.mouseY, int(g_hud.shapesUnderMouse));
        text += line;
    }
    const CFont* font = gameFont(kVersionFont);
    if (text.empty() || !font)
        return;
    int32_t widest = 0;
    int32_t lines = 0;
    // find() answers npos on the last line, which min() turns into the text's end; start then
    // passes the size and ends the loop. A trailing newline counts as one more, empty line.
    for (size_t start = 0; start <= text.size(); ++lines) {
        const size_t end = std::min(text.find('\n', start), text.size());
        widest = std::max(widest, font->getTextWidth(int32_t(end - start), text.c_str() + start));
        start = end + 1;
    }
    const int32_t x = g_hud.mouseX + 24;
    const int32_t y = g_hud.mouseY + 24;
    gfx.setBlendFx(kBlendShape);
    gfx.setColor(0xC0000000);
    gfx.drawRect(x - 3, y - 3, x + widest + 3, y + lines * font->getLineHeight() + 3);
    gfx.setFont(font);
    gfx.setBlendFx(kBlendAlpha);
    gfx.setColor(0xFFFFFFFF);
    gfx.drawText(text.c_str(), x, y);
}

// The developer's look into the detail panel: the layout frame under the mouse, described below it.
void drawFrameTextAtMouse(CGfxEngine& gfx)
{
    if (!(g_hud.debugDrawFlags & kHudDebugFrameText) || !g_panels.detailFrameTextAt)
        return;
    const char* text = g_panels.detailFrameTextAt(g_hud.mouseX, g_hud.mouseY);
    const CFont* font = gameFont(kVersionFont);
    if (!text || !*text || !font)
        return;
    gfx.setFont(font);
    gfx.setBlendFx(kBlendAlpha);
    gfx.setColor(0xFFFFFFFF);
    gfx.drawText(text, g_hud.mouseX, g_hud.mouseY + kFrameTextBelowMouse);
}

// The first selected object when the selection is the player's own (kind below 2).
_OBJECT* ownFirstSelected()
{
    return g_hud.selectionKind < 2 ? getFirstSelectedObject() : nullptr;
}

// The previews of this frame's cursor.
void drawPreviews(CGfxEngine& gfx, int16_t cursor)
{
    // The previews stop 20 pixels short of the right and lower borders. The inner max() keeps the
    // upper bound from falling below 0, which std::clamp requires.
    const int32_t mapX = g_hud.viewX + std::clamp(g_hud.mouseX, 0, std::max(0, g_hud.screenWidth - 20));
    const int32_t mapY = g_hud.viewY + std::clamp(g_hud.mouseY, 0, std::max(0, g_hud.screenHeight - 20));
    const uint32_t color = localPartyColor();
    switch (cursor) {
    case kCursorMove: {
        _OBJECT* first = ownFirstSelected();
        if (!first || g_overlay.impossible || cui_collectSelected().size() < 2 || !squadListOf(first))
            break;
        // Works out a heading first; the option then replaces it with the first object's own angle
        // if it has an extension record.
        int32_t heading = FormationPreviewHeading(first, mapX, mapY, (g_hud.optionFlags & kHudOptionAppend) != 0);
        if (g_hud.optionFlags & kHudOptionOwnHeading)
            if (const _OBJEXT* ext = objExtOf(first))
                heading = ext->sAngle;
        DrawFormationPreview(gfx, first, mapX, mapY, int32_t(squadMembersOrSelf(first).size()), heading, color);
        break;
    }
    case kCursorBuild:
        if (interfaceState().pendingBuildingType != 0)
            DrawBuildPlacement(gfx, interfaceState().pendingBuildingType, mapX, mapY, g_hud.localParty, g_hud.clockMs);
        break;
    case kCursorLine: {
        // The line starts where the button that gives commands was pressed, as in setDragCursor().
        const bool leftLine = g_igMouse.scheme == kMouseSchemeLeftOnly;
        const int32_t x1 = leftLine ? g_igMouse.leftPressX : g_igMouse.rightPressX;
        const int32_t y1 = leftLine ? g_igMouse.leftPressY : g_igMouse.rightPressY;
        if (_OBJECT* first = ownFirstSelected())
            DrawLinePreview(gfx, first, x1, y1, mapX, mapY, int32_t(cui_collectSelected().size()), color);
        break;
    }
    // Fills the highlight as well, so the previews must run before drawHighlight().
    case kCursorSelectionRect: drawSelectionRect(gfx); break;
    default: break;
    }
}

// The weapon range about the mouse while a move or an aim may be given.
void drawRangeAtMouse(CGfxEngine& gfx)
{
    if (g_overlay.impossible || (g_overlay.cursor != kCursorMove && g_overlay.cursor != kCursorAim))
        return;
    const _OBJECT* first = ownFirstSelected();
    if (!first)
        return;
    const int32_t weapon = g_itemDb.getLong(first->sGroup, kColPrimaryWeaponType, 0);
    // 0 is the default for a type without a weapon entry, and the upper bound is the largest
    // int16_t.
    if (weapon > 0 && weapon <= 32767)
        DrawRangeCircles(gfx, weapon, g_hud.mouseX, g_hud.mouseY, localPartyColor(), g_hud.clockMs);
}

}  // namespace

// Maps a cursor number to its sprite from its arguments alone, so the same time gives the same
// frame. Animated ones step by time: cursor 6 at 1234 ms gives 12 % 10 = 2, sprite 42.
CursorSprite CursorSpriteOf(int16_t cursor, uint32_t timeMs, int16_t anim, bool impossible)
{
    const auto big = [](int32_t sprite, bool ring = false) { return CursorSprite{sprite, 80, ring, -1}; };
    const auto standard = [](int32_t sprite) { return CursorSprite{sprite, 40, false, -1}; };
    switch (cursor) {
    case 1: return big(21, true);
    case 2: return big(int32_t((timeMs / 50) % 10));
    case 3: return big(24, true);
    case 4: return big(20);
    case 5: return big(31, true);
    case 6: case 29: case 31: return big(40 + int32_t((timeMs / 100) % 10), true);
    case 7: case 8: case 9: case 10: case 11: case 12: return big(23);
    case 13: case 16: case 18: return big(21);
    case 14: case 28: return big(50 + int32_t((timeMs / 600) % 5), true);
    case 15: case 37: return big(25, true);
    case 17: return standard(792 + anim);
    case 19: case 36: return big(22, true);
    case 20: return standard(2);
    case 21: case 30: return big(26 + int32_t((timeMs / 150) % 5), true);
    case 22: return standard(932 + anim);
    case 23: return standard(940 + anim);
    case 24: return standard(948 + anim);
    case 25: return standard(956 + anim);
    case 26: {
        CursorSprite s = big(58 + int32_t((timeMs / 50) % 16), impossible);
        s.top = 74 + int32_t((timeMs / 150) % 5);
        return s;
    }
    case 27: return standard(4);
    case 32: return big(55, true);
    case 33: return big(56, true);
    case 34: return big(79);
    case 35: return big(80);
    default: return standard(792 + anim);
    }
}

int32_t TimedActionSprite(float progress)
{
    // The negated test also sends a NaN to -1.
    if (!(progress >= 0.0f))
        return -1;
    const auto step = int32_t(std::min(progress, 1.0f) * float(kTimedActionSprites));
    // At progress 1 the step equals the sprite count, one past the end, so it is held at the last
    // sprite.
    return kTimedActionFirstSprite + std::min(step, kTimedActionSprites - 1);
}

void SetInfoPanelCalls(const InfoPanelCalls& calls)
{
    // Members may be null: each is tested before it is called.
    g_panels = calls;
}

void SetHoverEventCall(HoverEventCall call)
{
    g_hoverEvent = call ? call : do_event_callEvtFunction;
}

_OBJECT* OverlayHoveredObject()
{
    return hoveredObject();
}

void ResetInteractionOverlay()
{
    g_overlay.cursor = 0;
    g_overlay.prevCursor = 0;
    g_overlay.cursorAnim = 0;
    g_overlay.cursorAnimAcc = 0;
    // No leave event is sent for the object hovered until now.
    g_overlay.hovered = _REFOBJ{};
    g_overlay.highlight.clear();
    // A cursor list that could not be found is looked for again in the next level (whose
    // graphics may bring it).
    CResString& big = cursorLists().big;
    // Only a failed lookup is reset; a list that was found stays.
    if (big.flags() & CResString::kLookupFailed)
        big.reset();
}

void DrawCursor(CGfxEngine& gfx, int32_t index, int32_t x, int32_t y, uint32_t color, int32_t effect)
{
    PUREGFX* sprite = bigCursor(index);
    if (!sprite)
        return;
    // Three passes at one place: the shadow with its effect, the sprite in the colour, and the
    // sprite again in grey.
    gfx.setBlendFx(kBlendShadow);
    gfx.setColor(kGrey);
    gfx.setPureGfxEffect(kShadowEffect, uintptr_t(effect));
    gfx.drawPureGfxAt(sprite, x, y);
    gfx.setPureGfxEffect(0, 0);
    gfx.setBlendFx(kBlendCursor);
    gfx.setColor(color);
    gfx.drawPureGfxAt(sprite, x, y);
    gfx.setBlendFx(kBlendCursor);
    gfx.setColor(kGrey);
    gfx.drawPureGfxAt(sprite, x, y);
}

void DrawVersionText(CGfxEngine& gfx)
{
    const CFont* font = gameFont(kVersionFont);
    if (!font)
        return;
    const std::string text = kVersionText;
    int32_t widest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        widest = std::max(widest, font->getTextWidth(int32_t(end - start), text.c_str() + start));
        start = end + 1;
    }
    gfx.setFont(font);
    gfx.setBlendFx(kBlendAlpha);
    gfx.setColor(kVersionColor);
    // Placed by the widest line, so no line comes nearer to the right border than the margin.
    gfx.drawText(text.c_str(), gfx.screenWidth() - widest - kVersionMargin, kVersionMargin);
}

void DrawInteractionOverlay(CGfxEngine& gfx)
{
    // Emptied each frame and refilled only by drawSelectionRect(), so marks vanish as soon as the
    // drag ends.
    g_overlay.highlight.clear();
    InterfaceState& itif = interfaceState();
    // Runs ahead of the state test, so a pending type is dropped even while there is no
    // interaction.
    dropUnaffordablePending(itif);
    if (g_hud.gameState == kGameStateNoInteraction)
        return;
    if (g_hud.debugLine)
        drawDebugLine(gfx);
    trackHover();
    _OBJECT* hovered = hoveredObject();
    const int32_t answer = queryItifCursor(hovered);
    g_overlay.impossible = (answer & kCursorImpossibleBit) != 0;
    g_overlay.forbidden = (answer & kCursorForbiddenBit) != 0;
    // The answer carries two flag bits besides the cursor number; both are taken off before it is
    // used as one.
    int16_t cursor = int16_t(answer & ~(kCursorImpossibleBit | kCursorForbiddenBit));
    // From here later steps override earlier ones: drag, edge, pool object, detail panel.
    setDragCursor(cursor);
    // The counter grew at the end of the last frame and may have passed 7, so it is wrapped before
    // use.
    g_overlay.cursorAnim = int16_t(g_overlay.cursorAnim & 7);
    setEdgeCursor(cursor);
    if (findPoolObjectAt(g_hud.viewX + g_hud.mouseX, g_hud.viewY + g_hud.mouseY))
        cursor = kCursorNotAllowed;
    if (g_panels.detailHasRows && g_panels.detailHasRows()) {
        if (g_panels.detailUpdateDraw)
            g_panels.detailUpdateDraw(gfx);
        cursor = kCursorDetailPanel;
        drawFrameTextAtMouse(gfx);
    }
    // Stored before drawing, because drawCursorAt() and drawRangeAtMouse() read it from g_overlay.
    g_overlay.cursor = cursor;
    drawPreviews(gfx, cursor);
    drawHighlight(gfx);
    gfx.setColor(0xFFFFFFFF);
    drawCursorAt(gfx);
    drawRangeAtMouse(gfx);
    drawDebugBox(gfx);
    // The request is used up even when nothing is hovered, so it can't open a panel for a later
    // object.
    if (g_igMouse.openDetailAtMouse) {
        if (hovered && g_panels.detailOpen)
            g_panels.detailOpen(hovered, g_hud.mouseX, g_hud.mouseY);
        g_igMouse.openDetailAtMouse = false;
    }
    // Asked again, since detailOpen may have filled the panel in this same frame.
    const bool detailShown = g_panels.detailHasRows && g_panels.detailHasRows();
    if (!detailShown && hovered && g_panels.hoverDraw)
        g_panels.hoverDraw(gfx, hovered, g_hud.mouseX, g_hud.mouseY + 50);
    g_overlay.cursorAnimAcc += g_hud.realFrameMs;
    g_overlay.cursorAnim = int16_t(g_overlay.cursorAnim + g_overlay.cursorAnimAcc / kCursorAnimStepMs);
    // The remainder carries over to the next frame, so the animation speed doesn't depend on the
    // frame rate.
    g_overlay.cursorAnimAcc %= kCursorAnimStepMs;
    // Leaving the line cursor, for instance by letting the button go, ends the line drag.
    if (g_overlay.prevCursor == kCursorLine && cursor != kCursorLine)
        itif.lineDrag = false;
    g_overlay.prevCursor = cursor;
}

}  // namespace zq
