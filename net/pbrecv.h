#pragma once
// _pbRecv: the store of a receiver. It keeps what arrived ahead of the next expected number, and
// the highest number the peer has announced, so that it can ask for every number it misses.

#include "net/pkgbuffer.h"

#include <vector>

namespace zq {

class _pbRecv : public _pkgBuffer {
public:
    static constexpr uint32_t kUnknown = 0xFFFFFFFF;

    _pbRecv() = default;
    ~_pbRecv() override;
    _pbRecv(_pbRecv&&) noexcept = default;
    _pbRecv& operator=(_pbRecv&&) noexcept = default;

    // Nothing when the number is below the counter or held; else adds. True when added.
    bool addIfNew(uint32_t number, const uint8_t* data, size_t length, int32_t now);
    bool addIfNew(uint32_t number, std::vector<uint8_t>&& bytes, int32_t now);
    // Raises the announced highest number (0xFFFFFFFF is ignored).
    void noteHighest(uint32_t number);
    // Clears the store and expects `number` next.
    void restart(uint32_t number);
    // The first `limit` missing numbers, ascending: the gaps below the held numbers, then the
    // tail up to the announced highest. True when there are any.
    bool collectMissing(std::vector<uint32_t>& out, size_t limit) const;
    // The same, leaving out the numbers below `from`.
    bool collectMissingFrom(uint32_t from, std::vector<uint32_t>& out, size_t limit) const;

    uint32_t highest() const { return m_highest; }

private:
    uint32_t m_highest = kUnknown;
};

}  // namespace zq
