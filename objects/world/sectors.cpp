// Sector grids: cells of objects and of opsids, and the filing of objects in them.
#include "objects/world/sectors.h"

#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/geometry/saturate.h"

#include <algorithm>

namespace zq {

namespace {

// Files objects by position in a grid of cells. One kind of cell lists object references beside a
// bit per object number; the other counts objects per opsid. Insertion stores the filing position
// in the object, update moves the object only when its cell changes, and removal finds the cell
// from the stored position. That position must therefore stay inside the cell that holds the
// object. The last-position functions take their coordinates from the caller instead.
COpsIdSector* opsIdCell(const CSectors& grid, int32_t x, int32_t y)
{
    return static_cast<COpsIdSector*>(grid.getSectorAt(x, y));
}

void storeFiling(_OBJECT& object, int16_t index, int32_t x, int32_t y)
{
    object.sFilingX[index] = int16_t(x);
    object.sFilingY[index] = int16_t(y);
}

// Moves the object's filing in a grid; leave and join act on the old and new cell.
template <typename Cell, typename Leave, typename Join>
void updateFiling(_OBJECT* object, CSectors& grid, Leave&& leave, Join&& join)
{
    // Each grid's index picks its own pair of filing fields, so one object can be filed in several
    // grids at once.
    const int16_t index = grid.index();
    int32_t x = 0;
    int32_t y = 0;
    objectFilingPosition(*object, x, y);
    const int32_t oldX = object->sFilingX[index];
    const int32_t oldY = object->sFilingY[index];
    // The stored position is 16 bits wide, so the new one is narrowed the same way before
    // comparing.
    if (oldX == int16_t(x) && oldY == int16_t(y))
        return;
    Cell* oldCell = static_cast<Cell*>(grid.getSectorAt(oldX, oldY));
    Cell* newCell = static_cast<Cell*>(grid.getSectorAt(x, y));
    // Also taken when both positions lie outside the grid. The stored position stays as it was,
    // which is enough because it still leads to the same cell.
    if (oldCell == newCell)
        return;
    if (oldCell)
        leave(*oldCell);
    if (newCell)
        join(*newCell);
    // Stored even when the new position has no cell; the next update then finds no old cell to
    // leave and only joins.
    storeFiling(*object, index, x, y);
}

// Files the object in the cell of its filing position, when the grid has one.
template <typename Cell>
void insertFiled(CSectors& grid, _OBJECT* object)
{
    if (!object)
        return;
    int32_t x = 0;
    int32_t y = 0;
    objectFilingPosition(*object, x, y);
    Cell* cell = static_cast<Cell*>(grid.getSectorAt(x, y));
    if (!cell)
        return;
    // Must match the cell joined below, since removal looks the cell up from these fields and not
    // from the object's current position.
    storeFiling(*object, grid.index(), x, y);
    cell->add(object);
}

// Takes the object out of the cell of its stored filing position.
template <typename Cell>
void removeFiled(CSectors& grid, _OBJECT* object)
{
    if (!object)
        return;
    const int16_t index = grid.index();
    if (Cell* cell = static_cast<Cell*>(grid.getSectorAt(object->sFilingX[index], object->sFilingY[index])))
        cell->remove(object);
}

}  // namespace

// ---- CObjectSector ----

CObjectSector::CObjectSector(int32_t column, int32_t row) : CSector(column, row), m_bits(kObjectNumbers) {}

// The bit answers whether the number is already filed without searching the list, so adding an
// object twice leaves one entry.
void CObjectSector::add(const _OBJECT* object)
{
    if (!object || !isObjectNumber(object->sObjNr) || m_bits.test(object->sObjNr))
        return;
    m_bits.set(object->sObjNr);
    m_entries.push_back({object->sObjNr, 0, object->lUniqueId});
    ++m_count;
}

void CObjectSector::remove(const _OBJECT* object)
{
    if (!object || !isObjectNumber(object->sObjNr) || !m_bits.test(object->sObjNr))
        return;
    m_bits.clear(object->sObjNr);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [object](const _REFOBJ& ref) {
        // The unique id must match too, so an object has to leave its cell before its record gets
        // a new id.
        return ref.sObjNr == object->sObjNr && ref.lUniqueId == object->lUniqueId;
    });
    if (found == m_entries.end())
        return;
    m_entries.erase(found);
    --m_count;
}

