#pragma once
// The in-game video table: up to 256 entries of video data files that the host defines, loads and
// starts and the clients replay. Nothing in the game reads the data of a started or loaded entry,
// so no file is opened: an entry keeps its name, values and state.

#include <cstdint>
#include <string>

namespace zq {

inline constexpr int32_t kIgvSlots = 256;
inline constexpr int32_t kIgvClientIdBase = 0x4000;
// Entry state bits.
inline constexpr uint32_t kIgvStarted = 0x1;
inline constexpr uint32_t kIgvInMemory = 0x8;

struct IgvEntry {
    int32_t id = 0;
    uint16_t type = 0;
    std::string fileName;
    int32_t value = 0;
    int32_t flags = 0;
    uint32_t state = 0;
    int32_t position = 0;
};

// Empties every slot.
void igv_init();
void igv_freeAll();
// Frees the entries of types 2 and 3, leaving their slots freed.
void igv_freeTypes2And3();
// Frees the entry of the slot, leaving it freed.
void igv_free(int32_t slot);
// The first used entry, or null.
IgvEntry* igv_first();
// A new entry in the first empty or freed slot: its id (id -1: the slot number, plus 0x4000 on a
// client); -1 when the table is full.
int32_t igv_define(uint16_t type, const char* fileName, int32_t value, int32_t flags, int32_t id, bool client);
// Sets the started bit and position 0 of the entry with the id; nothing for an unknown id.
void igv_start(int32_t id);
// Marks the entry with the id as held in memory; nothing for an unknown id.
void igv_load(int32_t id);
// The entry with the id: the walk from slot 0 ends at the first empty or freed slot.
IgvEntry* igv_find(int32_t id);

}  // namespace zq
