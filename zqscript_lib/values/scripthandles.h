#pragma once
// The script handle table: the 32-bit numbers that stand for texts, arrays, buffers and objects.
//
// Script values travel as 32-bit numbers. Where a value stands for something that lives in
// memory (a text, an array, a serial buffer, an object), the number is a handle from this table,
// never an address. A handle names a slot and the slot's generation, so a handle whose owner has
// gone is recognised as stale and is never dereferenced.
//
// Layout of a handle: 0x40000000 | generation << 20 | slot index. Every handle is therefore far
// above 0x1ffff, which keeps the rule that a value of 0x1ffff or less is no text address.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace zq {

// What a handle stands for. The game's own script classes may use kinds from 16 upwards.
enum EScriptHandleKind : uint8_t {
    SHK_FREE = 0,
    SHK_TEXT = 1,          // a zero-terminated text, read through the owner's text pointer
    SHK_ARRAY = 2,         // a CScriptVarArray
    SHK_SERIALBUFFER = 3,  // a CScriptVarSerialbuffer
    SHK_OBJECT = 4,        // any other CScriptVar (instances of script classes)
    SHK_STRING = 5,        // a _string another part of the program writes into
    SHK_GAME = 16          // first kind for the game's classes
};

class CScriptHandles {
public:
    static constexpr uint32_t HANDLE_BASE = 0x40000000u;
    static constexpr uint32_t INDEX_BITS = 20;
    static constexpr uint32_t INDEX_MASK = (1u << INDEX_BITS) - 1;
    static constexpr uint32_t GEN_MASK = 0x3ffu;
    static constexpr uint32_t MAX_TEXT_ADDRESS = 0x1ffff;  // values up to this are no text
    // Freed slots wait in line behind this many others before they are used again, so a stale
    // handle meets its slot's generation again only after about a million frees.
    static constexpr size_t REUSE_DELAY = 1024;

    CScriptHandles() = default;
    CScriptHandles(const CScriptHandles&) = delete;
    CScriptHandles& operator=(const CScriptHandles&) = delete;
    virtual ~CScriptHandles() = default;

    // A handle for an object of the given kind; 0 when the table is full.
    uint32_t add(uint8_t kind, void* object);
    // A handle for a text that its owner may replace: the handle always reads the text that
    // *textSlot points at (none when it is null). The owner removes the handle before the slot dies.
    uint32_t addText(const char* const* textSlot);
    // Frees the handle's slot; later uses of the handle are stale. Unknown handles are ignored.
    void remove(uint32_t handle);

    // The object behind a live handle of that kind, or null.
    void* find(uint32_t handle, uint8_t kind) const {
        const Slot* slot = slotOf(handle);
        return (slot && slot->kind == kind) ? slot->object : nullptr;
    }
    // True when the handle is a live text handle; `text` then receives the text (null: no text).
    bool findText(uint32_t handle, const char** text) const {
        const Slot* slot = slotOf(handle);
        if (!slot || slot->kind != SHK_TEXT)
            return false;
        *text = *slot->textSlot;
        return true;
    }
    bool isLive(uint32_t handle) const { return slotOf(handle) != nullptr; }
    uint32_t liveCount() const { return live; }

private:
    struct Slot {
        union {
            void* object;
            const char* const* textSlot;
        };
        uint16_t generation = 0;
        uint8_t kind = SHK_FREE;
    };

    const Slot* slotOf(uint32_t handle) const {
        if ((handle & 0xc0000000u) != HANDLE_BASE)
            return nullptr;
        const uint32_t index = handle & INDEX_MASK;
        if (index >= slots.size())
            return nullptr;
        const Slot& slot = slots[index];
        if (slot.kind == SHK_FREE || slot.generation != ((handle >> INDEX_BITS) & GEN_MASK))
            return nullptr;
        return &slot;
    }
    uint32_t take(uint8_t kind);

    std::vector<Slot> slots;
    std::deque<uint32_t> freeSlots;
    uint32_t live = 0;
};

// The table shared by every script engine of the process (script values may pass between a
// script and its parent, so one table serves all of them). Main thread only.
CScriptHandles& scriptHandles();

// Reads the text a script value stands for. 0 is no text (null, true). Any other value that is
// not a live text handle raises "tried to copy invalid string from address: 0x%08X" and gives
// false; the value is never used as an address.
bool scriptTextOfValue(int32_t value, const char** text);

}  // namespace zq
