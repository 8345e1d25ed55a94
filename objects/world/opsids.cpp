// The opsid map with lazy erasure of stale entries.
#include "objects/world/opsids.h"

namespace zq {

// Keeps the key-to-record map honest on lookup: find and peek both compare the record's current
// sOpsId with the key, so a reused or re-keyed slot is never returned under its old key.
_OBJECT* COpsIds::find(int32_t opsId)
{
    const auto found = m_map.find(opsId);
    if (found == m_map.end())
        return nullptr;
    _OBJECT* object = found->second;
    if (object->sOpsId != opsId) {
        m_map.erase(found);
        return nullptr;
    }
    return object;
}

_OBJECT* COpsIds::peek(int32_t opsId) const
{
    const auto found = m_map.find(opsId);
    if (found == m_map.end() || found->second->sOpsId != opsId)
        return nullptr;
    return found->second;
}

void COpsIds::erase(int32_t opsId, const _OBJECT* object)
{
    const auto found = m_map.find(opsId);
    // A key since taken over by another record keeps its newer entry.
    if (found != m_map.end() && found->second == object)
        m_map.erase(found);
}

}  // namespace zq
