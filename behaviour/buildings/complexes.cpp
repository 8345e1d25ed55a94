// Building complexes read from their tile groups: diamond sizes and snap offsets (cached for the
// run), snapped and display positions, the placement probes, variants, control points, the
// objects of "ADDOBJECTS" and the build effect.
#include "behaviour/buildings/complexes.h"
#include "objects/placed/tileobjects.h"

#include "behaviour/state/objectpredicates.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/leveltilecommands.h"
#include "map/search/bgridfreepos.h"
#include "map/tilegroups/tilegroups.h"
#include "map/tiles/mintileposlist.h"
#include "map/tiles/tile.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/placed/opstable.h"
#include "objects/processing/objectentry.h"
#include "objects/processing/objectprocessing.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/geometry/rect.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqgen_lib/text/string.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace zq {

namespace {

constexpr const char* kComplexFormat = "Complex_%s";
constexpr const char* kVariantPrefix = "CTYPE_";
// Must equal the length of kVariantPrefix: the two characters of a variant's code are read at
// index 6 and 7 of its name.
constexpr size_t kVariantPrefixLength = 6;
constexpr const char* kSnap = "c_snap";
constexpr const char* kObjects = "c_objects";
constexpr const char* kDisplay = "c_display";
constexpr const char* kControls = "c_controls";
constexpr const char* kMouseCenter = "c_mousecenter";
constexpr const char* kBuildEffect = "c_bc";
constexpr const char* kCheckTile = "checkTile";

// Types outside a cache's range still work; their values are measured from the tile groups again
// on each call.
constexpr int32_t kDiamondCacheSize = 4096;
constexpr int32_t kSnapCacheSize = 2048;
// Cannot collide with a stored diamond size, as those run from 0 to 5.
constexpr uint16_t kNotComputed = 0xFFFF;
constexpr int32_t kHubReach = 200;
constexpr int32_t kUnitClass = 1;
// The probe lattice of the placement test: columns of 128 from -768 to 768, rows of 32 from -384
// to 384 (every odd row shifted by 64).
constexpr int32_t kProbeReachX = 768;
constexpr int32_t kProbeStepX = 128;
constexpr int32_t kProbeRows = 12;
constexpr int32_t kProbeStepY = 32;
// The lattice the placement test snaps to.
constexpr int32_t kPlaceCellWidth = 128;
constexpr int32_t kPlaceCellHeight = 64;
// Build-effect levels: the tile-effect operations that raise by 4, 2 and 1, and the full one.
constexpr int32_t kEffectRaise4 = 3;
constexpr int32_t kEffectRaise2 = 2;
constexpr int32_t kEffectRaise1 = 1;
constexpr int32_t kEffectFull = 7;

std::array<uint16_t, kDiamondCacheSize>& diamondCache()
{
    static std::array<uint16_t, kDiamondCacheSize> cache = [] {
        std::array<uint16_t, kDiamondCacheSize> filled{};
        filled.fill(kNotComputed);
        return filled;
    }();
    return cache;
}

// An x of kComplexNoPosition marks an entry not yet computed, so "no position" cannot itself be
// remembered as a result.
struct SnapEntry {
    int32_t x = kComplexNoPosition;
    int32_t y = kComplexNoPosition;
};

std::array<SnapEntry, kSnapCacheSize>& snapCache()
{
    static std::array<SnapEntry, kSnapCacheSize> cache{};
    return cache;
}

// Null covers a missing name table, an unknown type and an empty name alike, so callers need a
// single test.
const char* typeName(int32_t type)
{
    const CIdString* names = objectTypeNames();
    const char* name = names ? names->getName(type) : nullptr;
    return name && *name ? name : nullptr;
}

// An empty result means the type has no name. Longer names are cut to the 255 characters the
// buffer holds.
std::string complexNameOf(int32_t type)
{
    const char* name = typeName(type);
    if (!name)
        return {};
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), kComplexFormat, name);
    return buffer;
}

