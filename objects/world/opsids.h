#pragma once
// The opsid map: from an object's key (placed-object id below 66000, run-time key from 66000) to
// the live record that carries it. Stale entries are dropped when a lookup meets them.

#include "objects/records/object.h"

#include <cstdint>
#include <unordered_map>

namespace zq {

class COpsIds {
public:
    COpsIds() { m_map.max_load_factor(1.0f); }
    virtual ~COpsIds() = default;

    void insert(int32_t opsId, _OBJECT* object) { m_map[opsId] = object; }
    // The object that carries the opsid; an entry whose object no longer carries it (slot reused
    // or re-keyed) is erased and null answered. Deletion erases the entry of a freed record.
    _OBJECT* find(int32_t opsId);
    // The same without erasing a stale entry (for readers that must leave the map as it is).
    _OBJECT* peek(int32_t opsId) const;
    // Erases the entry when it names this object.
    void erase(int32_t opsId, const _OBJECT* object);
    void clear() { m_map.clear(); }
    size_t size() const { return m_map.size(); }
    // Calls fn(opsId, object) for every entry, stale ones included, in the map's own order; fn must
    // not change the map.
    template <typename Fn>
    void forEach(Fn&& fn) const
    {
        for (const auto& [opsId, object] : m_map)
            fn(opsId, object);
    }

private:
    std::unordered_map<int32_t, _OBJECT*> m_map;
};

}  // namespace zq
