// Object creation, deletion, the end-of-tick sweep and the type-derived reloads.
#include "objects/world/objectcreation.h"

#include "behaviour/drawing/groundtint.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/effects/objectsounds.h"
#include "behaviour/events/events.h"
#include "behaviour/input/markers.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partysupply.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/referencevectors.h"
#include "objects/messages/objectmessages.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/targetlinks.h"
#include "objects/processing/visibility.h"
#include "objects/records/typeprops.h"
#include "objects/world/effectrecords.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/random/random.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zq {

namespace {

// Turns free records into working objects of a type and takes them apart again. createObject gets
// a record from the world, gives it a key, fills in the type's words, then charges supply and
// files it in the sector grids. sweepDeletedObjects later finds the records flagged bDeleted and
// passes them to deleteObject, which undoes those links before the record returns to a free list.
// Bits in lObjAttribs3 and lObjAttribs4 carry the grid membership from one end to the other. The
// reload functions re-read type words of an object that stays in place.
constexpr int32_t kDirectionAtCreation = 28;
constexpr int32_t kSinceLastShotAtCreation = 150000;
constexpr int32_t kLastDamageAtCreation = -5000000;
constexpr float kThreeFloatsAtCreation = 1.25f;
constexpr int32_t kTimerSlotKeptAtCreation = 11;

// Clamps where a cast would wrap: a position of 32760 plus an anchor of 20 stays at 32767 instead
// of becoming -32756.
int16_t toWord(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// Records are reused, so whatever the previous object left in its channels and timers has to go.
void resetChannelsAndTimers(_OBJECT& object)
{
    for (_ANIMCNT& channel : object.animChannels) {
        channel = _ANIMCNT{};
        // Value initialisation leaves the mode at 0, so -1 has to be set separately for each
        // channel.
        channel.sMode = -1;
    }
    for (int32_t i = 0; i < kTimerSlots; ++i) {
        // Slot 11 is passed over and keeps what it held when the record came from allocObject.
        if (i != kTimerSlotKeptAtCreation)
            object.timers[i] = _ticker{};
    }
    for (_ticker& timer : object.emitterTimers)
        timer = _ticker{};
    for (_ticker& timer : object.particleEmitterTimers)
        timer = _ticker{};
}

// The attribute bit remembers whether the object was tinted at the last call, so the on and off
// events fire only on a change, while the tint words are rewritten on every tinted call.
void applyGroundTint(_OBJECT& object)
{
    uint32_t tint = 0;
    const bool tinted = getGroundTint(object.sMapPointX, object.sMapPointY, tint);
    const bool wasTinted = object.lObjAttribs4 & kAttr4GroundTint;
    if (tinted) {
        if (!wasTinted) {
            object.lObjAttribs4 |= kAttr4GroundTint;
            do_event_fire(&object, kEventGroundTintOn, false);
        }
        // The tint's top byte is dropped and only the middle word gets a new one: 0x12345678 gives
        // 0x00345678, 0x80345678 and 0x00345678.
        object.lTint[0] = tint & 0x00ffffffu;
        object.lTint[1] = (tint & 0x00ffffffu) | 0x80000000u;
        object.lTint[2] = tint & 0x00ffffffu;
        return;
    }
    if (wasTinted) {
        object.lObjAttribs4 &= ~kAttr4GroundTint;
        do_event_fire(&object, kEventGroundTintOff, false);
    }
}

// Decides between three outcomes. Objects of a party, or of class 1, 3, 4 or 5, go into the party
// grid and the key grid. Party 0 objects of kind 2 that are of another class go into the party
// grid only. The rest go nowhere. For example, kind 8 of party 3 is filed in no grid at all.
void placeInGrids(CObjectWorld& world, _OBJECT& object)
{
    const int32_t party = object.sParty;
    const int32_t cls = getTypeClass(object.sGroup);
    const int32_t kind = typeLong(object.sGroup, kColSpecialKind);
    bool full = party != 0 || cls == 1 || cls == 3 || cls == 4 || cls == 5;
    const bool neutral = party == 0 && kind == 2;
    // This cancels only the full filing: with noGrid set, a party 0 object of kind 2 still enters
    // its party grid.
    if (world.noGrid || kind == 8 || kind == 9 || kind == 10)
        full = false;
    if (!full && !neutral)
        return;
    CPartyObjectSectors* grid = world.partySectors(party);
    if (!grid)
        return;
    sectorsInsertObject(*grid, &object);
    // leaveGrids relies on this bit and the next one, so each must be set together with its
    // insertion.
    object.lObjAttribs3 |= kAttr3InPartyGrid;
    if (full) {
        opsIdSectorsInsertObject(world.osectors, &object);
        object.lObjAttribs3 |= kAttr3InOpsIdGrid;
    }
    // No bit is kept for this grid; leaveGrids asks the type's column again.
    if (typeHas(object.sGroup, kColTerrainGrid))
        sectorsInsertObject(world.tsectors, &object);
}

// The party grid is looked up through sParty, so the object must still have the party it was filed
// under. The probe grid and the further grid are left here too, although placeInGrids does not
// enter them.
void leaveGrids(CObjectWorld& world, _OBJECT& object)
{
    if (object.lObjAttribs3 & kAttr3InPartyGrid) {
        if (CPartyObjectSectors* grid = world.partySectors(object.sParty))
            sectorsRemoveObject(*grid, &object);
    }
    if (object.lObjAttribs4 & kAttr4Probe)
        sectorsRemoveObject(world.pbsectors, &object);
    if (object.lObjAttribs3 & kAttr3InOpsIdGrid)
        opsIdSectorsRemoveObject(world.osectors, &object);
    if (object.lObjAttribs3 & kAttr3InFurtherGrid)
        sectorsRemoveObject(world.ssectors, &object);
    if (typeHas(object.sGroup, kColTerrainGrid))
        sectorsRemoveObject(world.tsectors, &object);
}

// Creation and deletion share this test, so that what is charged and what is given back follow the
// same rule.
bool chargesSupply(const _OBJECT& object)
{
    return object.sParty != 0 && !(object.lObjAttribs4 & kAttr4NoSupply);
}

// Objects with a bound-supply key charge the bound supply, the others the supply.
void chargeSupply(const _OBJECT& object, int32_t delta)
{
    // The key's flag picks the account, so createObject has to set the key before it charges.
    if (object.sOpsId & kOpsIdBoundSupply)
        do_party_setSupplyBound(object.sParty, delta);
    else
        do_party_setSupply(object.sParty, delta);
}

// The record of a number on a used list; null when it is not a member.
_OBJECT* memberOf(const _OBJECTPTRS* used, int16_t number)
{
    // The node table is indexed by object number; a zero entry means that the number is not on
    // this list.
    if (!used || number < 0 || size_t(number) >= used->nodes.size())
        return nullptr;
    const uint32_t item = used->nodes[size_t(number)];
    return item ? objectPtrItem(item).object : nullptr;
}

}  // namespace

uint16_t getObjectMaxEnergy(const _OBJECT& object)
{
    // A zero word counts as unset and falls through to the type's value, which is clamped to
    // 0..65535: 70000 gives 65535.
    if (getTypeClass(object.sGroup) == 1 && object.sMaxEnergy)
        return object.sMaxEnergy;
    return uint16_t(std::clamp<int32_t>(typeLong(object.sGroup, 1), 0, UINT16_MAX));
}

_OBJECT* createObject(CObjectWorld& world, int16_t party, int16_t type, int16_t x, int16_t y, int32_t process,
                      int32_t draw, int16_t anchorX, int16_t anchorY, int16_t footprint, _OBJECTPTRS* used,
                      _OBJECTPTRS* free)
{
    // Only -1 asks the type; any other value, 0 included, is used as the handle itself.
    const uint32_t processHandle = process == kTypeHandler ? getTypeProcessFn(type) : uint32_t(process);
    const uint32_t drawHandle = draw == kTypeHandler ? getTypeDrawFn(type) : uint32_t(draw);
    _OBJECT* object = world.allocObject(party, type, x, y, processHandle, drawHandle, used, free);
    // Nothing has been charged, filed or enabled yet, so a refusal needs no undoing.
    if (!object)
        return nullptr;
    if (_PARTY* record = partyRecord(party); record && !record->bActive)
        enableParty(party, true);

    // A preset key is used as it is and leaves the counter alone; -1 means that none is preset.
    const int32_t key = world.presetKey != -1 ? world.presetKey : world.keyCounter++;
    object->sOpsId = key;
    if (!object->bDestroyed)
        world.opsIds.insert(key, object);
    object->lSecondPhase = object->lUniqueId;

    // Anchor offset, map point and the words derived from the position.
    if (anchorX == kTypeValue) {
        // An anchorX of -1 takes both values from the type, even if the caller passed an anchorY.
        // With a real anchorX, only an anchorY of -1 is replaced below.
        anchorX = getTypeCol9Value0(type);
        anchorY = getTypeCol9Value1(type);
    }
    if (anchorY == kTypeValue)
        anchorY = getTypeCol9Value1(type);
    object->sCreatingParty = party;
    object->line = _LINEMEMBER{};
    object->line3D = _LINE3DMEMBER{};
    object->sObjNrCopy = object->sObjNr;
    object->sFormationX = -1;
    object->sFormationY = -1;
    const int16_t mapX = toWord(int32_t(x) + anchorX);
    const int16_t mapY = toWord(int32_t(y) + anchorY);
    // Route point and move target start on the object's own map point, so it has nowhere to go
    // until ordered.
    object->sMapPointX = object->sRouteX = object->sMoveTargetX = mapX;
    object->sMapPointY = object->sRouteY = object->sMoveTargetY = mapY;
    object->sAnchorX = anchorX;
    object->sAnchorY = anchorY;

    // Random start values spread the phases of objects created together. Adding, dropping or
    // swapping a draw changes the numbers every later draw gets.
    object->lScanAccumulator = rand() % 5000;
    object->lAvoidPhase = rand() % 500;
    object->lSinceLastShot = kSinceLastShotAtCreation;
    object->lLastDamageTick = kLastDamageAtCreation;
    const int16_t footprintWords = footprint == kTypeValue ? getTypeCol11Value0(type) : footprint;
    object->sFootprintW = footprintWords;
    object->sFootprintH = footprintWords;
    object->sMovCmdCapacity = kMovCmdCapacity;

    object->sDriveDirection = object->sDriveDirectionWanted = kDirectionAtCreation;
    object->sAimDirection = object->sAimDirectionWanted = kDirectionAtCreation;

    object->sAimTurnPeriod = toWord(getTypeCol6(type));
    object->sDriveTurnPeriod = toWord(getTypeCol5(type));
    object->sCreationType = type;
    object->sBoxWidth = getTypeCol17(type);
    object->sBoxHeight = getTypeCol18(type);
    for (int32_t& coord : object->lScreenRect)
        coord = kUnsetScreenCoord;
    object->fSpeed = 0.0f;
    // The four attribute words are overwritten whole. This must come before the supply test, which
    // reads lObjAttribs4, and before the grids and the ground tint, which add bits of their own.
    object->lObjAttribs1 = getTypeAttribs1(type);
    object->lObjAttribs2 = getTypeObjectFlags(type);
    object->lObjAttribs3 = 0x40;
    object->lObjAttribs4 = getTypeAttribs4(type);
    // For class 1 a nonzero maximum already in the record survives; other classes take the type's.
    object->sMaxEnergy = getObjectMaxEnergy(*object);
    object->sEnergy = object->sMaxEnergy;
    object->sHeight = object->sHeightWanted = toWord(getTypeCol13(type));
    object->sWeaponType = toWord(getTypeCol3(type));
    object->sResNetIndex = -1;
    resetChannelsAndTimers(*object);

    if (chargesSupply(*object))
        chargeSupply(*object, typeLong(type, kColSupply));

    // Must come before the grids are entered, or the cells noted there would be wiped again.
    for (int32_t i = 0; i < kSectorGridCount; ++i)
        object->sFilingX[i] = object->sFilingY[i] = kNotFiled;
    placeInGrids(world, *object);

    if (typeHas(type, kColThreeFloats)) {
        auto floats = std::make_unique<ThreeFloats>();
        floats->fill(kThreeFloatsAtCreation);
        object->hThreeFloats = world.threeFloats.add(std::move(floats));
    }
    updateObjectVisibility(object, object->sParty);
    object->fFade = 0.0f;
    object->fGpeSpeedFactor = 1.0f;
    applyGroundTint(*object);
    // Only main pool objects count as last created; pool-2 and marker records leave the number
    // alone.
    if (world.isMainUsed(used))
        world.lastCreated = object->sObjNr;
    return object;
}

_OBJECT* createMainObject(CObjectWorld& world, int16_t party, int16_t type, int16_t x, int16_t y)
{
    return createObject(world, party, type, x, y, kTypeHandler, kTypeHandler, kTypeValue, kTypeValue, kTypeValue,
                        &world.mainUsed, &world.mainFree);
}

void deleteObject(CObjectWorld& world, int16_t number, _OBJECTPTRS* used, _OBJECTPTRS* free)
{
    // Both are set before the membership test, so a call that deletes nothing still empties the
    // log.
    world.beingDeleted = number;
    world.deletionLog.clear();
    // Both lists must be the main pool's; any other pair takes the short path below.
    const bool main = used == &world.mainUsed && free == &world.mainFree;
    _OBJECT* object = memberOf(used, number);
    if (!object)
        return;
    if (main && objectsOnClient() && object->sHostObjNr != -1)
        objectMessages()->forgetHostObject(object->sHostObjNr);

    if (!main) {
        // Pool-2 and marker records: off their used list, back on the free list.
        world.threeFloats.remove(object->hThreeFloats);
        object->hThreeFloats = 0;
        removeFromObjectPtrs(used, object);
        addToObjectPtrs(object, free);
        object->lUniqueId = -1;
        return;
    }

    stopObjectSounds(object);
    // Has to run while party, type and grid bits are still those of the living object.
    leaveGrids(world, *object);
    if (objectsOnHostPath() && object->sParty != 0) {
        // A destroyed object gets nothing back here; for the others the type's supply is returned
        // with the sign reversed.
        if (!object->bDestroyed && chargesSupply(*object))
            chargeSupply(*object, -typeLong(object->sGroup, kColSupply));
        do_obj_setFlag88Bit24(object, false);
    }
    if (typeLong(object->sGroup, kColSpecialKind) == 2)
        object->hAuxObject = 0;
    if (object->hThreeFloats) {
        clearExtensionFlag(object);
        world.threeFloats.remove(object->hThreeFloats);
        object->hThreeFloats = 0;
    }
    // The command list may be shared by the group, so only the last member frees it. The question
    // must be asked before the object leaves the group.
    if (object->hCmdList && !groupHasOtherMembers(object))
        freeCommandList(object);
    leaveGroupOnDeletion(object);
    object->hSquad = 0;
    object->hCmdList = 0;
    object->hCurrentCmd = 0;

    // Takes the object off every list it is on, the used list included, and logs each list's id on
    // a line of its own.
    leaveAllObjectPtrs(object, [&world](const _OBJECTPTRS* list) {
        char line[32];
        std::snprintf(line, sizeof line, "0x%08X\n", list->id);
        world.deletionLog += line;
    });
    world.opsIds.erase(object->sOpsId, object);
    if (object->bSelected && world.lockList.lObjectCnt == 0)
        freeMarkerObjects();
    refundAndFreeBuildList(object);
    dropLinkedObject(object);
    clearReferenceVectors(object);
    // The network first: it takes the object out of its neighbours' link sets.
    if (object->sResNetIndex != -1)
        resNetworks().removeObject(object);
    // All unlinking ends here; once the record is on a free list, the next creation may take it.
    deleteSecondRefSet(object);

    // An effect's record goes back to the effects' own free records.
    addToObjectPtrs(object, isEffectRecordNumber(object->sObjNr) && effectRecordsReserved(world) ? &effectFreeRecords(world) : free);
    object->lUniqueId = -1;
}

void sweepDeletedObjects(CObjectWorld& world, _OBJECTPTRS* used, _OBJECTPTRS* free)
{
    IObjectMessages* messages = objectMessages();
    const bool host = messages->isHost();
    const bool client = objectsOnClient();
    // A deletion takes the visited record off the very list being walked, so the walk must not
    // depend on that record's link afterwards.
    forEachObjectPtr(used, [&](_OBJECT* object) {
        if (!object->bDeleted)
            return 0;
        if (client && object->sHostObjNr != -1)
            return 0;  // mirrored: waits for the host's message
        // The host takes it out of its network first: the clients' copies must still be there
        // when the removal's messages reach them.
        if (host && object->sResNetIndex != -1)
            resNetworks().removeObject(object);
        // Sent before deleteObject, while the object's words are still intact, and only for
        // objects that were announced.
        if (host && (object->lNetFlags & kNetFlagAnnounced))
            messages->deleteObjectMessage(*object);
        deleteObject(world, object->sObjNr, used, free);
        return 1;
    });
}

void reloadAnchorOffset(_OBJECT* object)
{
    object->sAnchorX = getTypeCol9Value0(object->sGroup);
    object->sAnchorY = getTypeCol9Value1(object->sGroup);
}

void reloadFootprint(_OBJECT* object)
{
    object->sFootprintW = object->sFootprintH = getTypeCol11Value0(object->sGroup);
}

// Also refills the energy to its maximum, so a damaged object comes out whole, and restarts the
// burst from its first shot.
void reloadTypeDefaults(_OBJECT* object)
{
    if (!object)
        return;
    const int16_t type = object->sGroup;
    reloadFootprint(object);
    reloadAnchorOffset(object);
    object->sBoxWidth = getTypeCol17(type);
    object->sBoxHeight = getTypeCol18(type);
    object->hDraw = getTypeDrawFn(type);
    object->hProcess = getTypeProcessFn(type);
    object->sFirePointIndex = 0;
    object->sBurstShotIndex = 0;
    object->lBurstAccumulator = 0;
    // Clears 40 bytes across neighbouring fields, so reordering or resizing the members after
    // cPulsePhase changes what is reset.
    std::memset(reinterpret_cast<uint8_t*>(object) + offsetof(_OBJECT, cPulsePhase), 0, 40);
    object->sMaxEnergy = getObjectMaxEnergy(*object);
    object->sEnergy = object->sMaxEnergy;
}

void neutralizeObject(_OBJECT* object)
{
    if (!object)
        return;
    object->sParty = 0;
    reloadTypeDefaults(object);
    // Re-reading these two words drops bits changed at run time; lObjAttribs3 and lObjAttribs4
    // keep theirs, including the grid bits.
    object->lObjAttribs1 = getTypeAttribs1(object->sGroup);
    object->lObjAttribs2 = getTypeObjectFlags(object->sGroup);
    object->fSpeed = 0.0f;
    object->lDisplayFlags = 0;
    object->lSmokeAccumulator = 0;
    object->bSelectable = 0;
}

}  // namespace zq
