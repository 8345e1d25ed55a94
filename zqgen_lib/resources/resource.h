#pragma once
// Base of the resources that the named resource lists own: sprite lists and mesh lists. A
// resource with bit 0 of its flag word set is permanent and survives a purge.

#include <cstdint>

namespace zq {

class CResource {
public:
    static constexpr uint32_t kPermanent = 0x1;

    virtual ~CResource() = default;

    bool isPermanent() const { return (flags & kPermanent) != 0; }

    uint32_t flags = 0;
};

}  // namespace zq
