// The object world: pools, global lists, allocation of records, the reset and references.
#include "objects/world/objectworld.h"

#include "behaviour/economy/resnetworks.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/targetlinks.h"
#include "objects/records/typeprops.h"
#include "objects/world/effectrecords.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/text/string.h"

#include <memory>
#include <unordered_map>
#include "zqgen_lib/time/gametime.h"

#include <cstring>

namespace zq {

namespace {

// While set, this world takes precedence over the game's own in objectWorld.
CObjectWorld* g_installedWorld = nullptr;
CObjectWorld* g_gameWorld = nullptr;  // the game's own, created on first use

// Sets the members whose starting values are not left to the zero fill in resetRecord, so it has
// to run after the memset.
void applyConstructorState(_OBJECT& object)
{
    for (_ANIMCNT& channel : object.animChannels)
        channel.sMode = -1;
    for (_ticker& timer : object.timers)
        timer = _ticker{};
    for (_ticker& timer : object.emitterTimers)
        timer = _ticker{};
    for (_ticker& timer : object.particleEmitterTimers)
        timer = _ticker{};
    object.dmeTicker = _ticker{};
    object.line = _LINEMEMBER{};
    object.line3D = _LINE3DMEMBER{};
}

// The effect records of each world: their free list and unique id counter.
struct EffectRecords {
    _OBJECTPTRS free{};
    int32_t nextUniqueId = kFirstEffectUniqueId;
    bool reserved = false;  // the free records of the range moved over from the world's
};
// Keyed by the world's address, so the destructor must erase the entry; a later world at the same
// address would otherwise take over its list and counter.
std::unordered_map<const CObjectWorld*, std::unique_ptr<EffectRecords>> g_effectRecords;

EffectRecords& effectRecordsOf(const CObjectWorld& world)
{
    std::unique_ptr<EffectRecords>& records = g_effectRecords[&world];
    if (!records)
        records = std::make_unique<EffectRecords>();
    return *records;
}

// Records join in array order and allocObject takes from the front, so a fresh pool hands out
// record 0 first.
void fillFree(_OBJECTPTRS& free, std::vector<_OBJECT>& pool)
{
    for (_OBJECT& object : pool)
        addToObjectPtrs(&object, &free);
}

}  // namespace

CObjectWorld::CObjectWorld() : m_main(kMainPoolSize), m_pool2(kPool2Size), m_markers(kMarkerPoolSize)
{
    // Pools come first: the lists filled by setUpPools bind to the pool id that objectPoolOf finds
    // for their first record.
    registerPools();
    // Markers are wiped only here; setUpPools renews just their number and unique id and leaves
    // the rest of the record alone.
    for (int32_t i = 0; i < kMarkerPoolSize; ++i)
        resetRecord(m_markers[size_t(i)], int16_t(i));
    setUpPools();
}

// The lists are cleared while the records and their pool ids still exist, because removal reads
// each member's number and back-link handle.
CObjectWorld::~CObjectWorld()
{
    for (_OBJECTPTRS* list : {&mainFree, &mainUsed, &drawList, &partyList, &cvpList, &ncvpList, &lockList,
                              &pool2Free, &pool2Used, &markerFree, &markerUsed, &stateList})
        clearObjectPtrs(list);
    if (const auto found = g_effectRecords.find(this); found != g_effectRecords.end()) {
        clearObjectPtrs(&found->second->free);
        g_effectRecords.erase(found);
    }
    for (int32_t id : m_poolIds)
        unregisterObjectPool(id);
    // The game world is forgotten before setObjectWorld runs, since that call falls back to
    // g_gameWorld and would otherwise set the main pool to the records of the dying world. A
    // different installed world stays in place.
    if (g_gameWorld == this)
        g_gameWorld = nullptr;
    if (g_installedWorld == this || !g_installedWorld)
        setObjectWorld(nullptr);
}

void CObjectWorld::registerPools()
{
    m_poolIds[0] = registerObjectPool(m_main.data(), kMainPoolSize);
    m_poolIds[1] = registerObjectPool(m_pool2.data(), kPool2Size);
    m_poolIds[2] = registerObjectPool(m_markers.data(), kMarkerPoolSize);
}

void CObjectWorld::resetRecord(_OBJECT& object, int16_t number)
{
    // This also zeroes the back-link handle, so the record must have left every list that keeps
    // back-links before it is reset.
    std::memset(static_cast<void*>(&object), 0, sizeof object);
    object.sObjNr = number;
    object.lUniqueId = -1;
    applyConstructorState(object);
}

void CObjectWorld::setUpPools()
{
    const struct {
        _OBJECTPTRS* list;
        uint32_t flags;
        int32_t capacity;
    } lists[] = {
        {&mainFree, kObjectPtrsNoBackLinks, kMainPoolSize}, {&mainUsed, 0, kMainPoolSize},
        {&drawList, 0, kMainPoolSize},  {&partyList, 0, kMainPoolSize},
        {&cvpList, 0, kMainPoolSize},   {&ncvpList, 0, kMainPoolSize},
        {&lockList, 0, kMainPoolSize},  {&pool2Free, kObjectPtrsNoBackLinks, kPool2Size},
        {&pool2Used, 0, kPool2Size},    {&markerFree, kObjectPtrsNoBackLinks, kMarkerPoolSize},
        {&markerUsed, 0, kMarkerPoolSize}, {&stateList, 0, kMainPoolSize},
        {&effectRecordsOf(*this).free, kObjectPtrsNoBackLinks, kMainPoolSize},
    };
    // Clearing comes before initObjectPtrs, which would drop the chain without returning its
    // items, and before the records are wiped below, as removal needs their numbers.
    for (const auto& entry : lists) {
        clearObjectPtrs(entry.list);
        initObjectPtrs(*entry.list, entry.flags, entry.capacity);
    }
    for (int32_t i = 0; i < kMainPoolSize; ++i)
        resetRecord(m_main[size_t(i)], int16_t(i));
    for (int32_t i = 0; i < kPool2Size; ++i)
        resetRecord(m_pool2[size_t(i)], int16_t(i));
    for (int32_t i = 0; i < kMarkerPoolSize; ++i) {
        m_markers[size_t(i)].sObjNr = int16_t(i);
        m_markers[size_t(i)].lUniqueId = -1;
    }
    fillFree(markerFree, m_markers);
    fillFree(mainFree, m_main);
    // All main records are back in mainFree, those of the effect range included, so
    // reserveEffectRecords has to move them again.
    effectRecordsOf(*this).reserved = false;
    fillFree(pool2Free, m_pool2);
}

_OBJECT* CObjectWorld::mainObject(int32_t number)
{
    return number >= 0 && number < kMainPoolSize ? &m_main[size_t(number)] : nullptr;
}

_OBJECT* CObjectWorld::pool2Object(int32_t number)
{
    return number >= 0 && number < kPool2Size ? &m_pool2[size_t(number)] : nullptr;
}

_OBJECT* CObjectWorld::markerObject(int32_t number)
{
    return number >= 0 && number < kMarkerPoolSize ? &m_markers[size_t(number)] : nullptr;
}

bool CObjectWorld::isMainRecord(const _OBJECT* object) const
{
    return object >= m_main.data() && object < m_main.data() + m_main.size();
}

// Takes the first record of the free list, wipes it, moves it to the used list and fills in its
// identity, list memberships and starting fields. Null is answered for an unknown pair of lists, a
// party out of range or an empty free list.
_OBJECT* CObjectWorld::allocObject(int16_t party, int16_t type, int16_t x, int16_t y, uint32_t process,
                                   uint32_t draw, _OBJECTPTRS* used, _OBJECTPTRS* free)
{
    EffectRecords& effects = effectRecordsOf(*this);
    const bool pairKnown = (used == &mainUsed && (free == &mainFree || free == &effects.free)) ||
                           (used == &pool2Used && free == &pool2Free) || (used == &markerUsed && free == &markerFree);
    if (!pairKnown || party < 0 || party >= kPartyCount) {
        logWarning(1, "allocObject: refused (party %d, lists of no pool)", party);
        return nullptr;
    }
    const bool light = isLightType(type);
    _OBJECT* object = getFirstObjectPtr(free);
    if (!object) {
        _string text;
        text.format("object count exceeded: Party: %d, Total: %d, CVP: %d, NCVP: %d", partyList.lObjectCnt,
                    mainUsed.lObjectCnt, cvpList.lObjectCnt, ncvpList.lObjectCnt);
        _exception::raise(text);
        return nullptr;
    }

    // The number is the record's place in its pool and must outlive the wipe. It is put back
    // before the list calls below, which find the slot by it. The zeroed back-link handle loses
    // nothing, as free lists keep no back-links.
    const int16_t number = object->sObjNr;
    std::memset(static_cast<void*>(object), 0, sizeof *object);
    if (!light)
        for (int16_t& frame : object->sAnimFrames)
            frame = -1;
    object->sObjNr = number;
    object->sHostObjNr = number;
    object->wRandom = uint16_t(rand());
    object->lLastProcessTime = getGameTime();
    object->lPlacedTime = object->lLastProcessTime;

    removeFromObjectPtrs(free, object);
    addToObjectPtrs(object, used);

    const bool main = used == &mainUsed;
    if (main) {
        addToObjectPtrs(object, &drawList);
        addToObjectPtrs(object, &cvpList);
        if (presetUniqueId != -1) {
            object->lUniqueId = presetUniqueId;
            // With the counter at 10, a preset id of 7 gives max(11, 8) = 11 and a preset of 20
            // gives max(11, 21) = 21, so the counter always advances and ends above the preset id.
            uniqueIdCounter = std::max(uniqueIdCounter + 1, presetUniqueId + 1);
        } else if (free == &effects.free) {
            object->lUniqueId = effects.nextUniqueId;
            // Effect ids run on their own counter and start over after INT32_MAX, leaving
            // uniqueIdCounter untouched.
            effects.nextUniqueId = effects.nextUniqueId == INT32_MAX ? kFirstEffectUniqueId : effects.nextUniqueId + 1;
        } else {
            object->lUniqueId = uniqueIdCounter++;
        }
    } else {
        // Records of the other pools have no unique id, and getRefObject refuses -1, so a
        // reference cannot resolve to them.
        object->lUniqueId = -1;
    }

    if (!light) {
        dropLinkedObject(object);
        // The wipe left zeros, which would read as object number 0, so the references are set to
        // their default state explicitly.
        object->orderTarget = _REFOBJ{};
        object->buildTarget = _REFOBJ{};
        object->guardRef = _REFOBJ{};
    }

    if (objectsOnHostPath()) {
        if (main) {
            object->sHostObjNr = number;
            if (announce && objectMessages()->isHost()) {
                // Type, party and position are written to the record only further down, so they
                // are passed along as arguments.
                objectMessages()->announceObject(*object, type, party, x, y, initialState);
                object->lNetFlags |= kNetFlagAnnounced;
            }
        }
    } else {
        object->sHostObjNr = -1;
    }

    if (!light) {
        object->sWord134 = -1;
        // Objects of party 0 join the party list only when their type has kColPartyList; those of
        // other parties always do. Light types stay out altogether.
        if (main && (party != 0 || typeHas(type, kColPartyList)))
            addToObjectPtrs(object, &partyList);
    }

    object->hProcess = process;
    object->hDraw = draw;
    object->fSubX = float(x);
    object->fSubY = float(y);
    object->sNextState = 2;
    object->sState = initialState;
    object->sGroup = type;
    object->sResNetIndex = -1;
    object->sOpsId = -1;

    if (!light) {
        object->mainAnim.sMode = 4;
        object->sParty = party;
        object->sLockParty = -1;
        // Limited to the 16-bit field: a table value of 40000 is stored as 32767 instead of
        // wrapping to a negative number.
        object->sSinkLimit = int16_t(std::clamp<int32_t>(getTypeCol2(type), INT16_MIN, INT16_MAX));
    }
    return object;
}

void CObjectWorld::deleteAllObjects()
{
    opsIds.clear();
    heldPaths.clear();
    clearSectorGridCells();
    // Locking is used here for its clearing, and the release right after takes the in-use flag off
    // again. A list that is already locked raises instead of being cleared.
    for (_OBJECTPTRS* list : {&partyList, &stateList, &lockList, &drawList}) {
        LockAndClearObjectPtrs(list);
        releaseObjectPtrs(list);
    }
    uniqueIdCounter = kFirstUniqueId;
    effectRecordsOf(*this).nextUniqueId = kFirstEffectUniqueId;
    keyCounter = kFirstRunTimeKey;
    lastCreated = -1;
    // Every used object gives up its network index before the networks are deleted, so none names
    // a network that is gone.
    forEachObjectPtr(&mainUsed, [](_OBJECT* object) {
        object->sResNetIndex = -1;
        return 0;
    });
    m_networks.deleteAll();
    // The walk reads the successor before the call, so deleteObject may take the current record
    // out of mainUsed.
    forEachObjectPtr(&mainUsed, [this](_OBJECT* object) {
        deleteObject(*this, object->sObjNr, &mainUsed, &mainFree);
        return 0;
    });
}

void CObjectWorld::createSectorGrids(int32_t width, int32_t height)
{
    for (CPartyObjectSectors& grid : psectors)
        grid.createForMap(width, height);
    ssectors.createForMap(width, height);
    tsectors.createForMap(width, height);
    pbsectors.createForMap(width, height);
    osectors.createForMap(width, height);
    osectorsLastPos.createForMap(width, height);
}

void CObjectWorld::clearSectorGridCells()
{
    sectorsClearCells(ssectors);
    for (CPartyObjectSectors& grid : psectors)
        sectorsClearCells(grid);
    sectorsClearCells(tsectors);
    sectorsClearCells(pbsectors);
    opsIdSectorsClearCells(osectors);
    opsIdSectorsClearCells(osectorsLastPos);
}

void CObjectWorld::clearSectorGrids()
{
    for (CPartyObjectSectors& grid : psectors)
        grid.clear();
    ssectors.clear();
    tsectors.clear();
    pbsectors.clear();
    osectors.clear();
    osectorsLastPos.clear();
}

CPartyObjectSectors* CObjectWorld::partySectors(int32_t party)
{
    return party >= 0 && party < kPartyCount ? &psectors[size_t(party)] : nullptr;
}

// An installed world wins; otherwise the game's own is built on the first call and its records
// become the main pool.
CObjectWorld& objectWorld()
{
    if (g_installedWorld)
        return *g_installedWorld;
    if (!g_gameWorld) {
        static CObjectWorld world;
        g_gameWorld = &world;
        setMainPool(world.mainObject(0), kMainPoolSize);
    }
    return *g_gameWorld;
}

void setObjectWorld(CObjectWorld* world)
{
    g_installedWorld = world;
    // Null returns to the game's own world if it was built already; it is not created here, and
    // without one the main pool becomes null.
    CObjectWorld* active = world ? world : g_gameWorld;
    setMainPool(active ? active->mainObject(0) : nullptr, kMainPoolSize);
}

// Record numbers are reused, so the unique id decides: a reference {5, 100} answers null once
// record 5 was allocated again with the id 140.
_OBJECT* getRefObject(const _REFOBJ& ref)
{
    _OBJECT* object = objectWorld().mainObject(ref.sObjNr);
    if (!object || object->lUniqueId == -1 || object->lUniqueId != ref.lUniqueId)
        return nullptr;
    return object;
}

// Tests only bDestroyed, whereas getRefObjectValid tests only bDeleted; isLiveActive demands that
// neither is set.
_OBJECT* getRefObjectLive(const _REFOBJ& ref)
{
    _OBJECT* object = getRefObject(ref);
    return object && !object->bDestroyed ? object : nullptr;
}

_OBJECT* getRefObjectValid(const _REFOBJ& ref)
{
    _OBJECT* object = getRefObject(ref);
    return object && !object->bDeleted ? object : nullptr;
}

void setRefFromObject(_REFOBJ& ref, const _OBJECT* object)
{
    ref.sObjNr = object ? object->sObjNr : int16_t(-1);
    ref.lUniqueId = object ? object->lUniqueId : -1;
}

void setRefFromObjNr(_REFOBJ& ref, int16_t number)
{
    setRefFromObject(ref, objectWorld().mainObject(number));
}

// Looks at the number alone, so it answers for whatever object holds the record now, even if the
// reference was made for an earlier one.
_OBJECT* isRefObjectGoing(const _REFOBJ& ref)
{
    _OBJECT* object = objectWorld().mainObject(ref.sObjNr);
    return object && (object->bDeleted || object->bDestroyed) ? object : nullptr;
}

bool _REFOBJ::isLiveActive() const
{
    const _OBJECT* object = getRefObject(*this);
    return object && !object->bDeleted && !object->bDestroyed;
}

void _REFOBJ::fillUniqueId()
{
    // The unique id 0 means that only the number is known so far; any other value, -1 included, is
    // kept.
    if (sObjNr == -1 || lUniqueId != 0)
        return;
    if (const _OBJECT* object = objectWorld().mainObject(sObjNr))
        lUniqueId = object->lUniqueId;
}

// Works once per setUpPools. Until it has run, the effect free list is empty and allocObject
// cannot allocate from it.
void reserveEffectRecords(CObjectWorld& world)
{
    EffectRecords& effects = effectRecordsOf(world);
    if (effects.reserved)
        return;
    effects.reserved = true;
    // The loop removes from mainFree, so it goes through a snapshot; the records reach the effect
    // list in the order they had there.
    for (_OBJECT* object : objectPtrsMembers(&world.mainFree)) {
        if (isEffectRecordNumber(object->sObjNr)) {
            removeFromObjectPtrs(&world.mainFree, object);
            addToObjectPtrs(object, &effects.free);
        }
    }
}

bool effectRecordsReserved(CObjectWorld& world)
{
    return effectRecordsOf(world).reserved;
}

_OBJECTPTRS& effectFreeRecords(CObjectWorld& world)
{
    return effectRecordsOf(world).free;
}

int32_t effectUniqueIdCounter(CObjectWorld& world)
{
    return effectRecordsOf(world).nextUniqueId;
}

}  // namespace zq
