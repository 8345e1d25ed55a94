// The game's animation tables and their compaction into a graphics list's block.
#include "app/typedata/animtables.h"

#include "gfx/sprites/puregfx.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace zq {

// Holds the sprite, shadow and alpha picture tables and packs the pictures a graphics list uses
// into one malloc block. CompactAnimTab4GFXList walks the list's entries twice through
// forEachListedNumber: the first walk adds up sizes, the second moves the pictures with
// moveIntoBlock and points the table slots at the copies. Both walks must reach the same numbers,
// as the second does not check the block's end. PGA_INBLOCK marks pictures that have been moved.
AnimTables g_animTables;

namespace {

inline constexpr int32_t kNoAnim = -255;

// Rounds up to a multiple of 8, so that records and pixels in the block start on 8-byte
// boundaries: 13 gives 16, 16 stays 16 and 0 stays 0.
size_t alignedSize(size_t bytes)
{
    return (bytes + 7) & ~size_t(7);
}

// Bytes a table takes in the block: its record, then its pixels.
size_t tableBytes(const PUREGFX& sprite)
{
    // Must match the two steps by which moveIntoBlock advances its offset; larger steps there
    // would write past the block.
    return alignedSize(sizeof(PUREGFX)) + alignedSize(sprite.lSize > 0 ? size_t(sprite.lSize) : 0);
}

bool inTables(int32_t number)
{
    return number >= 0 && number < kAnimTableSize;
}

// The tables of the list's entries, by animation number; numbers outside the tables are skipped
// (and logged when asked).
void forEachListedNumber(const CGfxList& list, bool logSkipped, const std::function<void(int32_t)>& visit)
{
    for (const auto& pack : list.packs) {
        for (const GfxListEntry& entry : pack->entries) {
            ForEachAnimNumber(entry, [&](int32_t number) {
                if (inTables(number)) {
                    visit(number);
                    return;
                }
                if (logSkipped)
                    dbgLog("[W] CompactAnimTab4GFXList: animation number %d of '%s' is outside the tables\n", number,
                       entry.pszName.c_str());
            });
        }
    }
}

// Copies the sprite into the block at the offset and frees the original; the copy is returned.
PUREGFX* moveIntoBlock(PUREGFX* sprite, uint8_t* block, size_t& offset)
{
    auto* copy = new (block + offset) PUREGFX(*sprite);
    offset += alignedSize(sizeof(PUREGFX));
    // The copy starts with empty cache fields, so it does not share the cache state of the
    // original that is about to be freed.
    copy->lCacheTex = nullptr;
    copy->pCache = nullptr;
    copy->sCacheSlot = 0;
    copy->usFlags |= PGA_INBLOCK;
    copy->pData = nullptr;
    if (sprite->lSize > 0 && sprite->pData) {
        copy->pData = block + offset;
        std::memcpy(copy->pData, sprite->pData, size_t(sprite->lSize));
    }
    offset += alignedSize(sprite->lSize > 0 ? size_t(sprite->lSize) : 0);
    // Comes last, because the record and the pixels are read from the original until here.
    pureGfx_free(sprite);
    return copy;
}

}  // namespace

void ClearAnimTables()
{
    for (PUREGFX** table : {g_animTables.sprites, g_animTables.shadows, g_animTables.alphas})
        std::fill(table, table + kAnimTableSize, nullptr);
}

void ForEachAnimNumber(const GfxListEntry& entry, const std::function<void(int32_t)>& visit)
{
    if (entry.sTarget == kNoAnim)
        return;
    forEachGfxEntryFrame(entry, [&](int32_t, int32_t number, int32_t) { visit(number); });
}

void CompactAnimTab4GFXList(CGfxList& list, AnimTables& tables)
{
    if (list.pMemBlock) {
        dbgLog("[W] CompactAnimTab4GFXList: the list is compacted already\n");
        return;
    }
    uint64_t sum = 0;
    // A number reached twice is counted twice, since nothing is flagged yet, but moved once. Two
    // visits to a picture of 200 bytes add 400 and use 200, so the sum is an upper bound.
    forEachListedNumber(list, true, [&](int32_t number) {
        for (PUREGFX* table : {tables.sprites[number], tables.shadows[number], tables.alphas[number]})
            if (table && !(table->usFlags & PGA_INBLOCK))
                sum += tableBytes(*table);
    });
    // The block size is stored as int32_t, so the 64-bit sum is checked before it is narrowed.
    if (sum > uint64_t(std::numeric_limits<int32_t>::max())) {
        dbgLog("[W] CompactAnimTab4GFXList: %llu bytes exceed the block limit, tables left in place\n",
               static_cast<unsigned long long>(sum));
        return;
    }
    dbgLog("CompactAnimTab4GFXList needs: %d\n", int32_t(sum));
    if (sum == 0)
        return;
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(sum)));
    if (!block) {
        dbgLog("[W] CompactAnimTab4GFXList: no memory for %d bytes, tables left in place\n", int32_t(sum));
        return;
    }
    // The table slots will point into this block, so they stay valid just as long as the block
    // does.
    list.pMemBlock = block;
    list.lMemBlockSize = int32_t(sum);
    size_t offset = 0;
    forEachListedNumber(list, false, [&](int32_t number) {
        for (PUREGFX** table : {&tables.sprites[number], &tables.shadows[number], &tables.alphas[number]})
            if (*table && !((*table)->usFlags & PGA_INBLOCK))
                *table = moveIntoBlock(*table, block, offset);
    });
}

}  // namespace zq
