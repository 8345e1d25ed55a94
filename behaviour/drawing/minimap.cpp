// The minimap drawing: terrain image, squads, buildings on alert, resource fields, links, grid,
// view rectangle, game events and frame.
#include "behaviour/drawing/minimap.h"

#include "behaviour/combat/energy.h"
#include "behaviour/drawing/colorscale.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/view/viewcontrol.h"
#include "commands/gameshell.h"
#include "commands/session/localparty.h"
#include "commands/session/sessions.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "hud/hudcontext.h"
#include "hud/mousecommands.h"
#include "map/level/levelcalls.h"
#include "map/savegame/savegameshell.h"
#include "objects/interface/gameevents.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zq {

namespace {

constexpr int32_t kSide = kMinimapPixels;
// The frame sprite reaches this far beyond the square on every side.
constexpr int32_t kFrameMargin = 32;
// The minimap object's height word.
constexpr int16_t kMinimapHeight = 256;
// Type columns: the link lines (96), the class (98), the resource field's colour (122).
constexpr int32_t kColLinks = 96;
constexpr int32_t kColFieldColour = 122;
constexpr int32_t kClassField = 1;
constexpr int32_t kClassUnit = 3;
constexpr int32_t kClassBuilding = 4;
// Units need this bit as well as visibility to the local party; buildings and resource fields are
// let through without it.
constexpr uint32_t kAttr2OnMinimap = 1u << 31;
// Grid lines every 512 map units, fainter ones between them.
constexpr int32_t kGridStep = 512;
constexpr uint32_t kGridAlpha = 0x20000000;
constexpr uint32_t kGridFaintAlpha = 0x10000000;
constexpr uint32_t kViewFillAlpha = 0x40000000;
// The rectangle and event mapping: 32 map units a pixel at zoom 1.
constexpr int32_t kUnitsPerPixel = 32;
// Links are drawn between points lowered by this many map units (45 + 78).
constexpr int32_t kLinkLift = 123;
// Length of one blink phase: markers are on for 125 ms and off for 125 ms.
constexpr int32_t kBlinkMs = 125;
constexpr int32_t kEventBlinkMs = 1000;
constexpr int32_t kFieldSpriteOffset = 9;
constexpr int32_t kEventSpriteOffset = 10;
constexpr uint32_t kBorder = 0xFF404040;
constexpr uint32_t kAlertOwn = 0xFF808080;
constexpr uint32_t kAlertOther = 0xFF202020;
constexpr uint32_t kFieldLow = 0xFFC4C4C4;

struct MinimapSprites {
    CResString fields{"GUI_MMapResource"};
    CResString icons{"GUI_SmallIcons"};
    CResString frame{"guiframe"};
    CResString circle{"Gen_WhiteCircle_Smooth"};
};

// The static is built on the first call and then shared by drawMinimap, the marker drawing and
// forgetMinimapSprites.
MinimapSprites& sprites()
{
    static MinimapSprites lists;
    return lists;
}

PUREGFX* spriteOf(CResString& list, size_t index)
{
    // The cast gives null when the resource is missing or is no sprite list, and an index past the
    // end gives null too, so callers must test the result before drawing.
    auto* sprites = dynamic_cast<CPureGfxList*>(list.getGfx(true));
    return sprites && index < sprites->size() ? sprites->getAt(index) : nullptr;
}

// A resource field noted during the object walk and drawn after it. The position is relative to
// the minimap's corner, not to the screen.
struct FieldEntry {
    int16_t x;
    int16_t y;
    uint32_t colour;
    bool seen;
};

// What one call works with: the corner, the window and both mappings.
struct Frame {
    // Must stay the first member, as drawMinimap initialises the struct with just the engine
    // reference and fills in the rest afterwards.
    CGfxEngineBrimel& gfx;
    float mx = 0.0f;
    float my = 0.0f;
    int32_t cornerX = 0;
    int32_t cornerY = 0;
    MinimapWindow window{};
    float zoom = 1.0f;
    float scale = 0.0f;  // zoom x the engine's minimap scale
    int16_t localParty = 0;
    bool blink = false;

