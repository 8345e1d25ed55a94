#pragma once
// The parties' enable states of items (units, buildings and upgrades): 0 not acquired, 1 being
// acquired, 2 acquired and enabled. Each party record holds one state per item-database row; the
// host mirrors every change.

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int16_t kItemEnableStates = 3;
inline constexpr int16_t kItemStateOff = 0;
inline constexpr int16_t kItemStateAvailable = 1;
inline constexpr int16_t kItemStateEnabled = 2;
// Item-database columns of a type row: the flag word (bit 9: enabled for every party) and the
// item whose state enables the type.
inline constexpr int16_t kColItemFlags = 154;
inline constexpr uint32_t kItemFlagAlwaysEnabled = 1u << 9;
inline constexpr int16_t kColEnablingItem = 94;

// The state tests of one item in a party's list; an item outside the list counts as 0.
bool isItemStateOff(int32_t item, const std::vector<int16_t>& states);
bool isItemStateAvailable(int32_t item, const std::vector<int16_t>& states);
bool isItemStateEnabled(int32_t item, const std::vector<int16_t>& states);

// Stores the state (parties 0..8, items inside the party's list, states 0..2; others change
// nothing); a host records NETMSG_SETUPGRADESTATE.
void setItemEnableState(int32_t item, int16_t party, int16_t state);
// The item's state for the party; 0 outside the list or the parties.
int16_t getItemEnableState(int32_t item, int16_t party);
// Every state of every party 0 (level start).
void resetItemEnableStates();

}  // namespace zq
