// The least session player slot state: the slot's ready flag.
#include "commands/session/playerslots.h"

#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"

namespace zq {

int32_t css_getPlayerSlotState(int32_t slot)
{
    if (slot < 0 || slot >= kNetPlayerSlots)
        return -1;
    return netmsgLayer().session().players[size_t(slot)].bReady;
}

}  // namespace zq
