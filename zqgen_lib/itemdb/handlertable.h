#pragma once
// Native handlers referenced from data. Data cells and records keep a handler as a 32-bit handle;
// this table turns the handle back into the function. Handle 0 is "no handler".
//
// The table stores functions type-erased; every entry carries its kind, and the caller casts the
// function back to the kind's signature with handlerAs<>().

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace zq {

enum class HandlerKind : uint8_t {
    Event,             // bool (object, long)
    Request,           // pointer (object, object, long, long)
    Process,           // void (object)
    Draw,              // void (object)
    InterfaceCommand,  // short (object, int, int, long)
};

using GenericHandler = void (*)();

struct HandlerEntry {
    HandlerKind kind;
    GenericHandler function;
    const char* name;  // static text
};

class CHandlerTable {
public:
    virtual ~CHandlerTable() = default;

    // Registers a handler; the same function of the same kind keeps its first handle.
    template <typename Fn>
    int32_t add(HandlerKind kind, Fn* function, const char* name)
    {
        return addGeneric(kind, reinterpret_cast<GenericHandler>(function), name);
    }
    int32_t addGeneric(HandlerKind kind, GenericHandler function, const char* name);

    // The entry of a handle; null for 0 and for unknown handles. Takes no lock: entries never move
    // and a new one is published after it is written, so the game thread calls it freely while
    // another thread registers.
    const HandlerEntry* find(int32_t handle) const
    {
        const size_t count = m_count.load(std::memory_order_acquire);
        if (handle <= 0 || size_t(handle) > count)
            return nullptr;
        const size_t index = size_t(handle - 1);
        return &m_blocks[index / kBlockSize][index % kBlockSize];
    }
    // The handle of a registered function; 0 when it is not registered.
    int32_t handleOf(GenericHandler function) const;

    size_t size() const { return m_count.load(std::memory_order_acquire); }

    static constexpr size_t kBlockSize = 256;
    static constexpr size_t kMaxHandlers = 64 * kBlockSize;

private:
    const HandlerEntry& entry(size_t index) const { return m_blocks[index / kBlockSize][index % kBlockSize]; }

    std::mutex m_mutex;  // between registrations
    // handle = index + 1; blocks are made as needed and never move.
    std::array<std::unique_ptr<HandlerEntry[]>, kMaxHandlers / kBlockSize> m_blocks;
    std::atomic<size_t> m_count{0};
};

// The game's handler table.
CHandlerTable& handlerTable();

// The function of an entry as the signature of its kind; null when the kind differs.
template <typename Fn>
Fn* handlerAs(const HandlerEntry* entry, HandlerKind kind)
{
    if (!entry || entry->kind != kind)
        return nullptr;
    return reinterpret_cast<Fn*>(entry->function);
}

}  // namespace zq
