/*
 * Keeps packages in a hash map by number, beside an ascending deque of the same numbers whose
 * front is the smallest. Adding, taking and removing change both together, and forget tells a
 * derived class which number left. The counter is the number takeNext waits for.
 */
#include "net/pkgbuffer.h"

#include "zqgen_lib/diagnostics/exception.h"

#include <cstdio>

#include <algorithm>

namespace zq {

_pkgBuffer::~_pkgBuffer() = default;

void _pkgBuffer::clear()
{
    for (uint32_t n : m_numbers)
        forget(n);
    m_packages.clear();
    m_numbers.clear();
    m_counter = 0;
}

bool _pkgBuffer::package_add(uint32_t number, const uint8_t* data, size_t length, int32_t now)
{
    std::vector<uint8_t> bytes;
    if (data && length)
        bytes.assign(data, data + length);
    return package_add(number, std::move(bytes), now);
}

bool _pkgBuffer::package_add(uint32_t number, std::vector<uint8_t>&& bytes, int32_t now)
{
    if (holds(number)) {
        char text[96];
        std::snprintf(text, sizeof text, "_pkgBuffer::package_add - packageno. already exists: %d", int(number));
        _exception::raise(text);
        return false;
    }
    Entry& e = m_packages[number];
    e.time = now;
    e.bytes = std::move(bytes);
    // Numbers arriving in order are appended without a search; a late 6 is inserted between a held
    // 5 and 7.
    if (m_numbers.empty() || m_numbers.back() < number)
        m_numbers.push_back(number);
    else
        m_numbers.insert(std::lower_bound(m_numbers.begin(), m_numbers.end(), number), number);
    return true;
}

bool _pkgBuffer::takeNext(std::vector<uint8_t>& out)
{
    // With counter 5 and only 6 held, nothing is handed out until 5 arrives.
    if (m_numbers.empty() || m_numbers.front() != m_counter)
        return false;
    auto it = m_packages.find(m_counter);
    out = std::move(it->second.bytes);
    m_packages.erase(it);
    m_numbers.pop_front();
    forget(m_counter);
    ++m_counter;
    return true;
}

const std::vector<uint8_t>* _pkgBuffer::get(uint32_t number) const
{
    auto it = m_packages.find(number);
    return it == m_packages.end() ? nullptr : &it->second.bytes;
}

void _pkgBuffer::expire(int32_t retention, int32_t now)
{
    // Checked on entry only: from 17 packages on, the loop may drop all that are old enough.
    if (m_numbers.size() <= kKeepAlways || now < retention)
        return;
    const int32_t cutoff = now - retention;
    while (!m_numbers.empty()) {
        const uint32_t n = m_numbers.front();
        // With now 10000 and retention 3000, packages stored at 7000 or earlier go. The first
        // younger one ends the loop, whatever lies behind it.
        if (m_packages[n].time > cutoff)
            break;
        remove(n);
    }
}

void _pkgBuffer::remove(uint32_t number)
{
    m_packages.erase(number);
    auto it = std::lower_bound(m_numbers.begin(), m_numbers.end(), number);
    if (it != m_numbers.end() && *it == number)
        m_numbers.erase(it);
    forget(number);
}

void _pkgBuffer::forget(uint32_t)
{
}

}  // namespace zq
