// The overlay's previews: formation, formation line, range circles, building placement, rally
// markers and the aiming cursors' guide bars.
#include "hud/overlaypreviews.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/squads/squads.h"
#include "behaviour/weapons/weaponfigures.h"
#include "commands/input/selectioncalls.h"
#include "commands/orders/groupcmdutils.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/engine/partycolors.h"
#include "gfx/sprites/puregfxlist.h"
#include "hud/hudcontext.h"
#include "hud/interactionoverlay.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tiles/tiledrawing.h"
#include "map/tiles/tile.h"
#include "movement/formation.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zq {

namespace {

// Circles and four-colour rectangles (their own vertex colours) added to what lies below or drawn
// over it; lines in the set colour; sprites.
constexpr int16_t kBlendAdd = 51;
constexpr int16_t kBlendShade = 53;
constexpr int16_t kBlendLine = 113;
constexpr int16_t kBlendAlpha = 3;
constexpr int16_t kColSpacing = 26;
constexpr int32_t kRangeGlow = 40;
// The inner disc of DrawRangeCircles grows no larger than this: a minimum range of 200 is drawn as
// 160.
constexpr int32_t kMinRangeCap = 160;
// Together with the 4 degree step between dashes this closes the ring: 90 x 4 = 360. Changing one
// calls for changing the other.
constexpr int32_t kRangeDashes = 90;
constexpr int32_t kCircleDetail = 16;
constexpr int32_t kRingDetail = 4;
constexpr int32_t kFormationRows = 4;
// The formation line's arrow: arcs from 100 outward in steps of 16, 45 degrees wide.
constexpr int32_t kArrowArcs = 5;
constexpr int32_t kArrowFirstRadius = 100;
constexpr int32_t kArrowStep = 16;
constexpr int32_t kArrowSpan = 45;
// The rally marks: the animated frame and the mark on top, both big cursor sprites.
constexpr int32_t kRallyFrameFirst = 58;
constexpr int32_t kRallyMarkFirst = 74;
constexpr int32_t kRallySpriteOffset = 40;
// The guide bars of the aiming cursors.
constexpr int32_t kBarWidth = 200;
constexpr int32_t kBarHeight = 73;
constexpr int32_t kGuideSprite = 23;
// Placement tiles: buildable white-green, unbuildable red, blinking on a resource field.
constexpr uint32_t kTileBuildable = 0xFF60FF60;
constexpr uint32_t kTileBlocked = 0xFFFF3030;
constexpr uint32_t kTileResource = 0xFFFFE040;
constexpr int32_t kTileColumns = 12;
// Counted in the doubled vertical units of DrawPlacementTiles, so 768 reaches 384 map units up and
// down.
constexpr int32_t kTileRowReach = 768;
// The variant a build order puts up.
constexpr const char* kPlacementVariant = "01";

// Answers 0 without a lookup for a row out of range, so the callers treat an invalid type like one
// whose column is not set.
int32_t itemLong(int32_t row, int16_t column, int16_t n = 0)
{
    return row > 0 && row <= 32767 ? g_itemDb.getLong(int16_t(row), column, n) : 0;
}

// Map and screen differ by the view's corner alone, with no scaling, so distances and radii in map
// units can be drawn unchanged.
int32_t screenX(int32_t mapX)
{
    return mapX - g_hud.viewX;
}

int32_t screenY(int32_t mapY)
{
    return mapY - g_hud.viewY;
}

uint32_t withAlpha(uint32_t color, int32_t alpha)
{
    // The limit comes before the shift, since an alpha of 300 would otherwise lose its top bit and
    // turn into 44.
    return (uint32_t(std::clamp(alpha, 0, 255)) << 24) | (color & 0x00FFFFFFu);
}

// A sprite list resolved on first use; a list that cannot be found is looked up once.
PUREGFX* listSprite(CResString& list, int32_t index)
{
    auto* sprites = dynamic_cast<CPureGfxList*>(list.getGfx(true));
    // The cast gives null when the resource is missing or is not a sprite list, and the callers
    // then have no sprite to draw.
    return sprites && index >= 0 ? sprites->getAt(size_t(index)) : nullptr;
}

PUREGFX* placementTileSprite()
{
    // Static, so the resolved list is kept from one frame to the next.
    static CResString icons{"GUI_Icons128"};
    return listSprite(icons, 0);
}

bool isAlliedWithLocal(int16_t party)
{
    if (party == g_hud.localParty)
        return true;
    // Party 0 counts as nobody's ally, except when the local party is itself 0, which the test
    // above has already answered.
    return party != 0 && !isPartyHostileEitherWay(g_hud.localParty, party);
}

// Draws a factory's rally point at the place RallyMarkerPlaceOf gives. Inside the view it is an
// animated frame under the mark, both at double brightness; held at the screen's edge it is the
// mark alone at half brightness.
void drawRallyMarker(CGfxEngine& gfx, const _OBJECT& factory)
{
    const RallyMarkerPlace place = RallyMarkerPlaceOf(factory.sRallyX, factory.sRallyY);
    const uint32_t color = PartyColorOf(factory.sParty);
    const uint32_t now = g_hud.clockMs;
    const int32_t x = place.x - kRallySpriteOffset;
    const int32_t y = place.y - kRallySpriteOffset;
    if (place.clamped) {
        DrawCursor(gfx, kRallyMarkFirst + int32_t((now / 150) % 5), x, y, ScaleColorRgb(color, 0.5f), 0);
        return;
    }
    // The frame runs through 16 sprites at 50 ms and the mark through 5 at 150 ms. At 1000 ms the
    // frame shows 58 + 20 % 16 = 62 and the mark 74 + 6 % 5 = 75.
    DrawCursor(gfx, kRallyFrameFirst + int32_t((now / 50) % 16), x, y, ScaleColorRgb(color, 2.0f), 0);
    DrawCursor(gfx, kRallyMarkFirst + int32_t((now / 150) % 5), x, y, ScaleColorRgb(color, 2.0f), 0);
}

bool showsRally(const _OBJECT* object)
{
    return object && itemLong(object->sGroup, kColFactoryRally) != 0 && isAlliedWithLocal(object->sParty);
}

// A group's tiles at the origin (the map point of the group's own point (0, 0)) plus their
// positions, over the map without the editor's backing; sub-groups likewise, at their offsets.
void drawGroupTiles(const TileDrawTarget& target, const CTiles& tiles, const CTileGroup& group, int32_t originX,
                    int32_t originY, uint32_t flags, int32_t depth)
{
    // Ends the recursion after 17 levels, even if a group can be reached again through its own
    // sub-groups.
    if (depth > 16)
        return;
    for (const _TILE* tile : group.tiles)
        if (tile)
            drawTile(target, tiles, tile, originX + tile->x, originY + tile->y, flags | TILEDRAW_NOBACKING);
    // An invisible sub-group drops out together with everything below it. The flag is tested for
    // sub-groups and not for the group the drawing starts from.
    for (const CTileGroup* sub : group.subGroups)
        if (sub && !(sub->flags & TILEGROUP_INVISIBLE))
            drawGroupTiles(target, tiles, *sub, originX, originY, flags, depth + 1);
}

struct ResourceField {
    int32_t x;
    int32_t y;
    int32_t radius;
};

// Gathers the fields whose circles may touch the placement area, once for each drawing. The test
// is a coarse one on each axis; DrawPlacementTiles measures the true distance for each tile.
std::vector<ResourceField> resourceFieldsNear(int32_t x, int32_t y)
{
    std::vector<ResourceField> fields;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* object) {
        if (object->sGroup != kResourceFieldTypeA && object->sGroup != kResourceFieldTypeB)
            return 0;
        const int32_t radius = itemLong(object->sGroup, kColResourceFieldRadius);
        const int32_t fx = int32_t(objectMapX(*object));
        const int32_t fy = int32_t(objectMapY(*object));
        if (radius > 0 && std::abs(fx - x) <= kPlacementReach + radius && std::abs(fy - y) <= kPlacementReach + radius)
            fields.push_back({fx, fy, radius});
        return 0;
    });
    return fields;
}

