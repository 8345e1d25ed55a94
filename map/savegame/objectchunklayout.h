#pragma once
// The record layout of `[chunks]`, shared by the writer, the reader and the dump of saved objects.
//
// Record: u16 type, u32 key, u32 size, size bytes of payload. All values little-endian.
//  0  object record, 1928 bytes: the record's image with these slots re-encoded:
//     1592, 1596, 1600, 1608, 1612  handler words: i32 index in the save games' handler table, -1 none
//     (or, for Process and Draw, a routine outside the table that the type's row names)
//     1620 selected flag, 1780, 1812 back-link chain, the line members'
//     class words (1404, 1436), the graphics handles (184..199): 0
//     1788 remembered target: the object number plus 1 as the record holds it (0 none)
//     1744 path points (1), 1748 path lengths (2), 1784 three floats (11), 1792 holders (32),
//     1796 second set (37), 1800..1808 reference vectors 0..2 (33..35), 1824 member list (8),
//     1828 command list (5), 1832 current command (6), 1840 extension record (12),
//     1844 build list (3): keys
//     lObjAttribs4 (92) bit 16: the opsid map names the object; bit 19: it is on the party list;
//     bit 21: it is on the one-in-32 processing list (absent in older saves: the every-tick list)
//  1  path points: f32 x, f32 y per point     2  path lengths: f32 length, u16 flags, u16 route
//  3  build list: 16 i16 types, 16 i16 counts, 16 i16 values, 16 i32 tags
//  5  command list: keys of the first, last and third command
//  6  command: the 92-byte command with keys at 56 (object list), 76, 80 (texts), 84, 88 (links)
//  7  text: its characters and the terminator (at most 256 bytes)
//  8  object list: u32 flags, i32 count, i32 capacity, 256 bytes reservation text, keys of the
//     head cell (268) and the tail cell (272), u32 1 when the list has a node table (276)
//  9  list item: keys of the next item, the previous item and the object
// 10  head or tail cell: key of the item it holds (0 empty)
// 11  three f32           12  extension record, 192 bytes field by field
// 32..35, 37  reference set: u16 per element: the object number of a saved object; 0x8000 plus the
//             number for an element whose object is gone (deleted, or not saved): it keeps the
//             number's place in the set; 0xFFFF (older saves) for an element left out

#include "map/savegame/memchunks.h"
#include "objects/records/object.h"
#include "objects/records/processfnindex.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace zq::chunklayout {

inline constexpr int32_t kRecordHeaderBytes = 10;
inline constexpr int32_t kListHeaderBytes = kObjectPtrsHeaderBytes;
inline constexpr int32_t kMaxTextBytes = 256;
inline constexpr int32_t kPushCircleType = 903;
inline constexpr uint32_t kAttr4SavedOpsId = 1u << 16;
inline constexpr uint32_t kAttr4SavedPartyList = 1u << 19;
inline constexpr uint32_t kAttr4SavedNcvp = 1u << 21;
inline constexpr uint32_t kAttr4SavedBits = kAttr4SavedOpsId | kAttr4SavedPartyList | kAttr4SavedNcvp;
inline constexpr uint16_t kNoElement = 0xFFFF;
inline constexpr uint16_t kStaleElement = 0x8000;
inline constexpr int16_t kScriptLock = int16_t(0x8000);

// Handler words of the record and the kind each is registered with when it is read back.
struct HandlerSlot {
    size_t offset;
    HandlerKind kind;
};
inline constexpr std::array<HandlerSlot, 5> kHandlerSlots = {{
    {offsetof(_OBJECT, hProcess), HandlerKind::Process},
    {offsetof(_OBJECT, hDraw), HandlerKind::Draw},
    {offsetof(_OBJECT, hClick), HandlerKind::InterfaceCommand},
    {offsetof(_OBJECT, hPointerEnter), HandlerKind::InterfaceCommand},
    {offsetof(_OBJECT, hPointerLeave), HandlerKind::InterfaceCommand},
}};

