/*
 * Numbers outgoing packages by storing each under the counter and then advancing it. A package for
 * one peer also gets an entry in a side map under the same number; the base store calls forget for
 * a number that leaves, which keeps that map in step.
 */
#include "net/pbsent.h"

namespace zq {

_pbSent::~_pbSent() = default;

void _pbSent::clear()
{
    _pkgBuffer::clear();
    m_destinations.clear();
}

uint32_t _pbSent::addNext(const uint8_t* data, size_t length, int32_t now)
{
    // Null data gives an empty package, whatever the length.
    return addNext(std::vector<uint8_t>(data, data + (data ? length : 0)), now);
}

uint32_t _pbSent::addNext(std::vector<uint8_t>&& bytes, int32_t now)
{
    const uint32_t number = counter();
    package_add(number, std::move(bytes), now);
    setCounter(number + 1);
    return number;
}

uint32_t _pbSent::addTo(const PeerAddress& address, const uint8_t* data, size_t length, int32_t now)
{
    return addTo(address, std::vector<uint8_t>(data, data + (data ? length : 0)), now);
}

uint32_t _pbSent::addTo(const PeerAddress& address, std::vector<uint8_t>&& bytes, int32_t now)
{
    // Must come before addNext, which advances the counter.
    m_destinations[counter()] = address;
    return addNext(std::move(bytes), now);
}

const PeerAddress* _pbSent::getDestination(uint32_t number) const
{
    auto it = m_destinations.find(number);
    return it == m_destinations.end() ? nullptr : &it->second;
}

void _pbSent::forget(uint32_t number)
{
    m_destinations.erase(number);
}

}  // namespace zq
