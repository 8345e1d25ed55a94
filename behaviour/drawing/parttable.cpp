// The part tables, sprite descriptors and type sprite lists of the object drawing.
#include "behaviour/drawing/parttable.h"

#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <algorithm>

namespace zq {

namespace {

// Reads from the item database what the drawing needs to know about a type. The animation state
// gives a selector, the selector a column, and that column's cell holds the parts as triples; each
// triple's sprite index then leads to a descriptor and, through the installed lookup, to a sprite
// list.
constexpr int16_t kPartTableValue = 8;
constexpr int16_t kPartTableColumns[4] = {242, 243, 244, 241};

TypeSpriteListLookup g_spriteListLookup = nullptr;

}  // namespace

int32_t do_obj_getPartTable(const _OBJECT* object)
{
    // The 0 returned here is also the selector of column 242, so an object without an animation
    // state is drawn from that table if its type has one.
    if (!object || object->sAnimState == 0)
        return 0;
    const CIDbCell* cell = g_itemDb.getCell(object->sGroup, int16_t(object->sAnimState));
    return cell ? cell->getLong(kPartTableValue) : 0;
}

int16_t partTableColumn(int32_t selector)
{
    return selector >= 0 && selector < 4 ? kPartTableColumns[selector] : 0;
}

const CIDbCell* objectPartTable(const _OBJECT& object)
{
    const int16_t column = partTableColumn(do_obj_getPartTable(&object));
    return column ? g_itemDb.getCell(object.sGroup, column) : nullptr;
}

int32_t partCount(const CIDbCell* table)
{
    // An incomplete triple at the end is ignored: 8 values make 2 parts.
    return table ? std::max(table->getCount(), 0) / kPartValues : 0;
}

PartEntry partAt(const CIDbCell* table, int32_t index)
{
    const auto at = [&](int32_t k) { return table->getLong(int16_t(index * kPartValues + k)); };
    return {at(0), at(1), at(2)};
}

// When the result is false, out is left as it was.
bool spriteDescriptor(int16_t type, int32_t index, SpriteDescriptor& out)
{
    const CIDbCell* cell = g_itemDb.getCell(type, kColSpriteDescriptors);
    if (!cell || index < 0 || index >= cell->getCount() / kDescriptorValues)
        return false;
    const auto first = int16_t(index * kDescriptorValues);
    out.pass = cell->getLong(int16_t(first + 1));
    out.framesPerBlock = 0;
    if (const CIDbCell* ranges = cell->getCell(int16_t(first + 2))) {
        // Each pair is a first and a last frame, both included: {0, 7, 16, 19} gives 8 + 4 = 12
        // frames. A reversed range adds nothing and an odd last value is ignored.
        for (int32_t k = 0; k + 1 < ranges->getCount(); k += 2) {
            const int32_t length = ranges->getLong(int16_t(k + 1)) - ranges->getLong(int16_t(k)) + 1;
            out.framesPerBlock += std::max(length, 0);
        }
    }
    // A divisor of 0 (or less) counts as 1: every direction then has its own frame block.
    out.divisor = std::max(cell->getLong(int16_t(first + 3)), 1);
    return true;
}

void setTypeSpriteListLookup(TypeSpriteListLookup lookup)
{
    g_spriteListLookup = lookup;
}

CPureGfxList* typeSpriteList(int16_t type, int32_t index)
{
    return g_spriteListLookup && index >= 0 ? g_spriteListLookup(type, index) : nullptr;
}

}  // namespace zq