void CObjectSector::clear()
{
    m_entries.clear();
    m_count = 0;
    m_bits.clearAll();
}

_OBJECT* CObjectSector::getObjectAt(int32_t i) const
{
    if (i < 0 || i >= int32_t(m_entries.size()))
        return nullptr;
    // An entry can give null inside the valid range when its object is gone or flagged for
    // removal, so a loop over a cell must skip nulls and not stop at them.
    return getRefObjectValid(m_entries[size_t(i)]);
}

void CObjectSector::restore(const uint8_t* bits, std::vector<_REFOBJ> entries, int32_t count)
{
    // The source must hold at least byteCount() bytes. Bits, entries and count are taken as given
    // and must agree with each other.
    std::copy(bits, bits + m_bits.byteCount(), m_bits.data());
    m_entries = std::move(entries);
    m_count = count;
}

// ---- COpsIdSector ----

int32_t COpsIdSector::find(int32_t opsId) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].opsId == opsId)
            return int32_t(i);
    }
    return -1;
}

void COpsIdSector::add(const _OBJECT* object)
{
    if (!object)
        return;
    if (object->sOpsId == 0)
        _exception::raise("adding opsid 0 to sectors...");
    const int32_t i = find(object->sOpsId);
    if (i >= 0) {
        // Objects sharing an opsid share one entry, which takes the extension handle of the
        // latest. Two adds of opsid 70000 give one entry with count 2, and m_count rises by 1
        // only.
        ++m_entries[size_t(i)].count;
        m_entries[size_t(i)].hObjExt = object->hObjExt;
        return;
    }
    m_entries.push_back({object->sOpsId, 1, object->hObjExt});
    ++m_count;
}

int32_t COpsIdSector::remove(const _OBJECT* object)
{
    const int32_t i = object ? find(object->sOpsId) : -1;
    if (i < 0)
        return -1;
    // The entry goes with its last object: from count 2, the first removal leaves 1 and the second
    // erases it. Both return 0; -1 means the opsid was not found.
    if (--m_entries[size_t(i)].count < 1) {
        m_entries.erase(m_entries.begin() + i);
        --m_count;
    }
    return 0;
}

void COpsIdSector::clear()
{
    m_entries.clear();
    m_count = 0;
}

void COpsIdSector::restore(std::vector<_OPSIDENTRY> entries, int32_t count)
{
    m_entries = std::move(entries);
    m_count = count;
}

bool COpsIdSector::isShown() const
{
    // A detached extension record hides the cell; a freed one reads as detached.
    const CSlotStore<_OBJEXT>& records = objectWorld().objExts;
    // Entries without an extension handle have no say, so a cell that is empty or holds only such
    // entries is shown.
    for (const _OPSIDENTRY& entry : m_entries) {
        if (!entry.hObjExt)
            continue;
        const _OBJEXT* ext = records.peek(entry.hObjExt);
        if (!ext || ext->sMemberCount == kObjExtDetached)
            return false;
    }
    return true;
}

// ---- CSectors ----

void CSectors::create(int32_t rows, int32_t columns, const Factory& factory)
{
    // Runs before the size check, so a zero or negative size leaves an empty, unbuilt grid.
    clear();
    if (rows <= 0 || columns <= 0)
        return;
    m_rows = rows;
    m_columns = columns;
    m_cells.reserve(size_t(rows) * size_t(columns));
    // Cells are stored row by row, the order getCellAt relies on: with 4 columns, i = 5 becomes
    // column 1, row 1, and 1 + 1 * 4 is 5 again.
    for (int32_t i = 0; i < rows * columns; ++i)
        m_cells.push_back(factory(i % columns, i / columns));
    m_built = 1;
}

void CSectors::restoreHead(int32_t cellWidth, int32_t cellHeight, uint8_t built)
{
    // Leaves rows, columns and cells alone.
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_built = built;
}