    // Gives pixels relative to the minimap's corner, which callers add themselves. The distance to
    // the window is cut to 16 bits, so it holds for points within about 32,767 map units of the
    // window's corner.
    int16_t mapX(float x) const { return int16_t(float(int16_t(int32_t(x) - window.x)) * scale); }
    int16_t mapY(float y) const { return int16_t(float(int16_t(int32_t(y) - window.y)) * scale); }
    // Unlike mapX, this includes the corner. The integer division comes before the zoom, so
    // positions move in steps of 32 map units: 100 units into the window at zoom 2 gives 100 / 32
    // = 3, then 6 pixels.
    int32_t rectX(int32_t x) const { return cornerX + int32_t(float((x - window.x) / kUnitsPerPixel) * zoom); }
    int32_t rectY(int32_t y) const { return cornerY + int32_t(float((y - window.y) / kUnitsPerPixel) * zoom); }
};

void fill(CGfxEngineBrimel& gfx, uint32_t colour, int16_t blend, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    gfx.setColor(colour);
    gfx.setBlendFx(blend);
    gfx.drawRect(x1, y1, x2, y2);
}

uint32_t withAlpha(uint32_t colour, uint32_t alpha)
{
    return (colour & 0x00FFFFFFu) | alpha;
}

uint32_t interfaceColour(int16_t party)
{
    // Parties outside 0 to 8 have no table entry and get a neutral grey.
    return party >= 0 && party < 9 ? g_partyColors[party] : 0xFF808080u;
}

bool onAlert(const _OBJECT& object)
{
    return do_obj_isUnderAttack(&object);
}

// Lines to the members of the object's first reference vector with a higher number, each pair once.
void drawLinks(const Frame& f, const _OBJECT& object)
{
    const CObjectVector* links = do_obj_getCol(&object, 0);
    if (!links)
        return;
    const int32_t party = object.sParty;
    uint32_t colour = 0;
    if (party >= 0 && party < 9)
        colour = colorScaleRGB(colorScaleRGB(g_partyColors[party], g_partyColorFactor2[party]), 2.0f);
    const int32_t x0 = int32_t(f.mx) + f.mapX(objectMapX(object));
    const int32_t y0 = int32_t(f.my) + f.mapY(objectMapY(object) - float(kLinkLift));
    for (const _REFOBJ& ref : links->entries()) {
        // Skipping lower numbers draws a pair once, provided both objects list each other: if 12
        // lists 7 but 7 does not list 12, no line appears. -1 marks an empty entry.
        if (ref.sObjNr == -1 || ref.sObjNr <= object.sObjNr)
            continue;
        // An entry whose object can no longer be resolved is passed over.
        const _OBJECT* member = getRefObject(ref);
        if (!member)
            continue;
        f.gfx.setLineWidth(3);
        f.gfx.setColor(colour);
        f.gfx.setBlendFx(kMinimapBlendLight);
        f.gfx.drawLine(x0, y0, int32_t(f.mx) + f.mapX(objectMapX(*member)),
                       int32_t(f.my) + f.mapY(objectMapY(*member) - float(kLinkLift)), 0);
    }
    // Puts the width back to 1 so that later lines and frames are not drawn three wide.
    f.gfx.setLineWidth(1);
}

void drawUnit(const Frame& f, _OBJECT& object, int32_t x0, int32_t y0)
{
    // The leader stands for the whole squad, so other members draw neither a marker nor links.
    if (!do_squad_isLeader(&object) || object.bDestroyed || (object.lObjAttribs3 & kAttr3Inactive))
        return;
    const int32_t n = std::max(do_squad_getSize(&object), 1);
    // The marker grows with the squad. Seven members give s = 3 and h = 1: the inner square runs
    // from x0 - 1 to x0 + 1 and the border from x0 - 2 to x0 + 2.
    const int32_t s = n <= 5 ? 2 : n <= 10 ? 3 : 4;
    const int32_t h = s / 2;
    fill(f.gfx, kBorder, kMinimapBlendDark, x0 - h - 1, y0 - h - 1, x0 - h + s, y0 - h + s);
    const uint32_t shade = object.sParty >= 0 && object.sParty < 9 ? g_partyColorShadesMinimap[object.sParty] : 0;
    fill(f.gfx, shade, kMinimapBlendShade, x0 - h, y0 - h, x0 - h + s - 1, y0 - h + s - 1);
    // The alert square has the border's size and is laid over the finished marker, so in the blink
    // phase it changes border and inside together. Its brightness tells own squads from others.
    if (onAlert(object) && f.blink)
        fill(f.gfx, object.sParty == f.localParty ? kAlertOwn : kAlertOther, kMinimapBlendLight, x0 - h - 1,
             y0 - h - 1, x0 - h + s, y0 - h + s);
    if (typeHas(object.sGroup, kColLinks))
        drawLinks(f, object);
}

void drawBuilding(const Frame& f, _OBJECT& object, int32_t x0, int32_t y0)
{
    // A building gets no marker of its own here; apart from its links, this blinking square while
    // it is under attack is all that is drawn.
    if (onAlert(object) && f.blink)
        fill(f.gfx, object.sParty == f.localParty ? kAlertOwn : kAlertOther, kMinimapBlendLight, x0 - 3, y0 - 3,
             x0 + 2, y0 + 2);
    if (typeHas(object.sGroup, kColLinks))
        drawLinks(f, object);
}

FieldEntry fieldEntry(const Frame& f, const _OBJECT& object, int16_t px, int16_t py)
{
    const int32_t maxEnergy = do_obj_getMaxEnergy(&object);
    // A field without a maximum counts as full.
    const float ratio = maxEnergy > 0 ? float(object.sEnergy) / float(maxEnergy) : 1.0f;
    bool seen = false;
    if (f.localParty >= 0 && f.localParty < 9) {
        seen = object.partyVisibility[f.localParty] != 0;
        // When the field's buildTarget resolves to an object, that object's visibility replaces
        // the field's own, even if the field itself is visible.
        if (const _OBJECT* other = getRefObject(object.buildTarget))
            seen = other->partyVisibility[f.localParty] != 0;
    }
    uint32_t colour = colorScaleRGB(uint32_t(typeLong(object.sGroup, kColFieldColour)), 4.0f);
    // A nearly used up field switches to light grey in every second 125 ms phase. This runs on
    // game time, while the alert blink in Frame runs on the HUD clock.
    if (ratio < kMinimapLowField && (getGameTime() / kBlinkMs) % 2 != 0)
        colour = kFieldLow;
    return {px, py, colour, seen};
}

void drawGrid(const Frame& f, uint32_t colour)
{
    CGfxEngineBrimel& gfx = f.gfx;
    gfx.setLineWidth(1);
    gfx.setBlendFx(kMinimapBlendLight);
    const int32_t columns = g_mapPixelSize.width / kGridStep;
    const int32_t rows = g_mapPixelSize.height / kGridStep;
    // Two passes over the same loops: strong lines at multiples of 512, then faint ones shifted by
    // 256 into the middle of each step. A map 4096 units wide gives eight vertical lines per pass.
    for (const auto& [alpha, offset] : {std::pair{kGridAlpha, 0}, std::pair{kGridFaintAlpha, kGridStep / 2}}) {
        gfx.setColor(withAlpha(colour, alpha));
        for (int32_t i = 0; i < columns; ++i) {
            const int32_t x = f.cornerX + int32_t(float(i * kGridStep + offset - f.window.x) * f.scale);
            gfx.drawLine(x, f.cornerY, x, f.cornerY + 256, 0);
        }
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t y = f.cornerY + int32_t(float(i * kGridStep + offset - f.window.y) * f.scale);
            gfx.drawLine(f.cornerX, y, f.cornerX + 256, y, 0);
        }
    }
}