// The bounds are inclusive, yet a rectangle one unit wide or high (x1 equal to x0) also counts as
// empty here.
bool boundsEmpty(const _rect& r)
{
    return r.x1 <= r.x0 || r.y1 <= r.y0;
}

// Both ends belong to the span, hence the + 1: 0 to 127 gives 0 + 128 / 2 = 64.
int32_t centreOf(int32_t first, int32_t last)
{
    return first + (last - first + 1) / 2;
}

// Every measurement here takes the bounds with the same two flags; offsets between groups hold
// only if both sides are measured alike.
void groupBounds(const CTileGroup& group, _rect& bounds)
{
    group.getBounds(bounds, true, true);
}

int32_t snapTileCount(const CTileGroup& snap)
{
    return int32_t(snap.tiles.size());
}

// Returns -1 rather than 0 for a count outside the table, so the caller can tell a malformed
// "c_snap" from a complex that has none.
int32_t diamondSizeOfCount(int32_t count)
{
    switch (count) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 3;
    case 12: return 4;
    case 16: return 5;
    default: return -1;
    }
}

void raiseNoDiamond(int32_t type)
{
    const char* name = typeName(type);
    _exception::raise(_string().format("Group: %d (%s) has no standard diamondsize according to objects in c_snap",
                                      int(type), name ? name : ""));
}

// The "checkTile" probe and the slot it lives in; null while no tile set has one.
_TILE* checkTile(int16_t& slot)
{
    // The resource is created once for the run, but its group and slot are asked for on each call,
    // so a change of the loaded tile sets shows up.
    static CResString* resource = CResString::create(kCheckTile);
    CTileGroup* group = resource ? resource->getTileGroup(true) : nullptr;
    slot = resource ? resource->tableIndex() : -1;
    if (!group || group->tiles.empty() || slot < 0)
        return nullptr;
    return group->tiles.front();
}

// Whether the probe fits at the 32-unit cell of the map point (the probe's centre 64 right and 32
// below its corner).
bool probeFits(CLevelData& level, _TILE* probe, int16_t slot, int32_t x, int32_t y)
{
    // The probe is tested against the level's current tile set, so its own slot is selected for
    // the test and the previous one put back afterwards.
    const int32_t previous = level.currentTileSet();
    level.setCurrentTileSet(slot);
    // The centre is turned back into the corner before the division into cells: the point (320,
    // 160) tests cell (8, 4).
    const bool fits = level.testTile(probe, (x - 64) / 32, (y - 32) / 32, nullptr);
    level.setCurrentTileSet(previous);
    return fits;
}

// The tile command hooks of the running level: objects of complexes and removal requests.
class ComplexTileObjectCommands : public ITileObjectCommands {
public:
    void addObjects(const TileCommandCall& call, int32_t x, int32_t y) override
    {
        // Without a call context the objects go to party 0.
        const int16_t party = call.context ? int16_t(call.context->colourCode) : 0;
        complexCreateObjects(*call.group, x, party, y);
    }
    void runOwner(int16_t owner) override
    {
        // Negative owner indices, empty slots and deleted objects are passed over silently, so a
        // removal request may arrive after its building is gone.
        CObjectWorld& world = objectWorld();
        _OBJECT* object = owner >= 0 ? world.mainObject(owner) : nullptr;
        if (object && !object->bDeleted)
            runObjectProcessOnce(object);
    }
    void fadeOutGroup(const TileCommandCall& call, int32_t x, int32_t y) override
    {
        createTileGroupGrowth(objectWorld(), *call.group, x, y, call.duration, call.value);
    }
};

}  // namespace

CTileGroup* complexFind(int32_t type, int16_t* slot)
{
    const std::string name = complexNameOf(type);
    if (name.empty())
        return nullptr;
    // The slot goes through a local so that the caller's variable stays untouched when no complex
    // is found.
    int16_t found = -1;
    CTileGroup* complex = findTileGroupInTables(name.c_str(), &found);
    if (complex && slot)
        *slot = found;
    return complex;
}

