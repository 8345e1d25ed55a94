// Centring a party's view.
#include "objects/interface/viewcentre.h"

#include "commands/gameshell.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/localparty.h"
#include "objects/messages/objectmessages.h"

namespace zq {

// Sends the centring message to the clients when this machine is the host and has a message layer,
// then moves the view here if the party is local; the two steps are independent of each other.
void setScrollCenterPos(int32_t x, int32_t y, int16_t party)
{
    IObjectMessages* messages = objectMessages();
    if (CNetMsgLayer* layer = messages->isHost() ? messages->messageLayer() : nullptr)
        netmsgWrite(*layer, NetStream::Scheduled, NetMsg<NETMSG_SETSCROLLCENTERPOS>{party, x, y});
    if (isLocalParty(party))
        gameShell().centreViewOn(x, y);
}

}  // namespace zq
