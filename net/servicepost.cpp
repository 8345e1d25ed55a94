#include "net/servicepost.h"

namespace zq {

// The message bus is not part of the library yet; until it is, packets without a listener are
// dropped here.
void prepareServicePosts()
{
}

void postServicePacket(const uint8_t*, size_t)
{
}

}  // namespace zq
