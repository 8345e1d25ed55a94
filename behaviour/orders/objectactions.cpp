// Unit and party actions: the item test and the kept input modes; the unit actions are logged until
// unit behaviour is part of the build.
#include "behaviour/orders/objectactions.h"

#include "behaviour/economy/itemenablestates.h"
#include "behaviour/party/party.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

int32_t g_inputModes[9] = {};

}  // namespace

void do_game_pause(bool pause)
{
    dbgLog("(call) do_game_pause %d\n", pause ? 1 : 0);
}

void selectRaceSlotObject(int16_t keyCode)
{
    dbgLog("(call) selectRaceSlotObject %d\n", int(keyCode));
}

void centerViewOnSelection()
{
    dbgLog("(call) centerViewOnSelection\n");
}

void do_obj_deconstruct(_OBJECT*)
{
    dbgLog("(call) do_obj_deconstruct\n");
}

void do_obj_queueModeSetSwitch(int32_t modeSet, _OBJECT*)
{
    dbgLog("(call) do_obj_queueModeSetSwitch %d\n", int(modeSet));
}

bool isTypeItemEnabled(int32_t type, int16_t party)
{
    if (type < 0 || size_t(type) >= g_itemDb.items.size())
        return false;
    if (uint32_t(typeLong(type, kColItemFlags)) & kItemFlagAlwaysEnabled)
        return true;
    const int32_t item = typeLong(type, kColEnablingItem);
    const _PARTY* record = partyRecord(party);
    return item != 0 && record && isItemStateEnabled(item, record->itemStates);
}

void setPartyInputMode(int16_t party, int32_t mode)
{
    if (party >= 0 && party < 9)
        g_inputModes[party] = mode;
    dbgLog("(call) setPartyInputMode %d %d\n", int(party), int(mode));
}

int32_t partyInputMode(int16_t party)
{
    return party >= 0 && party < 9 ? g_inputModes[party] : 0;
}

bool runObjectHotkeyAction(_OBJECT*)
{
    return false;
}

}  // namespace zq