int32_t complexGetDiamondSize(int32_t type)
{
    // The range test guards the array index as well as the caching; a negative type falls through
    // to the lookup.
    const bool cacheable = type >= 0 && type < kDiamondCacheSize;
    if (cacheable && diamondCache()[size_t(type)] != kNotComputed)
        return diamondCache()[size_t(type)];
    const CTileGroup* complex = complexFind(type);
    const CTileGroup* snap = complex ? complex->findSubGroup(kSnap, false) : nullptr;
    int32_t size = 0;
    if (snap) {
        size = diamondSizeOfCount(snapTileCount(*snap));
        // Returning before the cache is written means a wrong tile count raises its error again on
        // the next call instead of turning into a silent 0.
        if (size < 0) {
            raiseNoDiamond(type);
            return 0;
        }
    }
    if (cacheable)
        diamondCache()[size_t(type)] = uint16_t(size);
    return size;
}

// Measures how far the centre of "c_objects" lies from the snap point of "c_snap". With one snap
// tile spanning 0 to 127 by 0 to 63 and objects spanning 0 to 255 by 0 to 191, the centres are
// (64, 32) and (128, 96), which gives (64, 64).
void complexGetSnapOffset(int32_t type, int32_t& x, int32_t& y)
{
    if (getTypeClass(type) == kUnitClass) {
        x = y = 0;
        return;
    }
    const bool cacheable = type >= 0 && type < kSnapCacheSize;
    if (cacheable && snapCache()[size_t(type)].x != kComplexNoPosition) {
        x = snapCache()[size_t(type)].x;
        y = snapCache()[size_t(type)].y;
        return;
    }
    // Set before the lookups so that each early return below leaves "no position" in the outputs.
    x = y = kComplexNoPosition;
    const CTileGroup* complex = complexFind(type);
    if (!complex)
        return;
    const CTileGroup* snap = complex->findSubGroup(kSnap, false);
    const CTileGroup* objects = complex->findSubGroup(kObjects, false);
    _rect s, o;
    if (snap)
        groupBounds(*snap, s);
    if (objects)
        groupBounds(*objects, o);
    // The order matters: s and o are filled only when their group exists, so the null tests must
    // come before the bounds tests.
    if (!snap || !objects || boundsEmpty(s) || boundsEmpty(o)) {
        const char* name = typeName(type);
        _exception::raise(_string().format("Complex of group %d (%s) lacks c_snap or c_objects", int(type),
                                          name ? name : ""));
        return;
    }
    const CBuildingGrid& grid = buildingGrid();
    int32_t sx = centreOf(s.x0, s.x1);
    // With several snap tiles the reference point moves one grid cell to the right of the centre
    // of "c_snap".
    if (snapTileCount(*snap) > 1)
        sx += grid.cellWidth;
    int32_t dy = centreOf(o.y0, o.y1) - centreOf(s.y0, s.y1);
    // Diamonds of even size (4 or 12 snap tiles) take their reference point one grid cell lower,
    // which lessens dy by that much.
    if (complexGetDiamondSize(type) % 2 == 0)
        dy -= grid.cellHeight;
    x = centreOf(o.x0, o.x1) - sx;
    y = dy;
    // Reached only with a complete measurement; failures are not remembered and are measured anew
    // next time.
    if (cacheable)
        snapCache()[size_t(type)] = SnapEntry{x, y};
}