void drawViewRect(const Frame& f, const GameView& view, uint32_t gridColour)
{
    const int32_t left = f.rectX(view.left);
    const int32_t top = f.rectY(view.top);
    // The far edges are mapped as points of their own instead of adding a scaled width, so all
    // four edges follow the same rounding as the event markers.
    const int32_t right = f.rectX(view.left + view.width);
    const int32_t bottom = f.rectY(view.top + view.height);
    fill(f.gfx, withAlpha(gridColour, kViewFillAlpha), kMinimapBlendViewFill, left, top, right, bottom);
    f.gfx.setColor(0xFF808080);
    f.gfx.setBlendFx(kMinimapBlendLight);
    // The grey frame lies one pixel outside the rectangle and the dark one on its edge, giving a
    // double outline.
    f.gfx.drawFrame(left - 1, top - 1, right + 1, bottom + 1, 0);
    f.gfx.setColor(kBorder);
    f.gfx.setBlendFx(kMinimapBlendDark);
    f.gfx.drawFrame(left, top, right, bottom, 0);
}

void drawEvents(const Frame& f)
{
    // Markers are hidden in even seconds of game time and shown in odd ones: nothing at 0 to 999
    // ms, visible at 1000 to 1999 ms.
    if ((getGameTime() / kEventBlinkMs) % 2 == 0)
        return;
    const int16_t party = f.localParty;
    uint32_t colour = 0;
    if (party >= 0 && party < 9)
        colour = colorScaleRGB(colorScaleRGB(g_partyColors[party], g_partyColorFactor1[party]), 4.0f);
    PUREGFX* shadow = spriteOf(sprites().icons, 0);
    PUREGFX* marker = spriteOf(sprites().icons, 1);
    CGfxEngineBrimel& gfx = f.gfx;
    for (const _GAMEEVENT& event : gameEvents().events()) {
        int32_t x = 0, y = 0;
        // Events without a map position have nothing to mark.
        if (!getGameEventPos(event, x, y))
            continue;
        const int32_t ex = f.rectX(x) - kEventSpriteOffset;
        const int32_t ey = f.rectY(y) - kEventSpriteOffset;
        // Three layers, whose order matters: the dark icon 0 at the bottom, icon 1 in grey one
        // pixel to the right and down, and icon 1 in the party colour on top. Blend and colour are
        // set anew for each, since the previous layer changed them.
        gfx.setBlendFx(5);
        gfx.setColor(0xFF202020);
        if (shadow)
            gfx.drawPureGfxAt(shadow, ex, ey);
        gfx.setBlendFx(5);
        gfx.setColor(0xFF808080);
        if (marker)
            gfx.drawPureGfxAt(marker, ex + 1, ey + 1);
        gfx.setBlendFx(4);
        gfx.setColor(colour);
        if (marker)
            gfx.drawPureGfxAt(marker, ex, ey);
    }
}

}  // namespace

