#pragma once
// The local player's party, as the session's player table gives it. Until the session code fills
// the table at level start, the local party is party 1.

#include <cstdint>

namespace zq {

int16_t getLocalParty();

}  // namespace zq
