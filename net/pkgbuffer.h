#pragma once
// _pkgBuffer: a store of numbered packages. The sender keeps a copy of every numbered datagram it
// sent until it is old enough to forget; the receiver keeps the datagrams that arrived ahead of the
// number it expects next and hands them on strictly in number order. No package is acknowledged:
// a receiver asks for the numbers it misses, a sender forgets by age.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace zq {

class _pkgBuffer {
public:
    static constexpr size_t kKeepAlways = 16;  // expiry leaves a store of this many packages alone

    struct Entry {
        int32_t time = 0;  // when stored, program milliseconds
        std::vector<uint8_t> bytes;
    };

    _pkgBuffer() = default;
    virtual ~_pkgBuffer();
    virtual void clear();

    // A store owns its copies alone: moving hands them over and leaves the source empty.
    _pkgBuffer(_pkgBuffer&&) noexcept = default;
    _pkgBuffer& operator=(_pkgBuffer&&) noexcept = default;
    _pkgBuffer(const _pkgBuffer&) = delete;
    _pkgBuffer& operator=(const _pkgBuffer&) = delete;

    // Stores a copy under the number; raises the library exception and gives false when the
    // number is already held.
    bool package_add(uint32_t number, const uint8_t* data, size_t length, int32_t now);
    // The same, taking over the bytes.
    bool package_add(uint32_t number, std::vector<uint8_t>&& bytes, int32_t now);
    // When the counter's number is held: moves it into `out`, advances the counter, true.
    bool takeNext(std::vector<uint8_t>& out);
    // The stored copy, or null.
    const std::vector<uint8_t>* get(uint32_t number) const;
    bool holds(uint32_t number) const { return m_packages.count(number) != 0; }
    // Drops the oldest packages stored at or before now - retention, unless the store holds
    // kKeepAlways packages or fewer, or the clock has not reached the retention yet.
    void expire(int32_t retention, int32_t now);

    uint32_t counter() const { return m_counter; }
    void setCounter(uint32_t counter) { m_counter = counter; }
    size_t count() const { return m_numbers.size(); }
    // The held numbers, ascending.
    const std::deque<uint32_t>& numbers() const { return m_numbers; }

protected:
    // Called for every number that leaves the store.
    virtual void forget(uint32_t number);

private:
    void remove(uint32_t number);

    std::unordered_map<uint32_t, Entry> m_packages;
    std::deque<uint32_t> m_numbers;
    uint32_t m_counter = 0;
};

}  // namespace zq
