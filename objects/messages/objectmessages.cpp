// The object messages written through the game-message layer, and the role questions built on them.
#include "objects/messages/objectmessages.h"

#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"

namespace zq {

namespace {

IObjectMessages* g_objectMessages = nullptr;

}  // namespace

bool CNetMsgObjectMessages::isHost() const
{
    return m_layer.session().host;
}

bool CNetMsgObjectMessages::isClient() const
{
    return m_layer.session().client;
}

void CNetMsgObjectMessages::announceObject(const _OBJECT& object, int16_t type, int16_t party, int16_t x, int16_t y,
                                           int16_t initialState)
{
    NetMsg<NETMSG_ADDOBJECT> msg;
    msg.hostObjNr = object.sHostObjNr;
    msg.uniqueId = object.lUniqueId;
    msg.type = uint16_t(type);
    msg.party = party;
    msg.x = x;
    msg.y = y;
    msg.state = initialState;
    netmsgWrite(m_layer, NetStream::Scheduled, msg);
    // The receiver's current object is the new one from here on: so is the writer's.
    m_layer.selectObject(NetStream::Scheduled, object.sHostObjNr);
}

void CNetMsgObjectMessages::deleteObjectMessage(const _OBJECT& object)
{
    m_layer.selectObject(NetStream::Scheduled, object.sHostObjNr);
    netmsgWrite(m_layer, NetStream::Scheduled, NetMsg<NETMSG_DELETEOBJECT>{});
    // The receiver has no current object after a deletion: the next message names its object.
    m_layer.forgetObjects();
}

void CNetMsgObjectMessages::forgetHostObject(int16_t hostObjNr)
{
    m_layer.dispatcher().mapObject(hostObjNr, -1);
}

IObjectMessages* objectMessages()
{
    if (g_objectMessages)
        return g_objectMessages;
    static CNetMsgObjectMessages program(netmsgLayer());
    return &program;
}

void setObjectMessages(IObjectMessages* messages)
{
    g_objectMessages = messages;
}

bool objectsOnHostPath()
{
    const IObjectMessages* messages = objectMessages();
    return messages->isHost() || !messages->isClient();
}

bool objectsOnClient()
{
    const IObjectMessages* messages = objectMessages();
    return messages->isClient() && !messages->isHost();
}

}  // namespace zq
