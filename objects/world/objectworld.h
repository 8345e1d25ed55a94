#pragma once
// The object world of one level: the three pools of records (main 8192, pool 2 256, markers 256),
// the global object lists, the unique-id and key counters, the sector grids and the opsid map.
// The game keeps one; tests create their own and install it.

#include "behaviour/economy/resnetworks.h"
#include "objects/motion/heldpath.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/groupcmd.h"
#include "objects/world/mainpool.h"
#include "objects/records/object.h"
#include "objects/world/objectptrs.h"
#include "objects/records/objext.h"
#include "objects/world/objectvector.h"
#include "objects/world/opsids.h"
#include "objects/world/sectors.h"
#include "objects/records/slotstore.h"
#include "zqgen_lib/gamefuncs.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

inline constexpr int32_t kPool2Size = 256;
inline constexpr int32_t kMarkerPoolSize = 256;
inline constexpr int32_t kFirstUniqueId = 66000;
inline constexpr int32_t kFirstRunTimeKey = 66000;

// The three floats of types with column 102.
using ThreeFloats = std::array<float, 3>;

class CObjectWorld {
public:
    CObjectWorld();
    ~CObjectWorld();
    CObjectWorld(const CObjectWorld&) = delete;
    CObjectWorld& operator=(const CObjectWorld&) = delete;

    // Pool set-up: every list emptied, main pool and pool 2 cleared, slot numbers written, free
    // records carry unique id -1, free lists filled in slot order (markers, main, pool 2).
    void setUpPools();

    // Takes the first free record of the lists' pool; null (with the overflow text) when none.
    _OBJECT* allocObject(int16_t party, int16_t type, int16_t x, int16_t y, uint32_t process, uint32_t draw,
                         _OBJECTPTRS* used, _OBJECTPTRS* free);
    // Resets the main pool's object world.
    void deleteAllObjects();

    // The main-pool record of a number; null outside 0..8191.
    _OBJECT* mainObject(int32_t number);
    _OBJECT* pool2Object(int32_t number);
    _OBJECT* markerObject(int32_t number);
    bool isMainRecord(const _OBJECT* object) const;
    // Whether a used list is the main pool's.
    bool isMainUsed(const _OBJECTPTRS* used) const { return used == &mainUsed; }

    // Creates the sector grids for a map of width by height map units.
    void createSectorGrids(int32_t width, int32_t height);
    void clearSectorGridCells();
    void clearSectorGrids();
    // The party grid of a party; null outside 0..8.
    CPartyObjectSectors* partySectors(int32_t party);

    // Lists.
    _OBJECTPTRS mainFree, mainUsed, drawList, partyList, cvpList, ncvpList, lockList;
    _OBJECTPTRS pool2Free, pool2Used, markerFree, markerUsed, stateList;

    // Counters and switches.
    int32_t uniqueIdCounter = kFirstUniqueId;
    int32_t presetUniqueId = -1;
    int32_t keyCounter = kFirstRunTimeKey;
    int32_t presetKey = -1;
    int16_t initialState = 1;  // the state word of a new record: 1, entering the map
    int32_t announce = 0;
    bool inProcessing = false;
    int16_t fogRingPos = 0;  // the last object number the fog ring reached
    bool noGrid = false;
    int16_t beingDeleted = -1;
    int16_t lastCreated = -1;
    std::string deletionLog;  // the lists the object being deleted left
    // The unit update: the object it runs for, the debug object its trace follows (-1 none) and
    // the trace start time.
    _OBJECT* currentObject = nullptr;
    int16_t debugObject = -1;
    int32_t traceStart = 0;

    // Sector grids.
    std::array<CPartyObjectSectors, kPartyCount> psectors;
    CPartyObjectSectors ssectors{kGridFurther};
    CPartyObjectSectors tsectors{kGridTerrain};
    COpsIdSectors osectors{kGridOpsId};
    COpsIdSectors_lastPos osectorsLastPos{kGridOpsIdLast};
    CPartyObjectSectors pbsectors{kGridProbe};

    COpsIds opsIds;
    CSlotStore<ThreeFloats> threeFloats{"three-float store"};
    CSlotStore<_OBJEXT> objExts{"extension-record store"};
    CSlotStore<_GROUPCMD> groupCmds{"command store"};
    CSlotStore<_CMDLISTHEADER> cmdLists{"command-list store"};
    CSlotStore<std::string> cmdTexts{"command-text store"};
    CSlotStore<_BUILDLIST> buildLists{"build-list store"};
    // Reference sets of the record's slots hRefSets (holders, second set, reference vectors 0..2).
    CSlotStore<CObjectVector> refSets{"reference-set store"};
    // A client's path changes that wait for its copies' movement (objects/motion/heldpath.h).
    HeldPaths heldPaths;

    // The level's resource networks (resNetworks() answers the installed world's).
    CResNetworks& networks() { return m_networks; }

private:
    void registerPools();
    void resetRecord(_OBJECT& object, int16_t number);

    std::vector<_OBJECT> m_main;
    std::vector<_OBJECT> m_pool2;
    std::vector<_OBJECT> m_markers;
    // After the pools: the list goes first when the world is destroyed.
    CResNetworks m_networks;
    int32_t m_poolIds[3] = {-1, -1, -1};
};

// The game's object world (created on first use unless one is installed).
CObjectWorld& objectWorld();
// Installs a world (null: back to the game's own) and its main pool for the message receivers.
void setObjectWorld(CObjectWorld* world);

// References to main-pool objects: null for -1, a number outside 0..8191 or another unique id.
_OBJECT* getRefObject(const _REFOBJ& ref);
// ... and null when the object is destroyed.
_OBJECT* getRefObjectLive(const _REFOBJ& ref);
// ... and null when the object is flagged for removal (the rule of object sets and grids).
_OBJECT* getRefObjectValid(const _REFOBJ& ref);
// Stores the object's number and unique id (or -1) into the reference.
void setRefFromObject(_REFOBJ& ref, const _OBJECT* object);
// ref := the slot's number and its current unique id (no object outside 0..8191).
void setRefFromObjNr(_REFOBJ& ref, int16_t number);
// The record in the referenced slot while it is flagged for removal or destroyed (unique id not
// compared); null otherwise.
_OBJECT* isRefObjectGoing(const _REFOBJ& ref);

}  // namespace zq