bool complexFindHubUnit(int32_t x, int32_t y, int32_t& hx, int32_t& hy)
{
    hx = hy = kComplexNoPosition;
    // The list is borrowed from a shared pool. From here on every path must reach the clear and
    // release below, which is why the loop leaves with break and not return.
    _OBJECTPTRS* near = GetNextFreeObjectPtrs();
    if (!near)
        return false;
    LockAndClearObjectPtrs(near);
    collectObjectsInRadius(near, x, y, kHubReach);
    bool found = false;
    // Takes the first match in the order of the collected list, which need not be the nearest
    // unit.
    for (_OBJECT* candidate : objectPtrsMembers(near)) {
        if (getTypeClass(candidate->sGroup) == kUnitClass && candidate->bSelectable) {
            hx = int32_t(objectMapX(*candidate));
            hy = int32_t(objectMapY(*candidate));
            found = true;
            break;
        }
    }
    clearObjectPtrs(near);
    releaseObjectPtrs(near);
    return found;
}

void complexSnapPosition(int32_t type, int32_t x, int32_t y, int32_t& sx, int32_t& sy)
{
    // A hub that finds no unit keeps the given point and snaps like other types; refusing such a
    // place is left to complexCanPlace.
    if (type == kComplexHubType) {
        int32_t hx = 0, hy = 0;
        if (complexFindHubUnit(x, y, hx, hy)) {
            x = hx;
            y = hy;
        }
    }
    const CBuildingGrid& grid = buildingGrid();
    // The lattice cell is two grid cells wide and high. The result is stored in sx and sy first,
    // so it stands even if the type turns out to have no offset.
    const int32_t* snapped = snapToCellEdgeMid(2 * grid.cellWidth, 2 * grid.cellHeight, x, y);
    sx = snapped[0];
    sy = snapped[1];
    int32_t ox = 0, oy = 0;
    complexGetSnapOffset(type, ox, oy);
    // A type without a position snaps without an offset.
    if (ox == kComplexNoPosition || oy == kComplexNoPosition)
        return;
    sx += ox;
    sy += oy;
}

void complexGetDisplayOffset(int32_t type, int32_t& dx, int32_t& dy)
{
    dx = dy = 0;
    const CTileGroup* complex = complexFind(type);
    const CTileGroup* display = complex ? complex->findSubGroup(kDisplay, false) : nullptr;
    const CTileGroup* objects = complex ? complex->findSubGroup(kObjects, false) : nullptr;
    if (!display)
        return;
    _rect d, o;
    groupBounds(*display, d);
    if (objects)
        groupBounds(*objects, o);
    if (boundsEmpty(d) || !objects || boundsEmpty(o))
        return;
    // Runs from the centre of the objects to the top-left corner of the picture, not to its
    // centre: a display starting at -32 with objects from 0 to 127 gives -32 - 64 = -96.
    dx = d.x0 - centreOf(o.x0, o.x1);
    dy = d.y0 - centreOf(o.y0, o.y1);
}

void complexGetDisplayPosition(int32_t type, int32_t x, int32_t y, int32_t& px, int32_t& py)
{
    // The display offset is measured from the objects' centre, which is where the snapped position
    // puts the building, so the sum is the picture's top-left corner.
    complexSnapPosition(type, x, y, px, py);
    int32_t dx = 0, dy = 0;
    complexGetDisplayOffset(type, dx, dy);
    px += dx;
    py += dy;
}

