#include "net/pbrecv.h"

namespace zq {

_pbRecv::~_pbRecv() = default;

bool _pbRecv::addIfNew(uint32_t number, const uint8_t* data, size_t length, int32_t now)
{
    if (number < counter() || holds(number))
        return false;
    return package_add(number, data, length, now);
}

bool _pbRecv::addIfNew(uint32_t number, std::vector<uint8_t>&& bytes, int32_t now)
{
    if (number < counter() || holds(number))
        return false;
    return package_add(number, std::move(bytes), now);
}

void _pbRecv::noteHighest(uint32_t number)
{
    if (number == kUnknown)
        return;
    if (m_highest == kUnknown || m_highest < number)
        m_highest = number;
}

void _pbRecv::restart(uint32_t number)
{
    _pkgBuffer::clear();
    setCounter(number);
}

bool _pbRecv::collectMissing(std::vector<uint32_t>& out, size_t limit) const
{
    out.clear();
    uint64_t k = counter();
    for (uint32_t n : numbers()) {
        for (; k < n; ++k) {
            if (out.size() >= limit)
                return true;
            out.push_back(uint32_t(k));
        }
        k = uint64_t(n) + 1;
    }
    if (m_highest != kUnknown) {
        for (; k <= m_highest; ++k) {
            if (out.size() >= limit)
                return true;
            out.push_back(uint32_t(k));
        }
    }
    return !out.empty();
}

}  // namespace zq
