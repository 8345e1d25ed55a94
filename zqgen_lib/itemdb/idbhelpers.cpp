// The helpers that read fixed properties of the game's item database, its parameter sources and the
// backup of cell values.

#include "zqgen_lib/itemdb/idbhelpers.h"

#include <utility>

namespace zq {

// Wraps one shared item database in short look-ups with fixed property or sub-cell numbers. A read
// fetches a cell from g_itemDb, then takes one value from it or passes it to a range read. Two
// more wrappers serve the value journal: a cell is saved before it is changed, and one restore
// puts the saved values back.
CItemDb g_itemDb;

float idbGetRandomFloat(int16_t item, int16_t property)
{
    return CIDbCell::getRandomFloat(g_itemDb.getCell(item, property));
}

int32_t idbGetRandomLongCol505(int16_t item)
{
    return CIDbCell::getRandomLong(g_itemDb.getCell(item, kIdbColRandomLong));
}

const char* idbGetStringCol162(int16_t item, int16_t n)
{
    // Values stand in groups of five and the first of group n is read: n = 3 reads value 15.
    return g_itemDb.getString(item, kIdbColStrings, static_cast<int16_t>(n * kIdbColStringsStride));
}

int32_t idbFindPairIndex(int16_t item, int32_t x)
{
    const CIDbCell* cell = g_itemDb.getCell(item, kIdbColPairs);
    if (!cell)
        return -1;
    // An odd last value has no partner and is left out: 5 values make 2 pairs, so only values 0
    // and 2 are compared.
    const int32_t pairs = cell->getCount() / 2;
    for (int32_t i = 0; i < pairs && 2 * i <= INT16_MAX; ++i) {
        if (cell->getLong(static_cast<int16_t>(2 * i)) == x)
            return i;
    }
    return -1;
}

int32_t idbGetSubLong2(int16_t item, int16_t property, int16_t n)
{
    const CIDbCell* cell = g_itemDb.getSubCell(item, property, 2);
    return cell ? cell->getLong(n) : 0;
}

float idbGetSubFloat3(int16_t item, int16_t property, int16_t n)
{
    const CIDbCell* cell = g_itemDb.getSubCell(item, property, 3);
    return cell ? cell->getFloat(n) : 0.0f;
}

int32_t idbGetSubRandomLong4(int16_t item, int16_t property)
{
    return CIDbCell::getRandomLong(g_itemDb.getSubCell(item, property, 4));
}

float idbGetSubRandomFloat(int16_t item, int16_t property, int16_t i)
{
    return CIDbCell::getRandomFloat(g_itemDb.getSubCell(item, property, i));
}

void idbSetSources(CItemDb& db, CItemDb::LongParameterSource longSource, CItemDb::FloatParameterSource floatSource,
                   CItemDb::ChoiceSource choiceSource)
{
    db.longParameterSource = std::move(longSource);
    db.floatParameterSource = std::move(floatSource);
    db.choiceSource = std::move(choiceSource);
}

void idbBackupCellValue(CIDbCell* cell)
{
    // The cell should belong to g_itemDb, because only that database drops the journal entry when
    // it deletes the cell.
    g_itemDb.backupCellValue(cell);
}

void idbRestoreCellValues()
{
    g_itemDb.restoreCellValues();
}

}  // namespace zq
