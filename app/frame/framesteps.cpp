// Steps that the menu frame and the in-game frame share.
#include "app/frame/framesteps.h"

#include "app/control/gamecontrol.h"
#include "net/chatclients.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"

namespace zq {

// Prunes queued display switches and steps the chat objects once per frame. The pruning has to
// come before the frame dispatches kGameControlChannelId, or superseded switches would still run.
void CollapseDisplayCommands()
{
    _message& bus = _message::getInstance();
    for (int32_t command : {int32_t(GCC_SWITCHFS), int32_t(GCC_GFXENGINE_INIT)}) {
        // The pattern holds just the command number, so each kind is collapsed separately.
        _datastream pattern(4);
        pattern.writeLong(command);
        bus.unpost(kGameControlChannelId, pattern.getData(), 4);
    }
}

void UpdateChatClients()
{
    for (CUSHChatClient* client : g_chatClients) {
        if (client)
            client->update();
    }
    if (g_chatService)
        g_chatService->update();
}

}  // namespace zq
