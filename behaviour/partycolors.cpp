#include "behaviour/partycolors.h"

namespace zq {

// The party colours and their shade tables are not part of this build yet.
void updateNeutralColorShades(int32_t)
{
}

void updatePartyColorShades(int32_t)
{
}

}  // namespace zq
