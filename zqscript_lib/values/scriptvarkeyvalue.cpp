// The "keyvalue" class: a map of keys to values, its pairs and its saved form.

#include "zqscript_lib/values/scriptvarkeyvalue.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "zqgen_lib/io/datastream.h"

namespace zq {

namespace {

// Each store hashes with a seed of its own, so that no set of keys a script picks collides in
// every store.
uint32_t nextSeed(const void* where)
{
    static std::atomic<uint32_t> counter{0x9e3779b9u};
    const uint32_t count = counter.fetch_add(0x61c88647u, std::memory_order_relaxed);
    const auto address = reinterpret_cast<uintptr_t>(where);
    return count ^ static_cast<uint32_t>(address) ^ static_cast<uint32_t>(address >> 32);
}

}  // namespace

CScriptKeyValuePairs::CScriptKeyValuePairs() : seed(nextSeed(this)) {}

CScriptKeyValuePairs& CScriptKeyValuePairs::operator=(std::initializer_list<Pair> list)
{
    clear();
    // The first of equal keys stays, as it does in a list that makes an ordered map.
    for (const Pair& pair : list) {
        if (!find(pair.first))
            add(pair.first) = pair.second;
    }
    return *this;
}

void CScriptKeyValuePairs::clear()
{
    entries.clear();
    std::fill(direct.begin(), direct.end(), -1);
    std::fill(slots.begin(), slots.end(), -1);
    hashed = 0;
    order.clear();
    ordered = 0;
}

void CScriptKeyValuePairs::grow(int32_t adding)
{
    // The indexed range: the largest power of two (not below the present one) whose keys from 0 up
    // are more than half present, the key about to be added counted with them.
    size_t below[33] = {};
    const auto count = [&below](int32_t key) {
        if (key >= 0)
            ++below[std::bit_width(static_cast<uint32_t>(key))];
    };
    for (const Pair& pair : entries)
        count(pair.first);
    count(adding);
    size_t range = direct.size();
    size_t present = 0;
    for (size_t bits = 0; bits < 31; ++bits) {
        present += below[bits];
        const size_t powerOfTwo = size_t{1} << bits;
        if (present * 2 > powerOfTwo && powerOfTwo > range)
            range = powerOfTwo;
    }
    if (range > direct.size()) {
        direct.resize(range, -1);
        for (size_t at = 0; at < entries.size(); ++at) {
            const auto key = static_cast<uint32_t>(entries[at].first);
            if (key < range)
                direct[key] = static_cast<int32_t>(at);
        }
    }
    hashed = 0;
    for (const Pair& pair : entries)
        hashed += static_cast<uint32_t>(pair.first) >= direct.size() ? 1 : 0;
    size_t capacity = 64;
    while ((hashed + 1) * 2 > capacity)
        capacity *= 2;
    slots.assign(capacity, -1);
    mask = capacity - 1;
    for (size_t at = 0; at < entries.size(); ++at) {
        if (static_cast<uint32_t>(entries[at].first) < direct.size())
            continue;
        size_t slot = home(entries[at].first);
        while (slots[slot] >= 0)
            slot = (slot + 1) & mask;
        slots[slot] = static_cast<int32_t>(at);
    }
}

int32_t& CScriptKeyValuePairs::add(int32_t key)
{
    if (static_cast<uint32_t>(key) < direct.size())
        return indexed(key);
    if ((hashed + 1) * 2 > slots.size()) {
        grow(key);
        if (static_cast<uint32_t>(key) < direct.size())
            return indexed(key);
    }
    size_t slot = home(key);
    while (slots[slot] >= 0)
        slot = (slot + 1) & mask;
    return addAt(slot, key);
}

const std::vector<int32_t>& CScriptKeyValuePairs::sortedOrder() const
{
    const size_t count = entries.size();
    if (ordered == count)
        return order;
    const auto byKey = [this](int32_t a, int32_t b) {
        return entries[static_cast<size_t>(a)].first < entries[static_cast<size_t>(b)].first;
    };
    const size_t added = count - ordered;
    if (added * 8 <= ordered) {
        // A few keys added since: each put in its place.
        for (size_t at = ordered; at < count; ++at) {
            const auto place = std::lower_bound(order.begin(), order.end(), static_cast<int32_t>(at), byKey);
            order.insert(place, static_cast<int32_t>(at));
        }
    } else {
        for (size_t at = ordered; at < count; ++at)
            order.push_back(static_cast<int32_t>(at));
        std::sort(order.begin(), order.end(), byKey);
    }
    ordered = count;
    return order;
}

bool CScriptKeyValuePairs::operator==(const CScriptKeyValuePairs& other) const
{
    if (size() != other.size())
        return false;
    for (const Pair& pair : entries) {
        const int32_t* value = other.find(pair.first);
        if (!value || *value != pair.second)
            return false;
    }
    return true;
}

bool CScriptVarKeyValue::save(_datastream& stream)
{
    stream << static_cast<int32_t>(pairs.size());
    for (const auto& [key, value] : pairs)
        stream << key << value;
    return !stream.hasFailed();
}

bool CScriptVarKeyValue::load(_datastream& stream)
{
    pairs.clear();
    int32_t count = 0;
    stream >> count;
    for (int32_t i = 0; i < count && !stream.hasFailed(); ++i) {
        int32_t key = 0;
        int32_t value = 0;
        stream >> key >> value;
        if (!stream.hasFailed())
            pairs[key] = value;
    }
    return count >= 0 && !stream.hasFailed();
}

}  // namespace zq
