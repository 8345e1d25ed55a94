// The parties' item enable states, kept in the party records.
#include "behaviour/economy/itemenablestates.h"

#include "behaviour/party/party.h"
#include "objects/messages/groupmessages.h"

#include <algorithm>

namespace zq {

namespace {

// Keeps one small state number per item in each party's record. Reads, whether from a bare list or
// by party number, go through one bounds-checked lookup, so the tests agree that an item the list
// lacks is off. Writes check party, item and state first, then store the value and pass it on as a
// message.
int16_t stateOf(int32_t item, const std::vector<int16_t>& states)
{
    return item >= 0 && size_t(item) < states.size() ? states[size_t(item)] : int16_t(0);
}

}  // namespace

bool isItemStateOff(int32_t item, const std::vector<int16_t>& states)
{
    return stateOf(item, states) == kItemStateOff;
}

bool isItemStateAvailable(int32_t item, const std::vector<int16_t>& states)
{
    return stateOf(item, states) == kItemStateAvailable;
}

bool isItemStateEnabled(int32_t item, const std::vector<int16_t>& states)
{
    return stateOf(item, states) == kItemStateEnabled;
}

void setItemEnableState(int32_t item, int16_t party, int16_t state)
{
    _PARTY* record = partyRecord(party);
    if (!record || item < 0 || size_t(item) >= record->itemStates.size() || state < 0 || state >= kItemEnableStates)
        return;
    record->itemStates[size_t(item)] = state;
    writeHostMessage(NetMsg<NETMSG_SETUPGRADESTATE>{party, int16_t(item), state});
}

int16_t getItemEnableState(int32_t item, int16_t party)
{
    const _PARTY* record = partyRecord(party);
    return record ? stateOf(item, record->itemStates) : int16_t(0);
}

void resetItemEnableStates()
{
    // Overwrites the values in place, so each list keeps its length and later writes still find
    // their slots; no message is written here.
    for (_PARTY& party : g_parties)
        std::fill(party.itemStates.begin(), party.itemStates.end(), int16_t(0));
}

}  // namespace zq
