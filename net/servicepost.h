#pragma once
// Where the UDP layer hands its ServicePackets to the services: message type 100 of the program's
// message bus, keyed by the byte at offset 10.

#include <cstddef>
#include <cstdint>

namespace zq {

// Sets the key offset of message type 100 to the service id of a ServicePacket.
void prepareServicePosts();
// Queues a copy of the packet on message type 100.
void postServicePacket(const uint8_t* bytes, size_t length);

}  // namespace zq
