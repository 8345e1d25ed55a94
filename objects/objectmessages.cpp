// The installed object-message interface and the role questions built on it.
#include "objects/objectmessages.h"

namespace zq {

namespace {

IObjectMessages* g_objectMessages = nullptr;

}  // namespace

IObjectMessages* objectMessages()
{
    return g_objectMessages;
}

void setObjectMessages(IObjectMessages* messages)
{
    g_objectMessages = messages;
}

bool objectsOnHostPath()
{
    return !g_objectMessages || g_objectMessages->isHost() || !g_objectMessages->isClient();
}

bool objectsOnClient()
{
    return g_objectMessages && g_objectMessages->isClient() && !g_objectMessages->isHost();
}

}  // namespace zq
