// The parties' item enable states, kept per party and item.
#include "behaviour/economy/itemenablestates.h"

#include "behaviour/party/party.h"

#include <array>
#include <unordered_map>

namespace zq {

namespace {

std::array<std::unordered_map<int32_t, int16_t>, kPartyRecordCount> g_states;

bool validParty(int16_t party)
{
    return party >= 0 && party < kPartyRecordCount;
}

}  // namespace

void setItemEnableState(int32_t item, int16_t party, int16_t state)
{
    if (validParty(party) && state >= 0 && state < kItemEnableStates)
        g_states[size_t(party)][item] = state;
}

int16_t getItemEnableState(int32_t item, int16_t party)
{
    if (!validParty(party))
        return 0;
    const auto it = g_states[size_t(party)].find(item);
    return it == g_states[size_t(party)].end() ? 0 : it->second;
}

void resetItemEnableStates()
{
    for (auto& states : g_states)
        states.clear();
}

}  // namespace zq
