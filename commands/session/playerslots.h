#pragma once
// The state word of a session player slot that command lists wait on. Until session player states
// land it is the slot's ready flag of the session's player table.

#include <cstdint>

namespace zq {

// The state word of the slot; -1 for a slot outside 0..7.
int32_t css_getPlayerSlotState(int32_t slot);

}  // namespace zq
