// The building-cell control sequences "c_insert" and "c_buildgrid_insert".
#include "objects/buildings/buildcellinsert.h"

#include "behaviour/buildings/controlsequences.h"
#include "behaviour/combat/energy.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/state/objectpredicates.h"
#include "commands/gameshell.h"
#include "commands/orders/groupcmdutils.h"
#include "map/buildgrid/buildgridneighbours.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/processing/objectentry.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

namespace {

// Runs the named control sequences of a building being placed and applies the state changes that
// go with them. Both entry points share one helper for the sequence itself. Grid insertion runs
// cell insertion as an inner step for an entering building, and a re-entering one gets its own
// branch instead. Both states end in the same entry step and delivery order.
constexpr uint32_t kAttr2ResNetMember = 1u << 4;
constexpr uint32_t kAttr2GridPlaced = 1u << 26;
constexpr uint32_t kAttr2Produces = 1u << 29;

void runControlSequence(const char* name, _OBJECT* object, CResString* resource)
{
    // Without a resolvable tile group just the sequence is skipped; the callers still carry out
    // their remaining steps.
    if (resource && resource->getTileGroup(false))
        do_obj_getControlPoint(name, object, object->sGroup, resource->tableIndex());
}

}  // namespace

void onCInsert(_OBJECT* object, CResString* resource)
{
    if (!object)
        return;
    runControlSequence("c_insert", object, resource);
    // Truncating division gives the cell: map position 100 becomes cell 3.
    object->sMoveTargetX = int16_t(int32_t(objectMapX(*object)) / kBuildingCellSize);
    object->sMoveTargetY = int16_t(int32_t(objectMapY(*object)) / kBuildingCellSize);
    startCheckTickers(*object);
}

void onCBuildGridInsert(CResString* resource, _OBJECT* object)
{
    if (!object)
        return;
    object->lBuildGridTick = gameShell().gameTick();
    if (object->sState == kStateEntering && (object->lObjAttribs2 & kAttr2GridPlaced))
        object->lObjAttribs2 |= kAttr2Produces;
    runControlSequence("c_buildgrid_insert", object, resource);
    if (object->sState == kStateEntering)
        onCInsert(object, resource);
    // Read after the sequences have run, so a state they changed is the one that counts.
    const bool entering = object->sState == kStateEntering || object->sState == kStateReentering;
    if ((object->lObjAttribs2 & kAttr2ResNetMember) && entering && objectsOnHostPath()) {
        resNetworks().addObject(object);
    }
    if (object->sState == kStateReentering) {
        do_obj_setFlagBit22(true, object);
        // The reference argument picks another overload, so this is not recursion.
        onCBuildGridInsert(*object);
        // Integer quarter of the maximum, 1003 giving 250; it is stored first because the message
        // below sends the stored value.
        object->sEnergy = uint16_t(do_obj_getMaxEnergy(object) / 4);
        writeHostObjectMessage(*object, NetMsg<NETMSG_SETENERGY>{int16_t(object->sEnergy)});
    }
    runEntryStep(*object);
    // Y is passed before X.
    CGroupCmdUtils::setObjectLong(int32_t(object->fSubY) + kDeliveryOffsetY,
                                  int32_t(object->fSubX) + kDeliveryOffsetX, object, nullptr);
}

}  // namespace zq
