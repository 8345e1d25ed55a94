// The in-game video table.
#include "gfx/display/igvtable.h"

#include <array>
#include <memory>

namespace zq {

namespace {

// A slot is empty (null), freed (marked) or holds an entry.
struct IgvSlot {
    std::unique_ptr<IgvEntry> entry;
    bool freed = false;
};

std::array<IgvSlot, kIgvSlots> g_slots;

}  // namespace

void igv_init()
{
    for (IgvSlot& slot : g_slots)
        slot = IgvSlot{};
}

void igv_freeAll()
{
    igv_init();
}

void igv_free(int32_t slot)
{
    if (slot < 0 || slot >= kIgvSlots || g_slots[size_t(slot)].freed)
        return;
    g_slots[size_t(slot)].entry.reset();
    g_slots[size_t(slot)].freed = true;
}

void igv_freeTypes2And3()
{
    for (int32_t i = 0; i < kIgvSlots; ++i) {
        const IgvEntry* entry = g_slots[size_t(i)].entry.get();
        if (entry && (entry->type == 2 || entry->type == 3))
            igv_free(i);
    }
}

IgvEntry* igv_first()
{
    for (IgvSlot& slot : g_slots) {
        if (slot.entry)
            return slot.entry.get();
    }
    return nullptr;
}

int32_t igv_define(uint16_t type, const char* fileName, int32_t value, int32_t flags, int32_t id, bool client)
{
    for (int32_t i = 0; i < kIgvSlots; ++i) {
        IgvSlot& slot = g_slots[size_t(i)];
        if (slot.entry)
            continue;
        auto entry = std::make_unique<IgvEntry>();
        entry->id = id != -1 ? id : i + (client ? kIgvClientIdBase : 0);
        entry->type = type;
        entry->fileName = fileName ? fileName : "";
        entry->value = value;
        entry->flags = flags;
        slot.entry = std::move(entry);
        slot.freed = false;
        return slot.entry->id;
    }
    return -1;
}

IgvEntry* igv_find(int32_t id)
{
    for (IgvSlot& slot : g_slots) {
        if (!slot.entry)
            return nullptr;
        if (slot.entry->id == id)
            return slot.entry.get();
    }
    return nullptr;
}

void igv_start(int32_t id)
{
    if (IgvEntry* entry = igv_find(id)) {
        entry->state |= kIgvStarted;
        entry->position = 0;
    }
}

void igv_load(int32_t id)
{
    if (IgvEntry* entry = igv_find(id))
        entry->state |= kIgvInMemory;
}

}  // namespace zq
