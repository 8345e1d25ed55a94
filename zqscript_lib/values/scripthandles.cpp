// The handle table that texts, arrays, buffers and objects travel through.

#include "zqscript_lib/values/scripthandles.h"

#include "zqscript_lib/support/scripterror.h"

namespace zq {

// Issues and retires the numbers that stand for objects and texts. A handle joins a slot's index
// to its generation; remove advances the generation and queues the slot, and take later hands the
// slot out again from the front of that queue. The table is shared by the whole process.
uint32_t CScriptHandles::take(uint8_t kind)
{
    uint32_t index;
    // With 1025 slots waiting the oldest is reused; with 1024 the table grows instead, unless all
    // 1048576 indexes exist.
    if (freeSlots.size() > REUSE_DELAY || (slots.size() > INDEX_MASK && !freeSlots.empty())) {
        index = freeSlots.front();
        freeSlots.pop_front();
    } else {
        if (slots.size() > INDEX_MASK)
            return 0;
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
        slots.back().object = nullptr;
    }
    Slot& slot = slots[index];
    slot.kind = kind;
    ++live;
    return HANDLE_BASE | (static_cast<uint32_t>(slot.generation) << INDEX_BITS) | index;
}

uint32_t CScriptHandles::add(uint8_t kind, void* object)
{
    if (kind == SHK_FREE || kind == SHK_TEXT || !object)
        return 0;
    const uint32_t handle = take(kind);
    if (handle)
        slots[handle & INDEX_MASK].object = object;
    return handle;
}

uint32_t CScriptHandles::addText(const char* const* textSlot)
{
    if (!textSlot)
        return 0;
    const uint32_t handle = take(SHK_TEXT);
    if (handle)
        slots[handle & INDEX_MASK].textSlot = textSlot;
    return handle;
}

void CScriptHandles::remove(uint32_t handle)
{
    // A second remove of the same handle stops here, so its slot cannot be queued twice.
    if (!slotOf(handle))
        return;
    const uint32_t index = handle & INDEX_MASK;
    Slot& slot = slots[index];
    slot.kind = SHK_FREE;
    slot.object = nullptr;
    // The generation wraps from 1023 to 0, staying inside its ten handle bits.
    slot.generation = static_cast<uint16_t>((slot.generation + 1) & GEN_MASK);
    freeSlots.push_back(index);
    --live;
}

CScriptHandles& scriptHandles()
{
    static CScriptHandles table;
    return table;
}

bool scriptTextOfValue(int32_t value, const char** text)
{
    *text = nullptr;
    if (value == 0)
        return true;
    if (scriptHandles().findText(static_cast<uint32_t>(value), text))
        return true;
    scriptRaise("tried to copy invalid string from address: 0x%08X", static_cast<uint32_t>(value));
    return false;
}

}  // namespace zq