// Walks a fixed lattice of points around the snapped position, skips those outside the footprint
// diamond and fails at the first one where the probe does not fit.
bool complexCanPlace(int32_t type, int32_t x, int32_t y)
{
    const int32_t* snapped = snapToCellEdgeMid(kPlaceCellWidth, kPlaceCellHeight, x, y);
    const int32_t px = snapped[0], py = snapped[1];
    const int32_t d = complexGetDiamondSize(type);
    // For a hub the unit search alone decides; the level's tiles are not probed.
    if (type == kComplexHubType) {
        int32_t hx = 0, hy = 0;
        return complexFindHubUnit(x, y, hx, hy);
    }
    CLevelData* level = currentLevelData();
    int16_t slot = -1;
    _TILE* probe = checkTile(slot);
    // With no level or no probe there is nothing to test against, and the place counts as free;
    // complexIsDiamondOccupied answers in the same sense.
    if (!level || !probe)
        return true;
    // An even diamond is centred 32 higher, half the height of a placement cell, while the probe
    // rows stay anchored at py.
    const int32_t cy = d % 2 == 1 ? py : py - 32;
    for (int32_t ox = -kProbeReachX; ox <= kProbeReachX; ox += kProbeStepX) {
        for (int32_t i = -kProbeRows; i <= kProbeRows; ++i) {
            // Equals py + 32 * i, so i from -12 to 12 covers py - 384 to py + 384.
            const int32_t rowY = py - kProbeRows * kProbeStepY + kProbeStepY * (i + kProbeRows);
            // Compared with 0 and not with 1, because i % 2 is -1 for negative odd rows.
            const int32_t probeX = (i % 2 != 0) ? px + ox + 64 : px + ox;
            // The largest size, 5, asks for 640 by 320, which the lattice's reach of 768 by 384
            // covers; a larger size would need a larger lattice.
            if (!isPointInDiamond(128 * d, 64 * d, float(px), float(cy), float(probeX), float(rowY)))
                continue;
            if (!probeFits(*level, probe, slot, probeX, rowY))
                return false;
        }
    }
    return true;
}

bool complexIsDiamondOccupied(int32_t x, int32_t y)
{
    const CBuildingGrid& grid = buildingGrid();
    const int32_t* snapped = snapToCellEdgeMid(2 * grid.cellWidth, 2 * grid.cellHeight, x, y);
    const int32_t px = snapped[0], py = snapped[1];
    CLevelData* level = currentLevelData();
    int16_t slot = -1;
    _TILE* probe = checkTile(slot);
    if (!level || !probe)
        return false;
    // Tests the one snapped point only, unlike complexCanPlace, which covers the whole footprint
    // of a type.
    return !probeFits(*level, probe, slot, px, py);
}

bool complexGetSnapTileOffset(const CTileGroup& variant, int32_t& dx, int32_t& dy)
{
    const CTileGroup* snap = variant.findSubGroup(kSnap, false);
    if (!snap || snap->tiles.empty())
        return false;
    const _TILE& first = *snap->tiles.front();
    _rect v;
    groupBounds(variant, v);
    // For a tile at x 64, 128 wide, in a variant whose left edge is 0, this gives 64 + 64 = 128.
    dx = first.x + (first.width + 1) / 2 - v.x0;
    dy = first.y + (first.height + 1) / 2 - v.y0;
    return true;
}

void complexGetVariantCell(const CTileGroup& variant, int32_t cellX, int32_t cellY, int32_t& outX, int32_t& outY)
{
    int32_t mx = 0, my = 0;
    // The null name measures against the variant itself. This kind ignores the type, and a variant
    // without a mouse centre still yields its own top-left.
    complexGetControlPoint(nullptr, variant, kControlPointMouseCenter, 0, mx, my);
    int32_t cx = mx / 32 + cellX;
    int32_t cy = my / 32 + cellY;
    int32_t sx = 0, sy = 0;
    if (complexGetSnapTileOffset(variant, sx, sy)) {
        const CBuildingGrid& grid = buildingGrid();
        const int32_t cellsX = grid.cellWidth / 32, cellsY = grid.cellHeight / 32;
        // Adding half a grid cell before the remainder is taken off makes the result go to the
        // nearest lattice line instead of the one below.
        cx += (grid.cellWidth / 2) / 32;
        cy += (grid.cellHeight / 2) / 32;
        // Afterwards sx / 32 + cx is a multiple of cellsX. With cellsX 2, sx 96 and cx 6, the
        // remainder of 3 + 6 is 1, so cx becomes 5 and the sum 8. The test on cellsX prevents a
        // division by zero for grid cells narrower than 32.
        if (cellsX > 0)
            cx -= (sx / 32 + cx) % cellsX;
        if (cellsY > 0)
            cy -= (sy / 32 + cy) % cellsY;
    }
    outX = cx;
    outY = cy;
}

