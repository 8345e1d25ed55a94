// A factory's delivery point: where the objects it produces go, with the host's mirror.
#include "commands/orders/groupcmdutils.h"

#include "behaviour/state/mirroredsetters.h"
#include "map/search/bgridfreepos.h"
#include "objects/messages/groupmessages.h"
#include "objects/world/objectworld.h"

namespace zq {

// Stores where a factory's products go and writes the point as a host message. On the host path an
// order without a target is first moved to a free position if the search finds one; y comes before
// x in the parameter list.
void CGroupCmdUtils::setObjectLong(int32_t y, int32_t x, _OBJECT* factory, const _OBJECT* target)
{
    if (!factory)
        return;
    if (objectsOnHostPath() && !target) {
        int32_t freeX = 0, freeY = 0;
        do_bgrid_findFreePos(x, y, freeX, freeY);
        if (freeX != kNoFreePos || freeY != kNoFreePos) {
            x = freeX;
            y = freeY;
        }
    }
    factory->sDestMode = kDestModeDelivery;
    factory->sRallyX = int16_t(x);
    factory->sRallyY = int16_t(y);
    setRefFromObject(factory->rallyTarget, target);
    // x = 100 and y = 50 pack to 3276900; the uint16_t cast keeps a negative x out of y's half.
    const uint32_t packed = (uint32_t(y) << 16) | uint32_t(uint16_t(x));
    writeHostObjectMessage(*factory, NetMsg<NETMSG_SETOBJECTLONG>{kLongRallyPoint, int32_t(packed)});
}

}  // namespace zq
