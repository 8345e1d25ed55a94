#pragma once
// How the group, command-list and build-list operations tell peers: the host writes into its
// scheduled stream (behind the object prefix where a message addresses an object), a client
// writes requests into its immediate stream. Nothing is written where no layer is installed.

#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "objects/messages/objectmessages.h"

namespace zq {

// The host's message for the object (prefix, then the message).
template <uint16_t Op>
void writeHostObjectMessage(const _OBJECT& object, const NetMsg<Op>& msg)
{
    IObjectMessages* messages = objectMessages();
    CNetMsgLayer* layer = messages->isHost() ? messages->messageLayer() : nullptr;
    if (!layer)
        return;
    layer->selectObject(NetStream::Scheduled, object.sHostObjNr);
    netmsgWrite(*layer, NetStream::Scheduled, msg);
}

// The host's message without an object prefix.
template <uint16_t Op>
void writeHostMessage(const NetMsg<Op>& msg)
{
    IObjectMessages* messages = objectMessages();
    if (CNetMsgLayer* layer = messages->isHost() ? messages->messageLayer() : nullptr)
        netmsgWrite(*layer, NetStream::Scheduled, msg);
}

// A client's request to the host.
template <uint16_t Op>
void writeClientRequest(const NetMsg<Op>& msg)
{
    if (CNetMsgLayer* layer = objectMessages()->messageLayer())
        netmsgWrite(*layer, NetStream::Immediate, msg);
}

}  // namespace zq
