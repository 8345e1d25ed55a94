/*
 * Passes service packets to the message bus, with the key offset set separately so that posts go
 * by service id.
 */
#include "net/servicepost.h"

#include "net/servicepacket.h"
#include "zqgen_lib/messaging/messagebus.h"

namespace zq {

void prepareServicePosts()
{
    _message::getInstance().setKeyOffset(ServicePacket::kMessageType, ServicePacket::kKeyOffset);
}

void postServicePacket(const uint8_t* bytes, size_t length)
{
    _message::getInstance().postKeyed(bytes, int32_t(length));
}

}  // namespace zq
