#pragma once
// A typed store behind the 32-bit handles of the object record's pointer slots: a vector of
// slots, each with a generation, so that a handle to a freed or reused slot is told apart from
// the live one. Handle 0 is "none"; a stale or unknown handle is reported and reads as none.

#include "zqgen_lib/diagnostics/log.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

template <typename T>
class CSlotStore {
public:
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerationMask = 0xfffu;

    explicit CSlotStore(const char* name) : m_name(name) {}
    virtual ~CSlotStore() = default;
    CSlotStore(const CSlotStore&) = delete;
    CSlotStore& operator=(const CSlotStore&) = delete;

    // Stores the value and answers its handle (0 when the store is full).
    uint32_t add(std::unique_ptr<T> value)
    {
        uint32_t index = 0;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            if (m_slots.size() >= kIndexMask)
                return 0;
            index = uint32_t(m_slots.size());
            m_slots.push_back({});
        }
        Slot& slot = m_slots[index];
        slot.value = std::move(value);
        return (uint32_t(slot.generation) << kIndexBits) | (index + 1);
    }

    // The value of a handle; null for 0, and null with a log line for a stale or unknown one.
    T* get(uint32_t handle) const
    {
        const Slot* slot = find(handle);
        return slot ? slot->value.get() : nullptr;
    }

    // The value of a handle; null for 0, a stale or an unknown handle, without a log line (for
    // holders that may keep a handle past the value's end).
    T* peek(uint32_t handle) const
    {
        if (handle == 0)
            return nullptr;
        const uint32_t index = (handle & kIndexMask) - 1;
        if (index >= m_slots.size() || m_slots[index].generation != (handle >> kIndexBits))
            return nullptr;
        return m_slots[index].value.get();
    }

    // Frees the value of a handle; false (with a log line) when the handle is stale or unknown.
    bool remove(uint32_t handle) { return take(handle) != nullptr; }

    // Frees the slot of a handle as remove does and hands its value back (for a holder that keeps
    // spare values); null (with a log line) when the handle is stale or unknown.
    std::unique_ptr<T> take(uint32_t handle)
    {
        Slot* slot = const_cast<Slot*>(find(handle));
        if (!slot)
            return nullptr;
        std::unique_ptr<T> value = std::move(slot->value);
        slot->generation = uint16_t(slot->generation == kGenerationMask ? 1 : slot->generation + 1);
        m_free.push_back((handle & kIndexMask) - 1);
        return value;
    }

    // Frees every value; handles given out before never resolve again.
    void clear()
    {
        m_free.clear();
        for (uint32_t i = uint32_t(m_slots.size()); i-- > 0;) {
            Slot& slot = m_slots[i];
            if (slot.value)
                slot.generation = uint16_t(slot.generation == kGenerationMask ? 1 : slot.generation + 1);
            slot.value.reset();
            m_free.push_back(i);
        }
    }

    size_t liveCount() const { return m_slots.size() - m_free.size(); }

private:
    struct Slot {
        std::unique_ptr<T> value;
        uint16_t generation = 1;
    };

    const Slot* find(uint32_t handle) const
    {
        if (handle == 0)
            return nullptr;
        const uint32_t index = (handle & kIndexMask) - 1;
        const uint32_t generation = handle >> kIndexBits;
        if (index >= m_slots.size() || m_slots[index].generation != generation || !m_slots[index].value) {
            logWarning(1, "%s: stale or unknown handle 0x%08X", m_name, handle);
            return nullptr;
        }
        return &m_slots[index];
    }

    const char* m_name;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
};

}  // namespace zq
