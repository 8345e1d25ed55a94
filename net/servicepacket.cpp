/*
 * Lays out packets for services as ten bytes of layer reference and sender, followed by a
 * datagram: the received one as a whole, or a connection-lost notice written here. Both forms have
 * the service id at offset 10, where the post's key is read.
 */
#include "net/servicepacket.h"

#include "net/datagram.h"
#include "net/udpprotocol.h"

namespace zq {

std::vector<uint8_t> ServicePacket::build(int32_t layerReference, const PeerAddress& sender,
                                          const uint8_t* datagram, size_t length)
{
    DatagramWriter w;
    w.bytes().reserve(kHeader + length);
    w.u32(uint32_t(layerReference)).u32(sender.address).u16(sender.port).block(datagram, length);
    return std::move(w.bytes());
}

std::vector<uint8_t> ServicePacket::connectionLost(int32_t layerReference, uint8_t serviceId,
                                                   const PeerAddress& lost)
{
    DatagramWriter w;
    w.u32(uint32_t(layerReference)).u32(0).u16(0);
    w.u8(serviceId).u16(ZQP_CONNECTIONLOST).u32(lost.address).u16(lost.port);
    return std::move(w.bytes());
}

}  // namespace zq
