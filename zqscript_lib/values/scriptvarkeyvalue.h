#pragma once
// CScriptVarKeyValue: the "keyvalue" class. A map of 32-bit keys to 32-bit values, read in
// ascending key order (its index, its saved form); CScriptKeyValuePairs: its pairs.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "zqscript_lib/values/scriptvarint.h"

namespace zq {

class CScriptCommandSet;

// The pairs of a store: kept in the order they were added and found by their key. Keys from 0 up
// to a power of two that more than half of them fill are found by a table indexed by the key;
// every other key by a hash (an open-addressed table of their positions, its hash seeded per
// store). Their ascending key order is made when it is read and kept until a key is added.
// Nothing but clear() removes a pair.
class CScriptKeyValuePairs {
public:
    using Pair = std::pair<int32_t, int32_t>;

    CScriptKeyValuePairs();
    CScriptKeyValuePairs& operator=(std::initializer_list<Pair> list);

    // The value of key, or null.
    int32_t* find(int32_t key)
    {
        if (static_cast<uint32_t>(key) < direct.size()) {
            const int32_t at = direct[static_cast<uint32_t>(key)];
            return at < 0 ? nullptr : &entries[static_cast<size_t>(at)].second;
        }
        if (hashed == 0)
            return nullptr;
        for (size_t slot = home(key);; slot = (slot + 1) & mask) {
            const int32_t at = slots[slot];
            if (at < 0)
                return nullptr;
            if (entries[static_cast<size_t>(at)].first == key)
                return &entries[static_cast<size_t>(at)].second;
        }
    }
    const int32_t* find(int32_t key) const { return const_cast<CScriptKeyValuePairs*>(this)->find(key); }
    bool contains(int32_t key) const { return find(key) != nullptr; }
    // The value of key, added as 0 when there is none. Valid until the next pair is added.
    int32_t& operator[](int32_t key)
    {
        if (static_cast<uint32_t>(key) < direct.size())
            return indexed(key);
        if (hashed != 0) {
            size_t slot = home(key);
            for (;; slot = (slot + 1) & mask) {
                const int32_t at = slots[slot];
                if (at < 0)
                    break;
                if (entries[static_cast<size_t>(at)].first == key)
                    return entries[static_cast<size_t>(at)].second;
            }
            // The free slot the key's probe ended at takes it while the table stays at most half full.
            if ((hashed + 1) * 2 <= slots.size())
                return addAt(slot, key);
        }
        return add(key);
    }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    void clear();
    // The key at index in ascending key order (index < size()).
    int32_t keyAt(size_t index) const { return entries[static_cast<size_t>(sortedOrder()[index])].first; }

    // The pairs in ascending key order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Pair;
        using difference_type = std::ptrdiff_t;
        using pointer = const Pair*;
        using reference = const Pair&;
        const_iterator(const CScriptKeyValuePairs* pairs, size_t at) : pairs(pairs), at(at) {}
        const Pair& operator*() const { return pairs->entries[static_cast<size_t>(pairs->order[at])]; }
        const Pair* operator->() const { return &**this; }
        const_iterator& operator++()
        {
            ++at;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at == other.at; }
        bool operator!=(const const_iterator& other) const { return at != other.at; }

    private:
        const CScriptKeyValuePairs* pairs;
        size_t at;
    };
    using iterator = const_iterator;
    using value_type = Pair;
    const_iterator begin() const
    {
        sortedOrder();
        return {this, 0};
    }
    const_iterator end() const { return {this, entries.size()}; }

    // The same keys with the same values.
    bool operator==(const CScriptKeyValuePairs& other) const;

private:
    size_t home(int32_t key) const
    {
        // A 32-bit finaliser of the key mixed with the store's seed.
        uint32_t h = static_cast<uint32_t>(key) ^ seed;
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
        return h & mask;
    }
    // A key not there yet.
    int32_t& add(int32_t key);
    // The value of a key in the indexed range, added as 0 when there is none.
    int32_t& indexed(int32_t key)
    {
        int32_t& at = direct[static_cast<uint32_t>(key)];
        if (at < 0) {
            at = static_cast<int32_t>(entries.size());
            entries.emplace_back(key, 0);
        }
        return entries[static_cast<size_t>(at)].second;
    }
    int32_t& addAt(size_t slot, int32_t key)
    {
        slots[slot] = static_cast<int32_t>(entries.size());
        ++hashed;
        entries.emplace_back(key, 0);
        return entries.back().second;
    }
    // Makes room for the key about to be added: widens the indexed range where the keys fill it
    // densely enough, then sizes the hash for the keys outside it.
    void grow(int32_t adding);
    // The positions of the pairs in ascending key order, made up to date.
    const std::vector<int32_t>& sortedOrder() const;

    std::vector<Pair> entries;
    // Positions in entries of the keys 0 to direct.size() - 1 (a power of two or 0), -1 where a key
    // is missing.
    std::vector<int32_t> direct;
    // Positions in entries of the other keys by their hash, -1 for a free slot; a power of two
    // slots, at most half of them taken by the hashed keys.
    std::vector<int32_t> slots;
    size_t hashed = 0;
    size_t mask = 0;
    uint32_t seed = 0;
    // The positions of the first `ordered` pairs in ascending key order.
    mutable std::vector<int32_t> order;
    mutable size_t ordered = 0;
};

class CScriptVarKeyValue : public CScriptVarInt {
public:
    const char* getTypeName() override { return "keyvalue"; }
    int32_t getValue() override { return 0; }
    bool setValue(int32_t) override { return false; }
    float getFloatValue() override { return 0.0f; }
    bool setFloatValue(float) override { return false; }
    // Count, then the pairs in ascending key order.
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet* commands);
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarKeyValue(); }

    CScriptKeyValuePairs pairs;
};

}  // namespace zq
