#pragma once
// The client's selection sets by the number of the action that made them; the host's answer to a
// selection request drops them.

#include <cstdint>

namespace zq {

// Drops the selection sets of that number (nothing held yet: the selection code comes later).
void cui_dropSelectionSet(int32_t number);

}  // namespace zq
