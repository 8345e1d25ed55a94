// Building complexes: placing a complex's variant on the level and running its build commands,
// the variant standing at a tile, and swapping a building's upgrade slot for an upgrade's complex.
#include "commands/orders/groupcmdutils.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/buildings/controlsequences.h"
#include "behaviour/combat/objectkill.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "commands/replication/networkupdate.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/leveltilecommands.h"
#include "map/tilegroups/tilegroups.h"
#include "objects/messages/groupmessages.h"
#include "objects/placed/opstable.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/geometry/rect.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/idstring.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string>

namespace zq {

namespace {

// Places building complexes from the tile group tables. placedVariant turns a type, a complex
// name, a variant and a map point into a tile and an origin; complexFits, complexOrigin and
// buildComplex share it, so a test and a build agree on the spot. buildComplex then stores the
// placement in g_placement and runs the variant's build commands through ComplexCommandHost, which
// collects the objects made. upgradeUpgradeSlot pays for an upgrade, removes the old building and
// calls buildComplex for the new one. Placement, object maker and last built objects are shared by
// the whole file, so one build has to end before the next begins.
constexpr const char* kComplexPrefix = "Complex_";
constexpr const char* kVariantPrefix = "CTYPE_";
// Must equal the length of kVariantPrefix, as getComplexVariantAt cuts this many characters off a
// group name.
constexpr size_t kVariantPrefixLength = 6;
constexpr const char* kInitBuild = "c_initbuild";
constexpr const char* kControls = "c_controls";
constexpr const char* kDefault = "c_default";
constexpr const char* kDeleteControl = "c_delete";
// The lattice a complex snaps to: twice the building grid's cells.
constexpr int32_t kComplexCellWidth = 2 * CBuildingGrid::kCellWidth;
constexpr int32_t kComplexCellHeight = 2 * CBuildingGrid::kCellHeight;
// An upgrade's complex stands this far below the building it replaces.
constexpr int32_t kUpgradeOffsetY = 32;

// Holds the placement of the latest build that got as far as running its commands; it is not reset
// afterwards.
ComplexPlacement g_placement;
// While this is null, ComplexCommandHost makes the objects through complexCreateObjects.
ComplexObjectMaker g_objectMaker = nullptr;
// Replaced as a whole by each build that runs its commands; a refused build leaves the earlier
// list.
std::vector<_REFOBJ> g_lastComplexObjects;

// The level's tile commands, with the objects of ADDOBJECTS made by the installed maker.
class ComplexCommandHost : public ITileCommandHost {
public:
    // Copies g_placement into the command context, so buildComplex has to fill g_placement before
    // it constructs the host. The created vector is held by reference and must outlive the host.
    ComplexCommandHost(CLevelData& level, std::vector<_OBJECT*>& created)
        : m_commands(level, buildingGrid()), m_created(created)
    {
        m_commands.context.offsetX = g_placement.x;
        m_commands.context.offsetY = g_placement.y;
        m_commands.context.colourCode = g_placement.party;
    }
    const TileCommandContext& tileCommandContext() const override { return m_commands.context; }
    void runTileCommand(const TileCommandCall& call) override
    {
        if (call.command != TILECMD_ADDOBJECTS) {
            m_commands.runTileCommand(call);
            return;
        }
        if (g_objectMaker) {
            g_objectMaker(call, g_placement, m_created);
            return;
        }
        std::vector<_OBJECT*>& made = complexCreatedObjects();
        // The list is shared with complexCreateObjects, so leftovers are cleared before the call,
        // and the new objects are copied out and cleared after it.
        made.clear();
        _rect bounds;
        call.group->getBounds(bounds, true, true);
        // The offset moves the group's bounds corner to its place on the map: x0 = 64 with offsetX
        // = 128 gives 192.
        complexCreateObjects(*call.group, bounds.x0 + m_commands.context.offsetX, g_placement.party,
                             bounds.y0 + m_commands.context.offsetY);
        m_created.insert(m_created.end(), made.begin(), made.end());
        made.clear();
    }

private:
    CLevelTileCommands m_commands;
    std::vector<_OBJECT*>& m_created;
};

// "Complex_" plus the type's group name; empty when the type has none.
std::string complexNameOf(int32_t type)
{
    const CIdString* names = objectTypeNames();
    const char* name = names ? names->getName(type) : nullptr;
    return name && *name ? std::string(kComplexPrefix) + name : std::string();
}

CTileGroup* findComplex(const char* name, int16_t& tableIndex)
{
    // Callers get -1 for a null or empty name, which includes the empty text complexNameOf returns
    // for a type without a name.
    tableIndex = -1;
    return name && *name ? findTileGroupInTables(name, &tableIndex) : nullptr;
}

// The tile where a complex of the type asked for at map point (x, y) is placed: the point snapped
// to the doubled building-grid lattice and to the type's position, plus the complex's object point.
void placementTile(int32_t type, CTileGroup& complex, int32_t x, int32_t y, int32_t& tx, int32_t& ty)
{
    const int32_t* snapped = snapToCellEdgeMid(kComplexCellWidth, kComplexCellHeight, x, y);
    int32_t sx = 0, sy = 0, cx = 0, cy = 0;
    complexSnapPosition(type, snapped[0], snapped[1], sx, sy);
    complexGetControlPoint(nullptr, complex, kControlPointObject, type, cx, cy);
    // A tile is 32 map units wide and the remainder is dropped: a sum of 100 gives tile 3.
    tx = (sx + cx) / 32;
    ty = (sy + cy) / 32;
}

// A complex variant as a build order at map point (x, y) places it: the complex, its table, the
// variant, the placement tile and the map point its own point (0, 0) lands on (the variant's bounds
// corner on the placement tile).
struct PlacedVariant {
    CTileGroup* complex = nullptr;
    int16_t tableIndex = -1;
    CTileGroup* version = nullptr;
    int32_t tx = 0;
    int32_t ty = 0;
    int32_t originX = 0;
    int32_t originY = 0;
};

std::optional<PlacedVariant> placedVariant(int32_t type, const char* name, const char* variant, int32_t x, int32_t y)
{
    PlacedVariant placed;
    placed.complex = findComplex(name, placed.tableIndex);
    // Adding a null pointer to a std::string is undefined, so a null variant has to end here.
    if (!placed.complex || !variant)
        return std::nullopt;
    placed.version = placed.complex->findSubGroup((std::string(kVariantPrefix) + variant).c_str(), false);
    if (!placed.version)
        return std::nullopt;
    placementTile(type, *placed.complex, x, y, placed.tx, placed.ty);
    _rect bounds;
    placed.version->getBounds(bounds, true, true);
    // The origin is chosen so that the bounds corner falls on the tile's corner: tile 5 and x0 =
    // 32 give 160 - 32 = 128, and 128 + 32 is 160 again.
    placed.originX = placed.tx * 32 - bounds.x0;
    placed.originY = placed.ty * 32 - bounds.y0;
    return placed;
}

}  // namespace

std::string complexNameOfType(int32_t type)
{
    return complexNameOf(type);
}

bool CGroupCmdUtils::complexFits(int32_t type, const char* name, const char* variant, int32_t x, int32_t y)
{
    CLevelData* level = currentLevelData();
    const std::optional<PlacedVariant> placed = level ? placedVariant(type, name, variant, x, y) : std::nullopt;
    if (!placed)
        return false;
    const int32_t previousTileSet = level->currentTileSet();
    // The test runs with the complex's own table as the current tile set; the earlier one is put
    // back whatever the result.
    level->setCurrentTileSet(placed->tableIndex);
    const bool fits = level->testTileGroup(*placed->version, placed->tx, placed->ty, nullptr, false);
    level->setCurrentTileSet(previousTileSet);
    return fits;
}

bool CGroupCmdUtils::complexOrigin(int32_t type, const char* name, const char* variant, int32_t x, int32_t y,
                                   int32_t& originX, int32_t& originY)
{
    // Unlike complexFits this asks for no current level. On failure originX and originY keep their
    // old values.
    const std::optional<PlacedVariant> placed = placedVariant(type, name, variant, x, y);
    if (!placed)
        return false;
    originX = placed->originX;
    originY = placed->originY;
    return true;
}

const ComplexPlacement& complexPlacement()
{
    return g_placement;
}

void setComplexObjectMaker(ComplexObjectMaker maker)
{
    g_objectMaker = maker;
}

const std::vector<_REFOBJ>& CGroupCmdUtils::lastComplexObjects()
{
    return g_lastComplexObjects;
}

bool CGroupCmdUtils::buildComplex(int32_t type, const char* name, const char* variant, int16_t party, int32_t x,
                                  int32_t y, bool test, std::vector<_OBJECT*>* created)
{
    CLevelData* level = currentLevelData();
    const std::optional<PlacedVariant> placed = level ? placedVariant(type, name, variant, x, y) : std::nullopt;
    if (!placed)
        return false;
    const int16_t tableIndex = placed->tableIndex;
    CTileGroup* version = placed->version;
    const int32_t previousTileSet = level->currentTileSet();
    level->setCurrentTileSet(tableIndex);
    // The ground is tested on the host path only; elsewhere the order is carried out even when
    // test is set.
    if (test && objectsOnHostPath() && !level->testTileGroup(*version, placed->tx, placed->ty, nullptr, false)) {
        level->setCurrentTileSet(previousTileSet);
        return false;
    }

    CTileGroup* commands = version->findSubGroup(kInitBuild, true);
    CTileGroup* target = nullptr;
    // A variant without its own c_initbuild borrows the one of c_default in the same table, and
    // its c_controls group is handed along as the target. The target stays null when the variant
    // has its own commands.
    if (!commands) {
        CTileGroup* defaults = g_tileGroupTables[tableIndex].find(kDefault);
        commands = defaults ? defaults->findSubGroup(kInitBuild, true) : nullptr;
        target = version->findSubGroup(kControls, true);
    }
    if (!commands) {
        level->setCurrentTileSet(previousTileSet);
        return false;
    }

    // Written once all refusals are behind, so a build that fails is not announced. It carries the
    // order's own x and y, not the computed origin.
    NetMsg<NETMSG_BUILDCOMPLEX> message{uint16_t(type), {}, {}, uint16_t(party), x, y};
    message.complexName.set(name);
    // Copying stops at the array's size or at the terminator, whichever comes first: a shorter
    // variant leaves the rest at zero, a longer one is cut.
    for (size_t i = 0; i < message.variant.size() && variant[i]; ++i)
        message.variant[i] = uint8_t(variant[i]);
    writeHostMessage(message);

    g_placement = ComplexPlacement{placed->originX, placed->originY, party};
    std::vector<_OBJECT*> made;
    ComplexCommandHost host(*level, made);
    commands->runCommands(host, tableIndex, 0, INT_MAX, target);
    g_lastComplexObjects.clear();
    // The references are taken while made still holds the objects, since the vector may be moved
    // out below.
    for (_OBJECT* object : made) {
        _REFOBJ ref;
        setRefFromObject(ref, object);
        g_lastComplexObjects.push_back(ref);
    }
    if (created)
        *created = std::move(made);
    return true;
}

bool CGroupCmdUtils::getComplexVariantAt(int32_t type, int32_t x, int32_t y, std::string& variant)
{
    int16_t tableIndex = -1;
    const CTileGroup* complex = findComplex(complexNameOf(type).c_str(), tableIndex);
    const CTileGroup* placed = complex ? complexVariantAt(*complex, x / 32, y / 32) : nullptr;
    // The name only has to be long enough; its first six characters are not compared. CTYPE_01
    // gives 01, and a name of exactly six characters gives an empty variant.
    if (!placed || !placed->name.hasText() || std::strlen(placed->name.c_str()) < kVariantPrefixLength)
        return false;
    variant = placed->name.c_str() + kVariantPrefixLength;
    return true;
}

bool CGroupCmdUtils::upgradeUpgradeSlot(_OBJECT* building, int32_t upgrade)
{
    // A building with network index -1 takes no upgrade, even when a free unit could pay for it.
    if (!building || building->sResNetIndex == -1)
        return false;
    // Read ahead of do_obj_kill, like the map position below, because buildComplex needs these
    // values after the kill.
    const int16_t party = building->sParty;
    if (objectsOnHostPath()) {
        // A free unit of the upgrade pays first and spares the stock. Otherwise the network must
        // hold the full price, or the method ends with nothing changed.
        if (countPartyFreeUnits(party, int16_t(upgrade)) > 0) {
            removePartyFreeUnit(party, int16_t(upgrade));
        } else {
            CResNetwork* network = resNetworks().network(building->sResNetIndex);
            const _PRICE price = getTypePrice(g_itemDb, int16_t(upgrade));
            if (!network || !_PRICE::isAtLeast(network->stock, price))
                return false;
            network->stock = _PRICE::difference(network->stock, price);
            netmsgNwUpdate(building->sResNetIndex);
        }
        writeHostMessage(
            NetMsg<NETMSG_UPGRADEUPGRADESLOT>{building->sHostObjNr, building->lUniqueId, uint16_t(upgrade)});
    }
    int16_t tableIndex = -1;
    const std::string ownComplex = complexNameOf(building->sGroup);
    // The delete sequence runs on the host path and off it; the kill and the new complex below are
    // left to the host path.
    if (findComplex(ownComplex.c_str(), tableIndex))
        do_obj_getControlPoint(kDeleteControl, building, building->sGroup, tableIndex);
    if (!objectsOnHostPath())
        return true;
    const int32_t x = int32_t(objectMapX(*building));
    const int32_t y = int32_t(objectMapY(*building));
    do_obj_kill(building, 1);
    const std::string upgradeComplex = complexNameOf(upgrade);
    // The upgrade goes up as variant 01 without a ground test, and its point is moved before
    // snapping: y = 320 becomes 352.
    buildComplex(upgrade, upgradeComplex.c_str(), "01", party, x, y + kUpgradeOffsetY, false);
    return true;
}

}  // namespace zq
