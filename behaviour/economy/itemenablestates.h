#pragma once
// The parties' enable states of items (units and upgrades): 0 not researched, 1 in research,
// 2 researched. This is the least form the research and the clients' replay need until the
// economy's item tables land: the states are kept per party and item.

#include <cstdint>

namespace zq {

inline constexpr int16_t kItemEnableStates = 3;

// Sets the item's state for the party (parties 0..8, states 0..2; others change nothing).
void setItemEnableState(int32_t item, int16_t party, int16_t state);
// The item's state for the party; 0 when never set.
int16_t getItemEnableState(int32_t item, int16_t party);
// Forgets every state (level start).
void resetItemEnableStates();

}  // namespace zq
