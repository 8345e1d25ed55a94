#include "commands/sessions.h"

#include "commands/netmsg.h"
#include "zqgen_lib/dbglog.h"

namespace zq {

// The role lives with the game-message layer's session; until sessions are created the machine
// plays alone.
bool css_isNetGame()
{
    return css_isHost() || css_isClient();
}

bool css_isHost()
{
    return netmsgLayer().session().host;
}

bool css_isClient()
{
    return netmsgLayer().session().client;
}

bool css_createSession(const char* name, int32_t)
{
    dbgLog("[session] cannot create the session '%s': sessions are not part of this build yet\n", name ? name : "");
    return false;
}

void css_quit()
{
    CNetMsgLayer& layer = netmsgLayer();
    layer.reset(NetStream::Scheduled);
    layer.reset(NetStream::Immediate);
    layer.forgetObjects();
    layer.clearQueue();
    layer.resetForLevel();
    layer.session().host = false;
    layer.session().client = false;
    layer.session().quitOnEmpty = false;
}

}  // namespace zq