// Offers the first sub-group and reports in fits whether it can stand there; the variant and its
// cell are returned even when it cannot, so callers must look at fits.
CTileGroup* complexPickVariant(int32_t cellX, const CTileGroup& complex, int32_t type, int32_t cellY, int16_t slot,
                               bool& fits, int32_t* variantCellX, int32_t* variantCellY)
{
    if (complex.subGroups.empty())
        return nullptr;
    CTileGroup* variant = complex.subGroups.front();
    CLevelData* level = currentLevelData();
    // The slot stays selected in the level after the return; a caller that needs the previous tile
    // set has to restore it.
    if (level)
        level->setCurrentTileSet(slot);
    int32_t cx = 0, cy = 0;
    complexGetVariantCell(*variant, cellX, cellY, cx, cy);
    if (variantCellX)
        *variantCellX = cx;
    if (variantCellY)
        *variantCellY = cy;
    if (type != kComplexHubType) {
        // The list is only there to receive the failing positions; nothing here reads it.
        CMinTilePosList failures;
        fits = level && level->testTileGroup(*variant, cx, cy, &failures, false);
        return variant;
    }
    // A hub is judged by who owns the grid cell under its snap centre, not by the level's tiles.
    // Each early return below leaves fits false.
    fits = false;
    const CTileGroup* snap = variant->findSubGroup(kSnap, false);
    if (!snap)
        return variant;
    _rect s, v;
    groupBounds(*snap, s);
    groupBounds(*variant, v);
    if (boundsEmpty(s))
        return variant;
    // The snap centre relative to the variant's corner, plus the cell in map units: cx 10 adds
    // 320.
    const int32_t x = centreOf(s.x0, s.x1) - v.x0 + cx * 32;
    const int32_t y = centreOf(s.y0, s.y1) - v.y0 + cy * 32;
    const int16_t owner = bgridGetAt(x, y);
    _OBJECT* standing = owner >= 0 ? objectWorld().mainObject(owner) : nullptr;
    fits = standing && !standing->bDeleted && getTypeClass(standing->sGroup) == kUnitClass;
    return variant;
}

bool complexGetControlPoint(const char* name, const CTileGroup& complex, int32_t kind, int32_t type, int32_t& x,
                            int32_t& y)
{
    const CTileGroup* controls = complex.findSubGroup(kControls, false);
    const CTileGroup* group = name ? complex.findSubGroup(name, true) : &complex;
    if (!group)
        return false;
    // The control group is measured against b, the bounds of the named group, or of the whole
    // complex when no name is given.
    _rect b;
    groupBounds(*group, b);
    // Without "c_controls" each kind, that of objects included, falls back to the group's own
    // corner and succeeds.
    if (!controls) {
        x = b.x0;
        y = b.y0;
        return true;
    }
    if (kind == kControlPointMouseCenter) {
        controls = controls->findSubGroup(kMouseCenter, false);
        if (!controls) {
            x = b.x0;
            y = b.y0;
            return true;
        }
    } else if (kind == kControlPointObject) {
        const CTileGroup* objects = controls->findSubGroup(kObjects, false);
        const char* wanted = typeName(type);
        controls = objects && wanted ? objects->findSubGroup(wanted, false) : nullptr;
        if (!controls)
            return false;
    }
    _rect c;
    groupBounds(*controls, c);
    // The result leads from the control's centre back to the group's left edge, so adding it to a
    // wanted point places the group with its control there. A group at 0 with a control from 64 to
    // 127 gives 0 - 32 - 64 = -96.
    x = b.x0 - (c.x1 - c.x0 + 1) / 2 - c.x0;
    y = b.y0 - (c.y1 - c.y0 + 1) / 2 - c.y0;
    return true;
}

std::vector<_OBJECT*>& complexCreatedObjects()
{
    // One list shared by all tile commands; objects are only appended here, so results of an
    // earlier command remain until the caller empties it.
    static std::vector<_OBJECT*> created;
    return created;
}

