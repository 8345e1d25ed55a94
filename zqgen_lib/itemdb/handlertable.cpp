// CHandlerTable: registering native handlers, finding them by handle, and the process-wide table.

#include "zqgen_lib/itemdb/handlertable.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

// Gives each pair of function and kind a lasting handle, its index + 1, by scanning for an
// existing entry and appending otherwise. Registrations take turns under the mutex, while lookups
// rely only on the published count, so the count must be stored after the entry and its block.
int32_t CHandlerTable::addGeneric(HandlerKind kind, GenericHandler function, const char* name)
{
    std::lock_guard lock(m_mutex);
    const size_t count = m_count.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i) {
        if (entry(i).function == function && entry(i).kind == kind)
            return int32_t(i + 1);
    }
    if (count == kMaxHandlers) {
        dbgLog("[E] CHandlerTable: more than %zu handlers, '%s' not registered\n", kMaxHandlers, name ? name : "");
        return 0;
    }
    // Entry 256 opens block 1 at slot 0 and gets handle 257.
    std::unique_ptr<HandlerEntry[]>& block = m_blocks[count / kBlockSize];
    if (!block)
        block = std::make_unique<HandlerEntry[]>(kBlockSize);
    block[count % kBlockSize] = {kind, function, name};
    m_count.store(count + 1, std::memory_order_release);
    return int32_t(count + 1);
}

int32_t CHandlerTable::handleOf(GenericHandler function) const
{
    const size_t count = m_count.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i) {
        // The kind is not compared: a function registered under two kinds yields its lower handle.
        if (entry(i).function == function)
            return int32_t(i + 1);
    }
    return 0;
}

CHandlerTable& handlerTable()
{
    static CHandlerTable table;
    return table;
}

}  // namespace zq