// Shows which of the party's own network objects a building at (x, y) would be in reach of, with
// one line to each. Types that are not network members draw nothing. Distances are compared as
// squares, which saves a root for each object.
void drawNetworkLines(CGfxEngine& gfx, int32_t type, int32_t x, int32_t y, int16_t party)
{
    if (itemLong(type, kColNetworkMember) == 0)
        return;
    const float reach2 = kResNetReach * kResNetReach;
    gfx.setBlendFx(kBlendLine);
    gfx.setLineWidth(1);
    gfx.setColor(PartyColorOf(party));
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* other) {
        if (other->sParty != party || !takesPartInResNetworks(other))
            return 0;
        const float dx = objectMapX(*other) - float(x);
        const float dy = objectMapY(*other) - float(y);
        if (dx * dx + dy * dy <= reach2)
            gfx.drawLine(screenX(x), screenY(y), screenX(int32_t(objectMapX(*other))),
                         screenY(int32_t(objectMapY(*other))), 1);
        return 0;
    });
}

}  // namespace

// Scales each colour channel by itself and limits it to 255, leaving alpha as it is. 0xFF804020
// doubled gives 0xFFFF8040: red would reach 256 and stops at 255, so strong scaling can shift the
// hue.
uint32_t ScaleColorRgb(uint32_t color, float factor)
{
    const auto channel = [&](int shift) {
        const float v = float((color >> shift) & 0xFF) * factor;
        return uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
    };
    return (color & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

uint32_t PartyColorOf(int32_t party)
{
    // The table holds dark shades that sprites add to their pictures; drawn on its own, a party's
    // colour is that shade brought to full brightness (grey for a party without a shade).
    const uint32_t shade = g_gfxPartyColors.colors[std::clamp<int32_t>(party, 0, kGfxPartyCount - 1)];
    const uint32_t brightest = std::max({(shade >> 16) & 0xFFu, (shade >> 8) & 0xFFu, shade & 0xFFu});
    // A black shade has no hue to brighten and would cause a division by zero below.
    if (brightest == 0)
        return 0xFF808080u;
    // Raising the strongest channel to 255 scales the others alike and keeps the hue. A shade of
    // 0x402010 has 64 as its strongest channel, so the factor is 255 / 64 and the result
    // 0xFFFF7F3F.
    return ScaleColorRgb(shade | 0xFF000000u, 255.0f / float(brightest));
}

// Draws the reach of a weapon around a point already in screen coordinates: a glow outside the
// range, a disc for the minimum range and turning dashes just inside the range. Line width and
// colour are set back at the end, the blend mode is not.
void DrawRangeCircles(CGfxEngine& gfx, int32_t weaponType, int32_t x, int32_t y, uint32_t partyColor, uint32_t timeMs)
{
    if (weaponType <= 0)
        return;
    const int32_t range = do_type_getRangeMax(weaponType);
    if (range <= 0)
        return;
    const uint32_t color = ScaleColorRgb(partyColor, 0.25f);
    gfx.setBlendFx(kBlendAdd);
    // The first colour belongs to the inner edge of the stroke and the second to the outer. Black
    // adds nothing in this blend mode, so the glow fades out away from the range.
    gfx.setColors4(color, 0xFF000000, 0, 0);
    // A glow from the range outward.
    gfx.setLineWidth(kRangeGlow);
    // The stroke lies evenly on both sides of its radius, so half its width is added: a range of
    // 300 is drawn at 320 and covers 300 to 340.
    gfx.drawCircle(x, y, range + kRangeGlow / 2, kCircleDetail, 1.0f);
    const int32_t minimum = std::min(do_type_getRangeMin(weaponType), kMinRangeCap);
    if (minimum > 0) {
        // A stroke as wide as the minimum, at half that radius, fills the whole disc: for 100 the
        // radius is 50 and the stroke covers 0 to 100. The colours are swapped so that the disc is
        // brightest at its rim.
        gfx.setColors4(0xFF000000, color, 0, 0);
        gfx.setLineWidth(minimum);
        gfx.drawCircle(x, y, minimum / 2, kCircleDetail, 1.0f);
        gfx.setColors4(color, 0xFF000000, 0, 0);
    }
    // The dashes turn with the time: 4 degrees apart, 3.5 wide.
    gfx.setLineWidth(5);
    // One degree for each 50 ms, which makes a full turn in 18 seconds.
    const float turn = float((timeMs / 50) % 360);
    for (int32_t i = 0; i < kRangeDashes; ++i) {
        gfx.setAngles(turn + float(4 * i), 0.0f);
        gfx.drawCircleRotated(x, y, range - 5, 3, 1, 1.0f);
    }
    gfx.setLineWidth(1);
    gfx.setColor(0xFFFFFFFF);
}

// Finds the direction a squad would face on arrival at the map point. It is measured from the end
// of the leader's order list when asked for, else from the formation's centre, else from the
// leader itself. Without a leader it is 0.
int32_t FormationPreviewHeading(_OBJECT* leader, int32_t mapX, int32_t mapY, bool fromListEnd)
{
    if (!leader)
        return 0;
    float fromX = objectMapX(*leader);
    float fromY = objectMapY(*leader);
    if (fromListEnd) {
        // Set to the leader's position beforehand, so that this position stands if the call leaves
        // the values alone.
        int32_t endX = int32_t(fromX);
        int32_t endY = int32_t(fromY);
        CGroupCmdUtils::getListEndPos(leader, endX, endY);
        fromX = float(endX);
        fromY = float(endY);
    } else if (const std::optional<_vector2D> centre = getSquadFormationCenter(*leader)) {
        fromX = centre->x;
        fromY = centre->y;
    }
    const float angle = angleBetweenPoints(float(mapX), float(mapY), fromX, fromY);
    // Adding 270 turns the angle back by a quarter without going below zero before the remainder:
    // 90 becomes 0 and 0 becomes 270. DrawLinePreview uses the same conversion, and both must
    // agree for the previews to match.
    return (int32_t(angle) + 270) % 360;
}

namespace {

// Marks the place of each squad member with a ring, turned to the heading around the map point. A
// width of 0 keeps the formation's own width, as DrawFormationPreview wants; DrawLinePreview
// passes the width it worked out from the drawn line.
void drawFormation(CGfxEngine& gfx, _OBJECT* leader, int32_t mapX, int32_t mapY, int32_t count, int32_t heading,
                   uint32_t partyColor, int32_t width)
{
    if (!leader || count <= 0)
        return;
    CFormation formation = squadFormationOf(*leader, objExtOf(leader), count);
    if (width > 0)
        formation.setWidth(int16_t(std::min(width, 32767)));
    const int32_t spacing = itemLong(do_squad_getMainType(leader), kColSpacing);
    const int32_t radius = itemLong(leader->sGroup, kColMemberRadius) + 5;
    // A squad with a commander keeps its commander's place in view.
    const bool commanded = findSquadMemberWithCol102(leader) != nullptr;
    const uint32_t grey = commanded ? kFormationRingCommander : kFormationRingGrey;
    gfx.setBlendFx(kBlendAdd);
    for (int32_t i = 0; i < count; ++i) {
        // Selects the slot that slotX and slotY report, so it has to run before either is read.
        formation.getSlotPos(i);
        const bool commanderSlot = commanded && i == count - 1;
        // Rows far from the centre are left out: a slotY of 7 halves to 3 and is drawn, 8 halves
        // to 4 and is skipped. The last slot is the commander's and is drawn at any distance.
        if (std::abs(formation.slotY()) / 2 >= kFormationRows && !commanderSlot)
            continue;
        int32_t ox = 0;
        int32_t oy = 0;
        rotateFormationOffset(heading, formation.slotX(), formation.slotY(), spacing, ox, oy);
        const int32_t x = screenX(mapX + ox);
        const int32_t y = screenY(mapY + oy);
        // A broad ring in the party's colour and a thin grey one lie on the same radius. Since
        // both are added to the picture, the thin one shows as a brighter core.
        gfx.setLineWidth(5);
        gfx.setColor(partyColor);
        gfx.drawCircle(x, y, radius, kRingDetail, 1.0f);
        gfx.setLineWidth(1);
        gfx.setColor(ScaleColorRgb(grey, 0.5f));
        gfx.drawCircle(x, y, radius, kRingDetail, 1.0f);
    }
    gfx.setLineWidth(1);
}

}  // namespace

void DrawFormationPreview(CGfxEngine& gfx, _OBJECT* leader, int32_t mapX, int32_t mapY, int32_t count,
                          int32_t heading, uint32_t partyColor)
{
    drawFormation(gfx, leader, mapX, mapY, count, heading, partyColor, 0);
}

// Previews a squad drawn out along a line. A short line gives the plain formation at its start, a
// longer one sets the formation's width. Arcs around the start point and a line to the end show
// the direction in both cases, the line once it is longer than the first arc's radius.
void DrawLinePreview(CGfxEngine& gfx, _OBJECT* leader, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t selectedCount, uint32_t partyColor)
{
    if (!leader)
        return;
    const float length = std::hypot(float(x2 - x1), float(y2 - y1));
    const float angle = angleBetweenPoints(float(x2), float(y2), float(x1), float(y1));
    const int32_t heading = (int32_t(angle) + 270) % 360;
    const int32_t members = int32_t(squadMembersOrSelf(leader).size());
    if (length < float(kLinePreviewMinLength)) {
        DrawFormationPreview(gfx, leader, x1, y1, members, heading, partyColor);
    } else {
        // Kept at 1 or more because drawFormation reads 0 as no width given.
        const int32_t units = std::max(1, formationLineUnits(x1, y1, x2, y2, 32, std::max(selectedCount, 1)));
        drawFormation(gfx, leader, x1, y1, members, heading, partyColor, units);
    }
    // The arrow at the start: arcs fading outward, turned toward the line.
    uint32_t color = ScaleColorRgb(partyColor, 0.5f);
    // Adds 0x10 to each channel, so a channel that is 0 in the party's colour glows too. The
    // colour was halved first to at most 127, so the sum stays at 143 or below and cannot carry
    // into the next channel.
    color = (color & 0xFF000000u) | ((color + (ScaleColorRgb(0xFF202020, 0.5f) & 0x00FFFFFFu)) & 0x00FFFFFFu);
    const int32_t sx = screenX(x1);
    const int32_t sy = screenY(y1);
    gfx.setBlendFx(kBlendAdd);
    // 337.5 is a full turn less half of the 45 degree span, which centres the arcs on the line's
    // direction. A change to kArrowSpan needs a matching change here.
    gfx.setAngles(337.5f - angle, 0.0f);
    gfx.setLineWidth(10);
    // The radii are 100, 116, 132, 148 and 164, and each arc has about two thirds of the
    // brightness of the one before.
    for (int32_t i = 0; i < kArrowArcs; ++i) {
        gfx.setColor(color);
        gfx.drawCircleRotated(sx, sy, kArrowFirstRadius + kArrowStep * i, kArrowSpan, 4, 1.0f);
        color = ScaleColorRgb(color, 0.66f);
    }
    gfx.setLineWidth(1);
    if (length > float(kArrowFirstRadius)) {
        // The test above keeps the length well over zero for this division. The line starts 100
        // pixels along its direction, where the first arc lies.
        const float ux = float(x2 - x1) / length;
        const float uy = float(y2 - y1) / length;
        gfx.setBlendFx(kBlendLine);
        gfx.setColor(ScaleColorRgb(partyColor, 0.5f));
        gfx.drawLine(sx + int32_t(ux * kArrowFirstRadius), sy + int32_t(uy * kArrowFirstRadius), screenX(x2),
                     screenY(y2), 1);
    }
}

// Answers whether the party could place the building now: its resources cover the price, or it has
// a free unit of that type to put down. A party with no network at all is refused before either is
// looked at.
bool PendingBuildAffordable(int32_t type, int16_t party)
{
    if (type <= 0 || type > 32767)
        return false;
    if (!resNetworks().mainOfParty(party) && !resNetworks().firstOfParty(party))
        return false;
    const _PRICE price = getTypePrice(g_itemDb, int16_t(type));
    if (_PRICE::isAtLeast(resNetworks().getPriceOfParty(party), price))
        return true;
    return countPartyFreeUnits(party, int16_t(type)) > 0;
}

// Lays a staggered grid of diamond tiles around the point and colours each by whether its place is
// occupied. The tiles fade with distance and end at the placement reach.
void DrawPlacementTiles(CGfxEngine& gfx, int32_t type, int32_t mapX, int32_t mapY)
{
    (void)type;
    PUREGFX* sprite = placementTileSprite();
    if (!sprite)
        return;
    const std::vector<ResourceField> fields = resourceFieldsNear(mapX, mapY);
    gfx.setBlendFx(kBlendAlpha);
    for (int32_t column = -kTileColumns; column <= kTileColumns; ++column) {
        const int32_t dx = column * (kPlacementTileW / 2);
        // Rows in doubled map units: odd columns sit half a tile lower.
        for (int32_t row = -kTileRowReach; row <= kTileRowReach; row += kPlacementTileW) {
            const int32_t dy2 = row + ((column & 1) ? kPlacementTileH : 0);
            // Measured with the doubled vertical distance, so the area is a circle in these units
            // and an ellipse half as high as wide on the screen.
            const float distance = std::hypot(float(dx), float(dy2));
            if (distance >= float(kPlacementReach))
                continue;
            const int32_t x = mapX + dx;
            const int32_t y = mapY + dy2 / 2;
            bool onField = false;
            for (const ResourceField& f : fields)
                onField = onField || std::hypot(float(x - f.x), float(y - f.y)) <= float(f.radius);
            uint32_t color = complexIsDiamondOccupied(x, y) ? kTileBlocked : kTileBuildable;
            if (onField) {
                // A new random number for each tile in each drawing decides whether it is skipped,
                // which makes the blinking. On a field the colour replaces the occupied one as
                // well.
                if (visualRandom().next() % 2 == 0)
                    continue;
                color = kTileResource;
            }
            // Full at the centre and near 0 at the edge; at half the reach it is 127. The distance
            // test above keeps the value from going negative.
            const int32_t alpha = int32_t(255.0f * (1.0f - distance / float(kPlacementReach)));
            gfx.setColor(withAlpha(color, alpha));
            gfx.drawPureGfxAt(sprite, screenX(x) - kPlacementTileW / 2, screenY(y) - kPlacementTileH / 2);
        }
    }
    gfx.setColor(0xFFFFFFFF);
}

void DrawTileGroupGlow(CGfxEngine& gfx, const CTiles& tiles, const CTileGroup& group, int32_t mapX, int32_t mapY,
                       int32_t mode, uint32_t timeMs)
{
    DrawTileGroupInView(gfx, g_hud.viewX, g_hud.viewY, tiles, group, mapX, mapY, mode, timeMs);
}

// Draws a tile group with its top-left corner at the map point, for a view given by the caller.
// Mode 0 puts a pulsing glow behind the tiles, mode 2 makes them see-through, and other modes draw
// them plainly.
void DrawTileGroupInView(CGfxEngine& gfx, int32_t viewX, int32_t viewY, const CTiles& tiles, const CTileGroup& group,
                         int32_t mapX, int32_t mapY, int32_t mode, uint32_t timeMs)
{
    const TileDrawTarget target{&gfx, viewX, viewY};
    _rect bounds;
    group.getBounds(bounds, true, true);
    // A group without any extent has nothing to draw.
    if (bounds.x1 <= bounds.x0 || bounds.y1 <= bounds.y0)
        return;
    // The point is where the group's top-left corner goes.
    const int32_t originX = mapX - bounds.x0;
    const int32_t originY = mapY - bounds.y0;
    if (mode == 0) {
        // Swings between 0 and 1 once a second. The innermost pass therefore runs from 0.75 x 0.5
        // = 0.375 to 0.75 x 1.5 = 1.125 of the glow colour, with the channels limited in
        // ScaleColorRgb.
        const float pulse = 0.5f + 0.5f * float(std::sin(double(timeMs % 1000) / 1000.0 * 6.283185307179586));
        const int32_t offsets[3] = {3, 2, 1};
        const float shades[3] = {0.25f, 0.5f, 0.75f};
        gfx.setBlendFx(kBlendAdd);
        for (int32_t pass = 0; pass < 3; ++pass) {
            gfx.setColor(ScaleColorRgb(0xFF60C0FF, shades[pass] * (0.5f + pulse)));
            const int32_t d = offsets[pass];
            // Each pass draws the group four times, moved to the four sides by 3, then 2, then 1
            // pixels, and brighter toward the inside. The normal drawing afterwards covers the
            // middle where the tiles are opaque, which leaves a rim.
            const int32_t shifts[4][2] = {{-d, 0}, {d, 0}, {0, -d}, {0, d}};
            for (const auto& s : shifts)
                drawGroupTiles(target, tiles, group, originX + s[0], originY + s[1], 0, 0);
        }
        gfx.setColor(0xFFFFFFFF);
    }
    gfx.setBlendFx(kBlendAlpha);
    // Mode 2, a planned building's ghost, shows the tiles half see-through.
    drawGroupTiles(target, tiles, group, originX, originY, mode == 2 ? uint32_t(TILEDRAW_BLEND88) : 0u, 0);
}

// Previews a building under the pointer: the placement tiles first, then the display part of its
// complex over them, then the lines to the network. The lines do not depend on the complex being
// found.
void DrawBuildPlacement(CGfxEngine& gfx, int32_t type, int32_t mapX, int32_t mapY, int16_t party, uint32_t timeMs)
{
    if (type <= 0 || type > 32767)
        return;
    const int32_t* snapped = snapToCellEdgeMid(kPlacementTileW, kPlacementTileH, mapX, mapY);
    const int32_t x = snapped[0];
    const int32_t y = snapped[1];
    if (type != kPlacementNoTilesType)
        DrawPlacementTiles(gfx, type, x, y);
    int16_t slot = -1;
    CTileGroup* complex = complexFind(type, &slot);
    CLevelData* level = currentLevelData();
    const CTileGroup* display = complex ? complex->findSubGroup("c_display", false) : nullptr;
    // Both are filled in by complexOrigin, which gets the pointer's own map position and not the
    // snapped x and y used for the tiles and lines.
    int32_t originX = 0;
    int32_t originY = 0;
    // The complex's display part where the building would stand: on its footprint, as a click
    // here builds it.
    if (display && level && slot >= 0 &&
        CGroupCmdUtils::complexOrigin(type, complexNameOfType(type).c_str(), kPlacementVariant, mapX, mapY, originX,
                                      originY)) {
        // The corner is added here because DrawTileGroupInView subtracts it again; the tiles so
        // end up relative to the complex's origin.
        _rect bounds;
        display->getBounds(bounds, true, true);
        DrawTileGroupGlow(gfx, level->levelMap().tiles(slot), *display, originX + bounds.x0, originY + bounds.y0, 0,
                          timeMs);
    }
    drawNetworkLines(gfx, type, x, y, party);
}

// Turns a rally point into a screen position and keeps it inside the margins. The clamped flag
// records that it was moved, which drawRallyMarker uses to choose the dimmer form.
RallyMarkerPlace RallyMarkerPlaceOf(int32_t mapX, int32_t mapY)
{
    RallyMarkerPlace place;
    const int32_t x = screenX(mapX);
    const int32_t y = screenY(mapY);
    // The inner maximum keeps the upper limit from falling below the lower one on a very small
    // screen, since std::clamp is undefined for reversed limits.
    place.x = std::clamp(x, kRallyMarginLeft, std::max(kRallyMarginLeft, g_hud.screenWidth - kRallyMarginRight));
    place.y = std::clamp(y, kRallyMarginTop, std::max(kRallyMarginTop, g_hud.screenHeight - kRallyMarginBottom));
    place.clamped = place.x != x || place.y != y;
    return place;
}

// Collects the selected factories and, when the object under the pointer is not selected, those of
// its squad. The search keeps out members already listed, so no marker is added twice and drawn at
// double strength.
void DrawRallyMarkers(CGfxEngine& gfx, _OBJECT* hovered)
{
    std::vector<const _OBJECT*> shown;
    for (_OBJECT* object : cui_collectSelected())
        if (showsRally(object))
            shown.push_back(object);
    if (hovered && !hovered->bSelected)
        for (_OBJECT* member : squadMembersOrSelf(hovered))
            if (showsRally(member) && std::find(shown.begin(), shown.end(), member) == shown.end())
                shown.push_back(member);
    for (const _OBJECT* factory : shown)
        drawRallyMarker(gfx, *factory);
}

// Handles the cursors 28 to 31: the even ones hang the bar below the anchor, the odd ones set it
// above. For cursor 28 at (400, 300) the bar covers 300..500 by 300..373, and the guide sprites
// are placed at (260, 333) and (460, 333).
void DrawCursorBars(CGfxEngine& gfx, int16_t cursor, int32_t anchorX, int32_t anchorY)
{
    if (cursor < 28 || cursor > 31)
        return;
    const bool below = cursor == 28 || cursor == 30;
    const int32_t x1 = anchorX - kBarWidth / 2;
    const int32_t x2 = anchorX + kBarWidth / 2;
    const int32_t y1 = below ? anchorY : anchorY - kBarHeight;
    const int32_t y2 = below ? anchorY + kBarHeight : anchorY;
    // Grey at the anchor, transparent away from it.
    gfx.setBlendFx(kBlendShade);
    // The first two colours belong to the upper corners and the last two to the lower, so the
    // opaque pair changes places with the side of the anchor.
    if (below)
        gfx.setColors4(0xFF808080, 0xFF808080, 0x00808080, 0x00808080);
    else
        gfx.setColors4(0x00808080, 0x00808080, 0xFF808080, 0xFF808080);
    gfx.drawRect(x1, y1, x2, y2);
    gfx.setColor(0xFFFFFFFF);
    const int32_t guideY = (below ? y2 : y1) - kRallySpriteOffset;
    DrawCursor(gfx, kGuideSprite, x1 - kRallySpriteOffset, guideY, 0xFF808080, 0);
    DrawCursor(gfx, kGuideSprite, x2 - kRallySpriteOffset, guideY, 0xFF808080, 0);
}

}  // namespace zq
