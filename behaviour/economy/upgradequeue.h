#pragma once
// A party's research queue: up to 16 items in order, filled slots first; the authority tells the
// clients of every change.

#include "behaviour/party/party.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kUpgradeQueueSize = 16;

// The item's slot when it is queued already; otherwise the first empty slot, which takes it.
// A full queue takes nothing and answers 16.
int32_t AddUpgradeToQueue(_PARTY& party, int16_t item);
// Removes the item and moves the later slots forward: 0, or 16 when it was not queued.
int32_t RemoveUpgradeFromQueue(_PARTY& party, int16_t item);
// The slot of the item, -1 when not queued.
int32_t upgradeQueuePosition(const _PARTY& party, int16_t item);
// The number of queued items (the first empty slot).
int32_t upgradeQueueCount(const _PARTY& party);

}  // namespace zq