void forgetMinimapSprites()
{
    MinimapSprites& lists = sprites();
    for (CResString* list : {&lists.fields, &lists.icons, &lists.frame, &lists.circle}) {
        // The entry is taken out of its owner before it is reset. The string object itself stays
        // in the static, and the next drawMinimap call asks it for its graphic again.
        if (list->owner())
            list->owner()->remove(list);
        list->reset();
    }
}

void drawMinimap(_OBJECT& minimap, CGfxEngineBrimel& gfx)
{
    MinimapSprites& lists = sprites();
    // Requested ahead of the early returns, so the graphics are asked for even while the game is
    // paused or the minimap is switched off.
    for (CResString* list : {&lists.fields, &lists.icons, &lists.frame, &lists.circle})
        list->getGfx(true);
    IGameShell& shell = gameShell();
    if (shell.isPaused())
        return;
    const GameView view = shell.view();
    // The object is kept at the bottom right of the view in map units, so it has to be moved along
    // whenever the view scrolls. Subtracting the view's origin below turns this back into the
    // screen corner.
    minimap.fSubX = float(view.width + view.left - kSide);
    minimap.fSubY = float(view.height - kSide + view.top);
    minimap.sHeight = kMinimapHeight;
    minimap.sBoxWidth = kSide;
    minimap.sBoxHeight = kSide;
    minimap.bBarFlag = g_minimapSwitch;
    // Written before the return below so that the flag is also cleared when the minimap is
    // switched off or the cinema bars are up.
    g_igMouse.minimapShown = g_minimapSwitch != 0 && !g_hud.cinemaBars;
    if (g_minimapSwitch == 0 || g_hud.cinemaBars)
        return;
    updateAllPartyColorShades();

    Frame f{gfx};
    f.mx = minimap.fSubX - float(view.left);
    f.my = minimap.fSubY - float(view.top);
    f.cornerX = int32_t(f.mx);
    f.cornerY = int32_t(f.my);
    f.zoom = g_igMouse.minimapZoom;
    f.scale = f.zoom * gfx.minimapScale(0);
    f.window = do_view_getMinimapWindow();
    f.localParty = getLocalParty();
    f.blink = (g_hud.clockMs / kBlinkMs) % 2 != 0;

    gfx.pushViewport(f.cornerX, f.cornerY, kSide, kSide, 0);
    // A window larger than the map leaves parts of the square without terrain, so the square is
    // filled first.
    if (f.window.side > g_mapPixelSize.width || f.window.side > g_mapPixelSize.height)
        fill(gfx, 0, kMinimapBlendShade, f.cornerX, f.cornerY, f.cornerX + kSide - 1, f.cornerY + kSide - 1);
    if (gfx.minimapSplitImage()) {
        // The terrain image drawn through the same window as the objects, so both line up.
        gfx.minimapDraw(f.cornerX, f.cornerY, f.zoom, float(f.window.x), float(f.window.y));
        gfx.popViewport(0);
        // Pushed again after the pop, so one viewport stays active on both paths and the single
        // pop further down matches.
        gfx.pushViewport(f.cornerX, f.cornerY, kSide, kSide, 0);
    }

    std::vector<FieldEntry> fields;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* object) {
        const int32_t kind = getTypeClass(object->sGroup);
        const bool seen = f.localParty >= 0 && f.localParty < 9 && object->partyVisibility[f.localParty];
        // Buildings and fields pass whether or not the local party sees them; fields are sorted
        // out by visibility later. Anything else needs the attribute bit and must be seen.
        if (!(((object->lObjAttribs2 & kAttr2OnMinimap) && seen) || kind == kClassBuilding || kind == kClassField))
            return 0;
        const int16_t px = f.mapX(objectMapX(*object));
        const int16_t py = f.mapY(objectMapY(*object));
        const int32_t x0 = f.cornerX + px;
        const int32_t y0 = f.cornerY + py;
        if (kind == kClassUnit)
            drawUnit(f, *object, x0, y0);
        else if (kind == kClassBuilding)
            drawBuilding(f, *object, x0, y0);
        else if (kind == kClassField)
            fields.push_back(fieldEntry(f, *object, px, py));
        return 0;
    });

    const bool networkGame = css_isNetGame();
    gfx.setBlendFx(0);
    for (const FieldEntry& field : fields) {
        // Outside network games an unseen field is left out. In a network game it is drawn with
        // sprite 0, while seen fields use sprite 1.
        if (!field.seen && !networkGame)
            continue;
        gfx.setColor(field.colour);
        if (PUREGFX* sprite = spriteOf(lists.fields, field.seen ? 1 : 0))
            gfx.drawPureGfxAt(sprite, f.cornerX + field.x - kFieldSpriteOffset, f.cornerY + field.y - kFieldSpriteOffset);
    }

    const uint32_t gridColour = blendARGB(0xFFFFFFFF, interfaceColour(f.localParty), 0.25f);
    drawGrid(f, gridColour);
    // The pointer over the minimap's own square restarts its animation clock.
    const int32_t mouseX = shell.mouseScreenX();
    const int32_t mouseY = shell.mouseScreenY();
    // The square touches the bottom right of the screen, so the test needs just the view size and
    // kSide. The limits on both sides are included.
    if (mouseX >= view.width - kSide && mouseX <= view.width && mouseY >= view.height - kSide && mouseY <= view.height)
        minimap.lTurnAccumulator = 0;
    drawViewRect(f, view, gridColour);
    drawEvents(f);
    // The viewport must go before the frame is drawn: the frame starts 32 pixels outside the
    // square and would be cut off at its edges.
    gfx.popViewport(0);

    gfx.setColor(0xFFFFFFFF);
    gfx.setBlendFx(6);
    if (PUREGFX* frame = spriteOf(lists.frame, 0))
        gfx.drawPureGfxAt(frame, f.cornerX - kFrameMargin, f.cornerY - kFrameMargin);
}

}  // namespace zq
