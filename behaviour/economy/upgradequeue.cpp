// The parties' research queues and their messages.
#include "behaviour/economy/upgradequeue.h"

#include "objects/messages/groupmessages.h"

#include <algorithm>

namespace zq {

namespace {

// The index comes from pointer subtraction, so the reference must be to an element of g_parties
// itself, not to a copy.
int16_t partyNumber(const _PARTY& party)
{
    return int16_t(&party - g_parties);
}

}  // namespace

int32_t upgradeQueuePosition(const _PARTY& party, int16_t item)
{
    // 0 marks an empty slot; searching for it would report the first free slot as a queued item.
    if (item == 0)
        return -1;
    const auto it = std::find(party.upgradeQueue.begin(), party.upgradeQueue.end(), item);
    return it == party.upgradeQueue.end() ? -1 : int32_t(it - party.upgradeQueue.begin());
}

int32_t upgradeQueueCount(const _PARTY& party)
{
    // Relies on the slots having no gaps; with no 0 left, the result is the full array length.
    const auto it = std::find(party.upgradeQueue.begin(), party.upgradeQueue.end(), int16_t(0));
    return int32_t(it - party.upgradeQueue.begin());
}

int32_t AddUpgradeToQueue(_PARTY& party, int16_t item)
{
    const int32_t queued = upgradeQueuePosition(party, item);
    if (queued >= 0)
        return queued;
    const int32_t slot = upgradeQueueCount(party);
    if (slot >= kUpgradeQueueSize || item == 0)
        return kUpgradeQueueSize;
    party.upgradeQueue[size_t(slot)] = item;
    writeHostMessage(NetMsg<NETMSG_ADDUPGRADETOQUEUE>{partyNumber(party), item});
    return slot;
}

int32_t RemoveUpgradeFromQueue(_PARTY& party, int16_t item)
{
    const int32_t slot = upgradeQueuePosition(party, item);
    if (slot < 0)
        return kUpgradeQueueSize;
    // Removing 7 from {5, 7, 9, 0, ...} copies 9 and the zeros one slot forward, giving {5, 9, 0,
    // ...}.
    std::copy(party.upgradeQueue.begin() + slot + 1, party.upgradeQueue.end(), party.upgradeQueue.begin() + slot);
    // In a full queue the copy leaves the last item in two slots, so the final one is emptied.
    party.upgradeQueue.back() = 0;
    writeHostMessage(NetMsg<NETMSG_REMOVEUPGRADEFROMQUEUE>{partyNumber(party), item});
    return 0;
}

}  // namespace zq
