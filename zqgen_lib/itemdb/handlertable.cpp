// CHandlerTable: registering native handlers, finding them by handle, and the process-wide table.

#include "zqgen_lib/itemdb/handlertable.h"

namespace zq {

int32_t CHandlerTable::addGeneric(HandlerKind kind, GenericHandler function, const char* name)
{
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].function == function && m_entries[i].kind == kind)
            return int32_t(i + 1);
    }
    m_entries.push_back({kind, function, name});
    return int32_t(m_entries.size());
}

const HandlerEntry* CHandlerTable::find(int32_t handle) const
{
    std::lock_guard lock(m_mutex);
    if (handle <= 0 || size_t(handle) > m_entries.size())
        return nullptr;
    return &m_entries[size_t(handle - 1)];
}

int32_t CHandlerTable::handleOf(GenericHandler function) const
{
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].function == function)
            return int32_t(i + 1);
    }
    return 0;
}

size_t CHandlerTable::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

CHandlerTable& handlerTable()
{
    static CHandlerTable table;
    return table;
}

}  // namespace zq
