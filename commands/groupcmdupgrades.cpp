// Buying upgrades and the objects of the last complex build, in their least forms until party
// research queues and building complexes are built.
#include "commands/groupcmdutils.h"

#include "objects/groupmessages.h"

namespace zq {

bool CGroupCmdUtils::buyUpgrade(int32_t upgrade, _OBJECT* building, bool)
{
    if (!building || !objectsOnClient())
        return false;
    writeClientRequest(NetMsg<NETMSG_BUYUPGRADE>{building->sHostObjNr, building->lUniqueId, int16_t(upgrade)});
    return true;
}

const std::vector<_REFOBJ>& CGroupCmdUtils::lastComplexObjects()
{
    static const std::vector<_REFOBJ> none;
    return none;
}

}  // namespace zq