CSector* CSectors::getCellAt(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return nullptr;
    return m_cells[size_t(column) + size_t(row) * size_t(m_columns)].get();
}

CSector* CSectors::getSectorAt(int32_t x, int32_t y) const
{
    return getCellAt(x / m_cellWidth, y / m_cellHeight);
}

void CSectors::clear()
{
    m_built = 0;
    m_cells.clear();
    m_rows = 0;
    m_columns = 0;
}

void CPartyObjectSectors::createForMap(int32_t width, int32_t height)
{
    // The extra row and column cover the remainder of the division and the far edge: a map exactly
    // 3 cells wide gets 4 columns.
    create(height / kSectorCellSize + 1, width / kSectorCellSize + 1,
           [](int32_t c, int32_t r) { return std::make_unique<CObjectSector>(c, r); });
}

void COpsIdSectors::createForMap(int32_t width, int32_t height)
{
    create(height / kSectorCellSize + 1, width / kSectorCellSize + 1,
           [](int32_t c, int32_t r) { return std::make_unique<COpsIdSector>(c, r); });
}

// ---- filing ----

void objectFilingPosition(const _OBJECT& object, int32_t& x, int32_t& y)
{
    x = truncateToLong(double(objectMapX(object)));
    // Height shifts the filing position towards smaller y: a height of 117.6 files the object
    // about 100 units further up than its map position.
    y = truncateToLong(double(objectMapY(object)) - double(object.fHeight) / 1.176);
}

void sectorsInsertObject(CSectors& grid, _OBJECT* object)
{
    insertFiled<CObjectSector>(grid, object);
}

void sectorsRemoveObject(CSectors& grid, _OBJECT* object)
{
    removeFiled<CObjectSector>(grid, object);
}

void sectorsUpdateObject(_OBJECT* object, CSectors& grid)
{
    if (!object)
        return;
    updateFiling<CObjectSector>(
        object, grid, [object](CObjectSector& cell) { cell.remove(object); },
        [object](CObjectSector& cell) { cell.add(object); });
}

void sectorsClearCells(CSectors& grid)
{
    // Empties the cells but keeps the grid. The cast is unchecked, so the grid must consist of
    // CObjectSector cells.
    for (const std::unique_ptr<CSector>& cell : grid.cells())
        static_cast<CObjectSector*>(cell.get())->clear();
}

void opsIdSectorsInsertObject(CSectors& grid, _OBJECT* object)
{
    insertFiled<COpsIdSector>(grid, object);
}

void opsIdSectorsRemoveObject(CSectors& grid, _OBJECT* object)
{
    removeFiled<COpsIdSector>(grid, object);
}

void opsIdSectorsUpdateObject(CSectors& grid, _OBJECT* object)
{
    if (!object)
        return;
    // Leaving and joining both use the object's current opsid, so the opsid must not change while
    // the object is filed.
    updateFiling<COpsIdSector>(
        object, grid, [object](COpsIdSector& cell) { cell.remove(object); },
        [object](COpsIdSector& cell) { cell.add(object); });
}

void opsIdLastPosInsert(CSectors& grid, _OBJECT* object, int32_t x, int32_t y)
{
    COpsIdSector* cell = object ? opsIdCell(grid, x, y) : nullptr;
    // Adds only an opsid the cell lacks, so repeated inserts don't raise the count and one removal
    // drops the entry.
    if (cell && cell->find(object->sOpsId) < 0)
        cell->add(object);
}

void opsIdLastPosRemove(CSectors& grid, _OBJECT* object, int32_t x, int32_t y)
{
    // No position is stored for this grid here, so the caller must pass coordinates in the cell
    // used for the insert.
    if (COpsIdSector* cell = object ? opsIdCell(grid, x, y) : nullptr)
        cell->remove(object);
}

void opsIdSectorsClearCells(CSectors& grid)
{
    for (const std::unique_ptr<CSector>& cell : grid.cells())
        static_cast<COpsIdSector*>(cell.get())->clear();
}

}  // namespace zq
