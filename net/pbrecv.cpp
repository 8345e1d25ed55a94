/*
 * Decides which arriving numbers are worth storing and works out which are still missing. A number
 * below the counter is already dealt with and a held one is a duplicate; the rest go to
 * package_add. The missing list is derived anew from the counter, the sorted held numbers and the
 * announced highest, so no list of gaps has to be kept in step.
 */
#include "net/pbrecv.h"

#include <algorithm>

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
    // Comes after clear(), which sets the counter to 0.
    setCounter(number);
}

bool _pbRecv::collectMissing(std::vector<uint32_t>& out, size_t limit) const
{
    return collectMissingFrom(counter(), out, limit);
}

bool _pbRecv::collectMissingFrom(uint32_t from, std::vector<uint32_t>& out, size_t limit) const
{
    out.clear();
    // 64 bits wide, so that stepping past 0xFFFFFFFF does not wrap to 0.
    uint64_t k = std::max(from, counter());
    auto appendUpTo = [&](uint64_t end) {
        for (; k < end; ++k) {
            if (out.size() >= limit)
                return false;
            out.push_back(uint32_t(k));
        }
        return true;
    };
    const auto& held = numbers();
    // With counter 5, held 7 and 9 and highest 11, the walk gives 5, 6, 8, 10, 11.
    for (auto it = std::lower_bound(held.begin(), held.end(), uint32_t(k)); it != held.end(); ++it) {
        if (!appendUpTo(*it))
            return true;
        k = uint64_t(*it) + 1;
    }
    if (m_highest != kUnknown)
        appendUpTo(uint64_t(m_highest) + 1);
    return !out.empty();
}

}  // namespace zq