void complexCreateObjectsOfGroup(const CTileGroup& group, int16_t party, int32_t originX, int32_t originY,
                                 const char* code, _OBJECT* parent)
{
    _OBJECT* levelParent = nullptr;
    const CIdString* names = objectTypeNames();
    // A group whose name is no known type gives -1: it creates nothing itself and only passes the
    // walk on to its sub-groups.
    const int32_t type = names && group.name.hasText() ? names->getId(group.name.c_str()) : -1;
    if (type >= 0) {
        CObjectWorld& world = objectWorld();
        for (const _TILE* tile : group.tiles) {
            const int32_t x = originX + tile->x + tile->width / 2;
            const int32_t y = originY + tile->y + tile->height / 2;
            // A complex's objects are announced and start in state 40: the building-grid entry
            // puts them under construction.
            const int32_t announce = std::exchange(world.announce, 1);
            const int16_t initialState = std::exchange(world.initialState, kStateReentering);
            _OBJECT* made = createMainObject(world, party, int16_t(type), int16_t(x), int16_t(y));
            // Both world settings are put back before the result is tested, so a failed creation
            // cannot leave them changed for later objects.
            world.announce = announce;
            world.initialState = initialState;
            // A failure ends this group's remaining tiles, but its sub-groups are still walked.
            if (!made)
                break;
            // All objects of one group share the parent handed in; the first of them becomes the
            // parent for the sub-groups only.
            setRefFromObject(made->parentRef, parent);
            do_obj_setSelectable(made, 0);
            complexCreatedObjects().push_back(made);
            if (levelParent)
                continue;
            levelParent = made;
            // The code is set only when both characters are present, and the same pair is sent in
            // the message so that the clients' copy matches.
            if (code && code[0] && code[1]) {
                made->controlCode[0] = code[0];
                made->controlCode[1] = code[1];
                NetMsg<NETMSG_SETCOMPLEXTYPE> message;
                message.code[0] = uint8_t(code[0]);
                message.code[1] = uint8_t(code[1]);
                writeHostObjectMessage(*made, message);
            }
        }
    }
    // If this group made no object, its sub-groups hang on the parent from above, so a purely
    // grouping level does not break the chain.
    for (const CTileGroup* sub : group.subGroups)
        complexCreateObjectsOfGroup(*sub, party, originX, originY, code, levelParent ? levelParent : parent);
}

void complexCreateObjects(const CTileGroup& variant, int32_t x, int16_t party, int32_t y)
{
    // Clients get these objects from the host's announcements; creating them here too would double
    // them.
    if (objectsOnClient())
        return;
    char code[3] = {0, 0, 0};
    // Eight characters are needed for a full code: "CTYPE_01" yields "01". A shorter name creates
    // the objects without a code.
    if (variant.name.hasText() && std::strlen(variant.name.c_str()) >= kVariantPrefixLength + 2) {
        code[0] = variant.name.c_str()[kVariantPrefixLength];
        code[1] = variant.name.c_str()[kVariantPrefixLength + 1];
    }
    const CTileGroup* objects = variant.findSubGroup(kObjects, false);
    if (!objects)
        return;
    _rect v;
    groupBounds(variant, v);
    if (boundsEmpty(v))
        return;
    // Subtracting the variant's corner maps it onto (x, y): with v.x0 -64 and x 640 the origin is
    // 704, and a tile at -64 starts at 640. Only sub-groups of "c_objects" are walked, and their
    // objects start without a parent.
    for (const CTileGroup* sub : objects->subGroups)
        complexCreateObjectsOfGroup(*sub, party, x - v.x0, y - v.y0, code[0] ? code : nullptr, nullptr);
}