// Key slots of the record and the kinds of block they name.
struct KeySlot {
    size_t offset;
    int32_t type;
};
inline constexpr std::array<KeySlot, 13> kKeySlots = {{
    {offsetof(_OBJECT, hPathPoints), kChunkPathPoints},
    {offsetof(_OBJECT, hPathLengths), kChunkPathLengths},
    {offsetof(_OBJECT, hThreeFloats), kChunkThreeFloats},
    {offsetof(_OBJECT, hRefSets) + 0, kChunkHolders},
    {offsetof(_OBJECT, hRefSets) + 4, kChunkSecondSet},
    {offsetof(_OBJECT, hRefSets) + 8, kChunkRefVector0},
    {offsetof(_OBJECT, hRefSets) + 12, kChunkRefVector1},
    {offsetof(_OBJECT, hRefSets) + 16, kChunkRefVector2},
    {offsetof(_OBJECT, hSquad), kChunkObjectPtrs},
    {offsetof(_OBJECT, hCmdList), kChunkCmdList},
    {offsetof(_OBJECT, hCurrentCmd), kChunkGroupCmd},
    {offsetof(_OBJECT, hObjExt), kChunkObjExt},
    {offsetof(_OBJECT, hBuildList), kChunkBuildList},
}};

// The reference sets in collection order: record slot index and block kind.
inline constexpr std::array<std::pair<int32_t, int32_t>, 5> kRefSetOrder = {{
    {2, kChunkRefVector0}, {0, kChunkHolders}, {3, kChunkRefVector1}, {4, kChunkRefVector2}, {1, kChunkSecondSet},
}};

inline bool isRefSetType(int32_t type)
{
    for (const auto& entry : kRefSetOrder)
        if (entry.second == type)
            return true;
    return false;
}

// The tickers of the record: their flag bytes are read back as 0 or 1.
struct TickerRange {
    size_t offset;
    int32_t count;
};
inline constexpr std::array<TickerRange, 4> kTickerRanges = {{
    {offsetof(_OBJECT, timers), kTimerSlots},
    {offsetof(_OBJECT, emitterTimers), kEmitters},
    {offsetof(_OBJECT, particleEmitterTimers), kParticleEmitters},
    {offsetof(_OBJECT, dmeTicker), 1},
}};
static_assert(offsetof(_ticker, repeat) == 8 && offsetof(_ticker, paused) == 9);

inline uint32_t wordAt(const _OBJECT& object, size_t offset)
{
    return readRecordView<uint32_t>(object, offset);
}

inline void setWordAt(_OBJECT& object, size_t offset, uint32_t value)
{
    writeRecordView<uint32_t>(object, offset, value);
}

// ---- handler words ----

inline constexpr int32_t kHandlerUnknown = -2;

// The table index of a handler handle: -1 none, kHandlerUnknown outside the table.
inline int32_t handlerIndex(uint32_t handle)
{
    if (handle == 0)
        return -1;
    const HandlerEntry* entry = handlerTable().find(int32_t(handle));
    if (!entry)
        return kHandlerUnknown;
    const int16_t index = getProcessFnIndex(entry->function);
    if (index == 0)
        return -1;
    return index < 0 ? kHandlerUnknown : index;
}

// The routine a type's item-database row names for the Process or Draw slot (columns 111, 112)
// when it lies outside the handler table, as a shot's flight and drawing routines do: such a
// handler is saved as -1 and given back from the type when the object is read. 0 for other slots,
// and for types whose routine the table holds (or that name none).
inline uint32_t typeOnlyHandler(int32_t type, HandlerKind kind)
{
    uint32_t handle = 0;
    if (kind == HandlerKind::Process)
        handle = getTypeProcessFn(type);
    else if (kind == HandlerKind::Draw)
        handle = getTypeDrawFn(type);
    return handlerIndex(handle) == kHandlerUnknown ? handle : 0;
}

inline uint32_t handlerHandle(int32_t index, HandlerKind kind)
{
    const GenericHandler function = processFnAt(index);
    if (!function)
        return 0;
    if (const int32_t known = handlerTable().handleOf(function))
        return uint32_t(known);
    return uint32_t(handlerTable().addGeneric(kind, function, "saved handler"));
}

}  // namespace zq::chunklayout
