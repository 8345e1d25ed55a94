// Centring a party's view.
#include "objects/viewcentre.h"

#include "commands/gameshell.h"
#include "commands/localparty.h"
#include "commands/netmsgcodec.h"
#include "commands/netmsglayer.h"
#include "commands/netmsgrecords.h"
#include "objects/objectmessages.h"

namespace zq {

// Centres the view of one party on a map point. A host with a message layer schedules the message
// whatever the party; the local view moves only when the party is the local one.
void setScrollCenterPos(int32_t x, int32_t y, int16_t party)
{
    IObjectMessages* messages = objectMessages();
    if (CNetMsgLayer* layer = messages->isHost() ? messages->messageLayer() : nullptr)
        netmsgWrite(*layer, NetStream::Scheduled, NetMsg<NETMSG_SETSCROLLCENTERPOS>{party, x, y});
    if (party == getLocalParty())
        gameShell().centreViewOn(x, y);
}

}  // namespace zq