CTileGroup* complexVariantAt(const CTileGroup& complex, int32_t tx, int32_t ty)
{
    // The building-grid cell that holds the tile's centre.
    const _OBJECT* building = bgridCellObject(buildingGrid().cellAt(tx * 32 + 16, ty * 32 + 16));
    // Comparing the pointers makes sure the building found belongs to this very complex and not to
    // a neighbour of another type.
    if (!building || building->lUniqueId < 0 || building->bDeleted || building->bDestroyed ||
        complexFind(building->sGroup) != &complex)
        return nullptr;
    // The building carries the code of the variant it was built from; none is the first, "01".
    const char code[3] = {building->controlCode[0] ? building->controlCode[0] : '0',
                          building->controlCode[0] ? building->controlCode[1] : '1', 0};
    // A building whose code was blanked by do_obj_addBuildEffect looks up "CTYPE_  " here.
    return complex.findSubGroup((std::string(kVariantPrefix) + code).c_str(), false);
}

void do_obj_addBuildEffect(_OBJECT* object, int16_t n, bool full)
{
    if (!object)
        return;
    int16_t slot = -1;
    CTileGroup* complex = complexFind(object->sGroup, &slot);
    if (!complex)
        return;
    // The message and the blank code come before the lookups below, so they take effect even when
    // the complex has no build effect to raise.
    writeHostObjectMessage(*object, NetMsg<NETMSG_ADDBUILDEFFECT>{n, int16_t(full ? 1 : 0)});
    object->controlCode[0] = ' ';
    object->controlCode[1] = ' ';
    // The variant of the blank code; complexes without one carry the effect in their first
    // variant's code "01".
    const CTileGroup* variant = complex->findSubGroup("CTYPE_  ", false);
    if (!variant)
        variant = complex->findSubGroup("CTYPE_01", false);
    const char* name = typeName(object->sGroup);
    // The sub-group named after the type marks where the building stands inside the variant;
    // without it the effect cannot be positioned.
    CTileGroup* own = variant && name ? variant->findSubGroup(name, false) : nullptr;
    CTileGroup* effect = variant ? variant->findSubGroup(kBuildEffect, false) : nullptr;
    CLevelData* level = currentLevelData();
    if (!own || !effect || !level)
        return;
    // The building stands on the centre of its own group: the effect's cell is measured from it.
    int32_t dx = 0, dy = 0;
    effect->getOffsetTo(*own, true, true, dx, dy);
    const int32_t column = (int32_t(objectMapX(*object)) - dx) / 32;
    const int32_t row = (int32_t(objectMapY(*object)) - dy) / 32;
    const int32_t previous = level->currentTileSet();
    // The effect's tiles belong to the complex's slot, so that slot must be current while they are
    // adjusted; the previous one returns at the end.
    level->setCurrentTileSet(slot);
    if (full) {
        level->adjustTileGroupEffect(*effect, column, row, kEffectFull, nullptr, false);
    } else {
        // Splits n into the largest raises first: 7 becomes 4, 2 and 1, and 9 becomes 4, 4 and 1.
        // Zero or less raises nothing.
        while (n > 0) {
            if (n >= 4) {
                level->adjustTileGroupEffect(*effect, column, row, kEffectRaise4, nullptr, false);
                n = int16_t(n - 4);
            } else if (n >= 2) {
                level->adjustTileGroupEffect(*effect, column, row, kEffectRaise2, nullptr, false);
                n = int16_t(n - 2);
            } else {
                level->adjustTileGroupEffect(*effect, column, row, kEffectRaise1, nullptr, false);
                n = int16_t(n - 1);
            }
        }
    }
    level->setCurrentTileSet(previous);
}

void installComplexTileCommands()
{
    // Static because only its address is handed over: the object must outlive this call.
    // Installing again passes the same object.
    static ComplexTileObjectCommands commands;
    setTileObjectCommands(&commands);
}

void complexResetCaches()
{
    // Both caches go back to their "not computed" marks together, since both derive from the same
    // "c_snap" groups.
    diamondCache().fill(kNotComputed);
    snapCache().fill(SnapEntry{});
}

}  // namespace zq
