#pragma once
// The set of objects for which a looped effect sounds: references in the order they were added
// plus a membership bit per object number of the main pool.

#include <bitset>
#include <vector>

#include "sound/soundworld.h"

namespace zq {

class CSoundObjectSet {
public:
    static constexpr int32_t kPoolSize = 8192;

    // False (no change) when the object's bit is already set or its number is outside the pool.
    bool add(const SoundObjectRef& object);
    // True when the object's bit was set: clears it and erases the entry with its unique id.
    bool remove(const SoundObjectRef& object);
    void removeAt(size_t index);
    bool contains(int16_t number) const;

    const std::vector<SoundObjectRef>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

private:
    static bool inPool(int16_t number) { return number >= 0 && number < kPoolSize; }

    std::vector<SoundObjectRef> m_entries;
    std::bitset<kPoolSize> m_members;
};

}  // namespace zq
