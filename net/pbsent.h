#pragma once
// _pbSent: the store of a sender's numbered datagrams, each exactly as sent, with the one client
// a package was meant for when it was not sent to all.

#include "net/peeraddress.h"
#include "net/pkgbuffer.h"

#include <unordered_map>

namespace zq {

class _pbSent : public _pkgBuffer {
public:
    _pbSent() = default;
    ~_pbSent() override;
    _pbSent(_pbSent&&) noexcept = default;
    _pbSent& operator=(_pbSent&&) noexcept = default;
    void clear() override;

    // Adds under the counter and advances it; gives the number taken.
    uint32_t addNext(const uint8_t* data, size_t length, int32_t now);
    uint32_t addNext(std::vector<uint8_t>&& bytes, int32_t now);
    // The same, with the address as the package's only destination.
    uint32_t addTo(const PeerAddress& address, const uint8_t* data, size_t length, int32_t now);
    uint32_t addTo(const PeerAddress& address, std::vector<uint8_t>&& bytes, int32_t now);
    // The recorded destination of a package, or null when it went to all.
    const PeerAddress* getDestination(uint32_t number) const;

protected:
    void forget(uint32_t number) override;

private:
    std::unordered_map<uint32_t, PeerAddress> m_destinations;
};

}  // namespace zq
