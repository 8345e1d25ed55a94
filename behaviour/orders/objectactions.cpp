// Unit and party actions: the item test, deconstruction, the deferred mode-set switch and the
// objects' hotkey actions.
#include "behaviour/orders/objectactions.h"

#include "behaviour/combat/damage.h"
#include "behaviour/combat/energy.h"
#include "behaviour/combat/regeneration.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/orders/squadactions.h"
#include "behaviour/party/party.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/time/gametime.h"

#include <cmath>

namespace zq {

namespace {

// Settings row 524, column 570: value 0 the ms after placing from which an unfinished building
// counts as old; values 1, 2 and 3 the refund factors of a new, an old unfinished and a finished
// building.
constexpr int32_t kColDeconstructRefund = 570;
// Handed to do_obj_addEnergy as a change, so the negative sign makes it a loss.
constexpr int32_t kDeconstructEnergy = -200000;

// Picks which value of the refund column applies. A build ratio of 1.0 or more gives 3 whatever
// the age. Below that the age decides, and the limit itself still counts as new: with a limit of
// 5000, an age of 5000 gives 1 and 5001 gives 2.
int32_t refundIndex(const _OBJECT& building)
{
    if (do_obj_getBuildRatio(&building) >= 1.0f)
        return 3;
    // Widened to 64 bits before subtracting, so the difference cannot overflow.
    const int64_t sincePlaced = int64_t(getGameTime()) - building.lPlacedTime;
    return sincePlaced > settingsLong(kColDeconstructRefund, 0) ? 2 : 1;
}

}  // namespace

void do_obj_deconstruct(_OBJECT* object)
{
    if (!object)
        return;
    // A client changes nothing locally. An object with host number -1 has nothing the host could
    // look up, so no request is sent for it.
    if (objectsOnClient()) {
        if (object->sHostObjNr != -1)
            writeClientRequest(NetMsg<NETMSG_DECONSTRUCTBUILDING>{object->sHostObjNr, object->lUniqueId});
        return;
    }
    if (object->bDeleted || object->bDestroyed || object->timers[kDeathDelayTimer].isRunning())
        return;
    const float factor = settingsFloat(kColDeconstructRefund, refundIndex(*object));
    // An infinite or NaN factor becomes 0: the party gets nothing back, but the building still
    // comes down.
    _PRICE refund = _PRICE::scaled(getTypePrice(g_itemDb, object->sGroup), std::isfinite(factor) ? factor : 0.0f);
    // The refund is worked out and credited before the energy loss, so type and party are read
    // while the building still stands.
    resNetworks().addToParty(object->sParty, refund);
    do_obj_addEnergy(object, kDeconstructEnergy);
    do_obj_checkDestroyed(object);
}

void do_obj_queueModeSetSwitch(int32_t modeSet, _OBJECT* object)
{
    if (object)
        do_squad_queueAction(object, modeSet);
}

bool isTypeItemEnabled(int32_t type, int16_t party)
{
    // The negative test has to come first, because the cast to size_t would turn -1 into a huge
    // index.
    if (type < 0 || size_t(type) >= g_itemDb.items.size())
        return false;
    if (uint32_t(typeLong(type, kColItemFlags)) & kItemFlagAlwaysEnabled)
        return true;
    // Without the always-enabled flag a type needs an enabling item: item 0, or a party number
    // without a record, means disabled.
    const int32_t item = typeLong(type, kColEnablingItem);
    const _PARTY* record = partyRecord(party);
    return item != 0 && record && isItemStateEnabled(item, record->itemStates);
}

namespace {

using HotkeyAction = void(_OBJECT*);

HotkeyAction* hotkeyActionOf(const _OBJECT* object)
{
    if (!object || object->hClick == 0)
        return nullptr;
    return handlerAs<HotkeyAction>(handlerTable().find(int32_t(object->hClick)), HandlerKind::Draw);
}

}  // namespace

bool hasObjectHotkeyAction(const _OBJECT* object)
{
    return hotkeyActionOf(object) != nullptr;
}

bool runObjectHotkeyAction(_OBJECT* object)
{
    // Looked up once and kept, so the test and the call use the same handler.
    HotkeyAction* action = hotkeyActionOf(object);
    if (!action)
        return false;
    action(object);
    return true;
}

}  // namespace zq
