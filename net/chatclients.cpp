// The chat clients and the chat service: none exists until online chat is part of the build.
#include "net/chatclients.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

CUSHChatClient* g_chatClients[2] = {nullptr, nullptr};
CUSHChatService* g_chatService = nullptr;

void CUSHChatClient::sendName()
{
    dbgLog("(call) CUSHChatClient::sendName\n");
}

void CUSHChatClient::update()
{
}

void CUSHChatService::update()
{
}

}  // namespace zq
