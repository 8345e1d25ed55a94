#pragma once
// The shade tables of the party colours, derived once during initialisation.

#include <cstdint>

namespace zq {

void updateNeutralColorShades(int32_t party);
void updatePartyColorShades(int32_t party);

}  // namespace zq
