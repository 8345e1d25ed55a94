#include "map/levelstate.h"

namespace zq {

// The tile sets and the party records are not part of this build yet: nothing to clear.
void resetTileSetSlots()
{
}

void resetAllParties()
{
}

}  // namespace zq
