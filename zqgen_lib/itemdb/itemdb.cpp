// CItemDb: reading the binary item file, the cell look-ups by item, property and sub-cell, and cell
// edits with backups.

#include "zqgen_lib/itemdb/itemdb.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/file.h"
#include "zqgen_lib/itemdb/idbreader.h"
#include "zqgen_lib/itemdb/itemdbchanges.h"

namespace zq {

namespace {

// Loads the item database from a file, finds cells in it and edits them. readFile fetches the
// bytes; readBytes builds the new contents aside and swaps them in only when the whole input has
// proved well formed. The look-ups go from item and property to a cell and then down through its
// sub-cells. Edits work on the slot that holds a cell. The journal keeps raw pointers to cells, so
// an edit takes a cell out of it before deleting the cell. Loading, clearing and editing raise one
// change counter shared by all databases.
std::atomic<uint32_t> g_itemDbChanges{0};

}  // namespace

uint32_t itemDbChangeCount()
{
    return g_itemDbChanges.load(std::memory_order_relaxed);
}

void noteItemDbChange()
{
    // Relaxed order counts each call exactly but does not order the cell data around it. The
    // counter also moves for edits that fail and wraps to 0 after 4294967295, so compare two
    // readings for equality, not for size.
    g_itemDbChanges.fetch_add(1, std::memory_order_relaxed);
}

_IDBITEM::~_IDBITEM()
{
    // The item owns its cells; deleting an empty (null) slot does nothing.
    for (CIDbCell* cell : cells)
        delete cell;
}

CItemDb::CItemDb() = default;

CItemDb::~CItemDb()
{
    clear();
}

void CItemDb::clear()
{
    noteItemDbChange();
    itemNames.clear();
    propertyNames.clear();
    // The entries point to cells the items own, so none may outlive the items.clear() below.
    valueJournal.clear();
    columnMaps.clear();
    items.clear();
}

bool CItemDb::readFile(const char* name, ItemDbReadError* error)
{
    // A null name reads the previously named file again. A given name is kept even when opening it
    // then fails.
    if (name)
        fileName = name;
    _file file;
    // Without an error record, a file that cannot be opened is reported by the false result alone,
    // while one that cannot be read or is damaged also goes to _exception::raise.
    if (!fileName.hasText() || !file.open("rb", fileName.c_str())) {
        if (error)
            *error = ItemDbReadError{false, 0, 0, "cannot be opened"};
        return false;
    }
    const char* bytes = file.readAll(0);
    if (!bytes) {
        if (error)
            *error = ItemDbReadError{false, 0, 0, "cannot be read"};
        else
            _exception::raise(_string().format("CItemDb::readFile () - %s could not be read...", fileName.c_str()));
        return false;
    }
    return readBytes(reinterpret_cast<const uint8_t*>(bytes), static_cast<size_t>(file.getReadAllSize()), error);
}

bool CItemDb::readBytes(const uint8_t* data, size_t size, ItemDbReadError* error)
{
    noteItemDbChange();
    CIdbReader reader(data, size);
    int16_t properties = 0;
    int16_t itemTotal = 0;
    // The reads need no test of their own: a failed reader refuses the later ones, and the counts
    // then keep their 0.
    reader.readI16(properties);
    reader.readI16(itemTotal);
    if (!reader.failed() && (properties < 0 || itemTotal < 0))
        reader.fail(0, "negative item or property count");

    std::vector<_string> newItemNames;
    std::vector<_string> newPropertyNames;
    std::string name;
    for (int16_t i = 0; i < itemTotal && !reader.failed(); ++i) {
        // One byte stands before each name; it is passed over and its value is not used.
        if (reader.skip(1) && reader.readText(name, CIdbCell::kMaxNameLength))
            newItemNames.emplace_back(name.c_str());
    }
    for (int16_t p = 0; p < properties && !reader.failed(); ++p) {
        if (reader.skip(1) && reader.readText(name, CIdbCell::kMaxNameLength))
            newPropertyNames.emplace_back(name.c_str());
    }

    int16_t classCount = 0;
    const size_t classCountAt = reader.position();
    reader.readI16(classCount);
    // For a negative property count the cast gives a huge number, but the reader has already
    // failed by then and the value goes unused.
    const size_t mapBytes = static_cast<size_t>(properties) * 2;
    // Checked before any map is built: 3 classes with 10 properties need 3 × 10 × 2 = 60 bytes.
    if (!reader.failed() && classCount < 0)
        reader.fail(classCountAt, "bad class count " + std::to_string(classCount));
    else if (!reader.failed() && static_cast<size_t>(classCount) * mapBytes > reader.remaining())
        reader.fail(classCountAt, "bad class count " + std::to_string(classCount) + ": their column maps need " +
                                      std::to_string(static_cast<size_t>(classCount) * mapBytes) + " bytes, " +
                                      std::to_string(reader.remaining()) + " are left");
    std::vector<std::vector<int16_t>> newMaps;
    for (int16_t c = 0; c < classCount && !reader.failed(); ++c) {
        std::vector<int16_t> map(static_cast<size_t>(properties), -1);
        for (int16_t& entry : map)
            reader.readI16(entry);
        newMaps.push_back(std::move(map));
    }

    std::vector<std::unique_ptr<_IDBITEM>> newItems;
    for (int16_t i = 0; i < itemTotal && !reader.failed(); ++i) {
        auto record = std::make_unique<_IDBITEM>();
        int16_t cellCount = 0;
        reader.readI16(record->classIndex);
        const size_t cellCountAt = reader.position();
        reader.readI16(cellCount);
        if (reader.failed())
            break;
        if (cellCount < 0) {
            reader.fail(cellCountAt, "bad cell count " + std::to_string(cellCount));
            break;
        }
        record->cellCount = cellCount;
        // A cell takes at least its type byte, so the bytes left cap the reservation when the
        // count promises more cells than the file can hold.
        record->cells.reserve(std::min<size_t>(static_cast<size_t>(cellCount), reader.remaining()));
        for (int16_t k = 0; k < cellCount && !reader.failed(); ++k) {
            CIDbCell* cell = CIdbCell::readCell(*this, reader);
            // A damaged cell arrives as null and is stored as such; the failed reader then ends
            // the loops, and the new items are thrown away on return.
            record->cells.push_back(cell);
        }
        newItems.push_back(std::move(record));
    }

    // Bytes left over mean that the counts and the contents disagree, so the input is refused
    // although each cell could be read.
    if (!reader.failed() && reader.remaining() > 0)
        reader.fail(reader.position(), std::to_string(reader.remaining()) + " bytes after the last item");
    if (reader.failed()) {
        if (error)
            *error = ItemDbReadError{true, reader.errorAt(), size, reader.error()};
        else
            _exception::raise(_string().format("CItemDb::readFile () - %s at byte %zu...", reader.error().c_str(),
                                               reader.errorAt()));
        return false;
    }

    // Nothing below can reject the input, so the old contents may go now; a read that failed above
    // has left them as they were. Cells with an owner point to this database, not to the item
    // list, so they stay valid when the list is moved in.
    clear();
    propertyCount = properties;
    itemCount = itemTotal;
    itemNames = std::move(newItemNames);
    propertyNames = std::move(newPropertyNames);
    columnMaps = std::move(newMaps);
    items = std::move(newItems);
    return true;
}

// ---- look-ups -------------------------------------------------------------------------------

namespace {

int16_t index2D(int16_t a, int16_t b, int16_t width)
{
    // Treats the values of a cell as rows of `width` values, one row after the other: a = 2, b =
    // 1, width = 5 gives value 11. The result has to fit int16_t.
    return static_cast<int16_t>(a * width + b);
}

}  // namespace

int32_t CItemDb::getLongAt2D(int16_t item, int16_t property, int16_t a, int16_t b, int16_t width) const
{
    return getLong(item, property, index2D(a, b, width));
}

float CItemDb::getFloatAt2D(int16_t item, int16_t property, int16_t a, int16_t b, int16_t width) const
{
    return getFloat(item, property, index2D(a, b, width));
}

const char* CItemDb::getStringAt2D(int16_t item, int16_t property, int16_t a, int16_t b, int16_t width) const
{
    return getStringOrEmpty(item, property, index2D(a, b, width));
}

CIDbCell* CItemDb::getSubCell(int16_t item, int16_t property, int16_t i) const
{
    const CIDbCell* cell = getCell(item, property);
    // A miss is passed on as null, so the deeper look-ups built on this one stop at the first
    // absent level and answer null or their default.
    return cell ? cell->getCell(i) : nullptr;
}

CIDbCell* CItemDb::getSubSubCell(int16_t item, int16_t property, int16_t i, int16_t j) const
{
    const CIDbCell* cell = getSubCell(item, property, i);
    return cell ? cell->getCell(j) : nullptr;
}

CIDbCell* CItemDb::getSubSubSubCell(int16_t item, int16_t property, int16_t i, int16_t j, int16_t k) const
{
    const CIDbCell* cell = getSubSubCell(item, property, i, j);
    return cell ? cell->getCell(k) : nullptr;
}

int32_t CItemDb::getSubSubLong(int16_t item, int16_t property, int16_t i, int16_t j, int16_t n) const
{
    const CIDbCell* cell = getSubSubCell(item, property, i, j);
    return cell ? cell->getLong(n) : 0;
}

float CItemDb::getSubSubFloat(int16_t item, int16_t property, int16_t i, int16_t j, int16_t n) const
{
    const CIDbCell* cell = getSubSubCell(item, property, i, j);
    return cell ? cell->getFloat(n) : 0.0f;
}

int32_t CItemDb::getSubSubRandomLong(int16_t item, int16_t property, int16_t i, int16_t j) const
{
    return CIDbCell::getRandomLong(getSubSubCell(item, property, i, j));
}

int32_t CItemDb::getSubSubSubRandomLong(int16_t item, int16_t property, int16_t i, int16_t j, int16_t k) const
{
    return CIDbCell::getRandomLong(getSubSubSubCell(item, property, i, j, k));
}

float CItemDb::getSubSubRandomFloat(int16_t item, int16_t property, int16_t i, int16_t j) const
{
    return CIDbCell::getRandomFloat(getSubSubCell(item, property, i, j));
}

float CItemDb::getSubSubSubRandomFloat(int16_t item, int16_t property, int16_t i, int16_t j, int16_t k) const
{
    return CIDbCell::getRandomFloat(getSubSubSubCell(item, property, i, j, k));
}

int32_t CItemDb::findLong(int16_t item, int16_t property, int32_t x) const
{
    const CIDbCell* cell = getCell(item, property);
    if (!cell)
        return -1;
    const int32_t count = cell->getCount();
    // getLong takes an int16_t index, so the search cannot go past value 32767.
    for (int32_t i = 0; i < count && i <= INT16_MAX; ++i) {
        if (cell->getLong(static_cast<int16_t>(i)) == x)
            return i;
    }
    return -1;
}

bool CItemDb::hasItem(int16_t item) const
{
    if (item < 0 || static_cast<size_t>(item) >= items.size())
        return false;
    const _IDBITEM* record = items[static_cast<size_t>(item)].get();
    // An item number in range whose item has no cells counts as absent.
    return record && record->cellCount > 0;
}

int16_t CItemDb::getFirstNumber() const
{
    const char* text = getString(0, 0, 0);
    // atol reads the leading number and ignores the rest: "12 x" gives 12, and a text that does
    // not start with a number gives 0.
    return text ? static_cast<int16_t>(std::atol(text)) : 0;
}

// ---- changes --------------------------------------------------------------------------------

bool CItemDb::setCell(int16_t item, int16_t property, int16_t n, CIDbCell* cell)
{
    noteItemDbChange();
    CIDbCell* const* slot = cellSlot(item, property);
    if (!slot)
        return false;
    // n matters only when the slot holds a list; otherwise the new cell becomes the whole
    // property.
    if (*slot && (*slot)->isMultiValue())
        return (*slot)->setCell(n, cell);
    *const_cast<CIDbCell**>(slot) = cell;
    return true;
}

bool CItemDb::replaceCell(int16_t item, int16_t property, CIDbCell* cell)
{
    noteItemDbChange();
    // Without a slot nothing is stored and the caller still owns the cell; after a true result the
    // database owns it.
    CIDbCell* const* slot = cellSlot(item, property);
    if (!slot)
        return false;
    CIDbCell*& stored = *const_cast<CIDbCell**>(slot);
    // Must come before the delete: forgetCell walks the old cell and its sub-cells, and a journal
    // entry left behind would make restoreCellValues write to freed memory.
    forgetCell(stored);
    delete stored;
    stored = cell;
    return true;
}

void CItemDb::deleteValue(int16_t item, int16_t property, int16_t n)
{
    noteItemDbChange();
    CIDbCell* const* slot = cellSlot(item, property);
    if (!slot || !*slot)
        return;
    CIDbCell* cell = *slot;
    // Only in a list does n choose the value, and the list keeps its length with an empty slot
    // there. Any other cell is deleted whole, whatever n is.
    if (cell->isMultiValue()) {
        forgetCell(cell->getCell(n));
        cell->deleteValue(n);
        return;
    }
    forgetCell(cell);
    delete cell;
    *const_cast<CIDbCell**>(slot) = nullptr;
}

void CItemDb::backupCellValue(CIDbCell* cell)
{
    noteItemDbChange();
    if (!cell)
        return;
    // Only long and float values are saved; a cell of another type is ignored without a report.
    const int16_t type = cell->getType();
    if (type == CIDbCell::kTypeLong)
        valueJournal.push_back({cell, cell->getLong(0), 0.0f});
    else if (type == CIDbCell::kTypeFloat)
        valueJournal.push_back({cell, 0, cell->getFloat(0)});
}

void CItemDb::restoreCellValues()
{
    noteItemDbChange();
    // Runs backwards so that the oldest saved value wins when a cell was saved more than once:
    // saved at 10, set to 20, saved again and set to 30, it goes back to 20 and then to 10.
    for (auto it = valueJournal.rbegin(); it != valueJournal.rend(); ++it) {
        if (auto* longCell = dynamic_cast<CIDbCellLong*>(it->cell))
            longCell->value = it->savedLong;
        else if (auto* floatCell = dynamic_cast<CIDbCellFloat*>(it->cell))
            floatCell->value = it->savedFloat;
    }
    // The saved values are spent; the next round of changes needs new backups.
    valueJournal.clear();
}

void CItemDb::forgetCell(const CIDbCell* cell)
{
    // Ends the recursion at empty list slots, and spares the walk through a large list when
    // nothing is saved.
    if (!cell || valueJournal.empty())
        return;
    // Deleting a list deletes its sub-cells too, so their entries have to go as well, at any depth
    // of nesting.
    if (const auto* list = dynamic_cast<const CIDbCellMV*>(cell)) {
        const int32_t count = list->getCount();
        for (int32_t i = 0; i < count && i <= INT16_MAX; ++i)
            forgetCell(list->getCell(static_cast<int16_t>(i)));
    }
    // Removes all entries of the cell, since each backup of the same cell added one.
    std::erase_if(valueJournal, [cell](const _IDBJOURNALENTRY& entry) { return entry.cell == cell; });
}

}  // namespace zq
