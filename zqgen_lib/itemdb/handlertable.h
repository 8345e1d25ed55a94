#pragma once
// Native handlers referenced from data. Data cells and records keep a handler as a 32-bit handle;
// this table turns the handle back into the function. Handle 0 is "no handler".
//
// The table stores functions type-erased; every entry carries its kind, and the caller casts the
// function back to the kind's signature with handlerAs<>().

#include <cstdint>
#include <mutex>
#include <deque>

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

    // The entry of a handle; null for 0 and for unknown handles.
    const HandlerEntry* find(int32_t handle) const;
    // The handle of a registered function; 0 when it is not registered.
    int32_t handleOf(GenericHandler function) const;

    size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::deque<HandlerEntry> m_entries;  // handle = index + 1; entries never move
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
