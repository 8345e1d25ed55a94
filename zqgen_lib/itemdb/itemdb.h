#pragma once
// The item database: the table of typed cells from which the game reads every property of every
// object type, one item (row) per type and one property (column) per property number.
//
// The table is sparse: the items of a class share a column map that gives, for each property,
// the index of its cell in the item's cell list (-1: the class has no such property), so an item
// stores only the cells it has. Reads are by number (item, property, value index) and never fail:
// an absent item, property or value answers 0, 0.0, null or the empty text.
//
// The binary file "bmdb.idb" (no magic, no version, no padding; little-endian):
//
//   int16  propertyCount P
//   int16  itemCount I
//   I name records, then P name records:  uint8 unused, int16 length L (counts the zero,
//                                         L <= 1024), L bytes: the name and its zero
//   int16  classCount C
//   C column maps of P int16 each
//   I item records:  int16 classIndex, int16 cellCount N, N cells
//
//   cell:  uint8 type, then by type:
//     0 long       int32                        4 parameter long   int16 id, float low, float high
//     1 float      float                        5 parameter float  int16 id, float low, float high
//     2 text       int16 L (counts the zero,    6 random (rand)    int16 N, N × int32 choices
//                  L <= 16384), L bytes         7 random (source)  int16 N, N × int32 choices
//     3 list       int16 N, N cells
//
// Reading checks every count and length against the bytes that remain, and that nothing follows
// the last item; a damaged file (unknown type byte, truncation, over-long text, trailing bytes) is
// reported with the byte where the damage was found and leaves the database as it was.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/text/string.h"

namespace zq {

// One item: its class and its cells (owned; entries may be null).
struct _IDBITEM {
    _IDBITEM() = default;
    _IDBITEM(const _IDBITEM&) = delete;
    _IDBITEM& operator=(const _IDBITEM&) = delete;
    ~_IDBITEM();

    int16_t classIndex = 0;
    int16_t cellCount = 0;
    std::vector<CIDbCell*> cells;
};

// A saved value of a cell, restored when the next level is set up.
struct _IDBJOURNALENTRY {
    CIDbCell* cell = nullptr;
    int32_t savedLong = 0;
    float savedFloat = 0.0f;
};

// Why a read of the item file failed.
struct ItemDbReadError {
    bool opened = false;  // false: the file could not be opened or read at all
    size_t offset = 0;    // the byte where the damage was found
    size_t size = 0;      // the file's length in bytes
    std::string reason;   // what is wrong there ("unexpected end of the file", "bad class count 18" ...)
};

class CItemDb {
public:
    using LongParameterSource = std::function<int32_t(int16_t parameterId)>;
    using FloatParameterSource = std::function<float(int16_t parameterId)>;
    using ChoiceSource = std::function<uint32_t()>;

    CItemDb();
    CItemDb(const CItemDb&) = delete;
    CItemDb& operator=(const CItemDb&) = delete;
    virtual ~CItemDb();

    // Reads the binary item file (`name`, or the file read last when null). False when the file
    // cannot be opened or is damaged; the contents then stay as they were. A damaged file is raised
    // as a library error ("CItemDb::readFile () - <reason> at byte <n>...") unless `error` is given,
    // which then receives the description instead (also of a file that cannot be opened).
    bool readFile(const char* name, ItemDbReadError* error = nullptr);
    // Reads the binary item layout from memory (as readFile does after opening the file).
    bool readBytes(const uint8_t* data, size_t size, ItemDbReadError* error = nullptr);
    // Empties names, journal, column maps and items; the counts keep their values.
    void clear();

    // ---- look-ups (never fail) ----
    // Address of the item's cell pointer for the property; null when the item or property is absent.
    CIDbCell* const* cellSlot(int16_t item, int16_t property) const
    {
        if (item < 0 || static_cast<size_t>(item) >= items.size())
            return nullptr;
        const _IDBITEM* record = items[static_cast<size_t>(item)].get();
        if (!record || record->classIndex < 0 || static_cast<size_t>(record->classIndex) >= columnMaps.size())
            return nullptr;
        const std::vector<int16_t>& map = columnMaps[static_cast<size_t>(record->classIndex)];
        if (property < 0 || static_cast<size_t>(property) >= map.size())
            return nullptr;
        const int16_t index = map[static_cast<size_t>(property)];
        if (index < 0 || static_cast<size_t>(index) >= record->cells.size())
            return nullptr;
        return &record->cells[static_cast<size_t>(index)];
    }
    CIDbCell* getCell(int16_t item, int16_t property) const
    {
        CIDbCell* const* slot = cellSlot(item, property);
        return slot ? *slot : nullptr;
    }
    int32_t getLong(int16_t item, int16_t property, int16_t n) const
    {
        const CIDbCell* cell = getCell(item, property);
        return cell ? cell->getLong(n) : 0;
    }
    float getFloat(int16_t item, int16_t property, int16_t n) const
    {
        const CIDbCell* cell = getCell(item, property);
        return cell ? cell->getFloat(n) : 0.0f;
    }
    const char* getString(int16_t item, int16_t property, int16_t n) const
    {
        const CIDbCell* cell = getCell(item, property);
        return cell ? cell->getString(n) : nullptr;
    }
    const char* getStringOrEmpty(int16_t item, int16_t property, int16_t n) const
    {
        const char* text = getString(item, property, n);
        return text ? text : "";
    }
    int32_t getCount(int16_t item, int16_t property) const
    {
        const CIDbCell* cell = getCell(item, property);
        return cell ? cell->getCount() : 0;
    }
    int32_t getLongAt2D(int16_t item, int16_t property, int16_t a, int16_t b, int16_t width) const;
    float getFloatAt2D(int16_t item, int16_t property, int16_t a, int16_t b, int16_t width) const;
    const char* getStringAt2D(int16_t item, int16_t property, int16_t a, int16_t b, int16_t width) const;
    CIDbCell* getSubCell(int16_t item, int16_t property, int16_t i) const;
    CIDbCell* getSubSubCell(int16_t item, int16_t property, int16_t i, int16_t j) const;
    CIDbCell* getSubSubSubCell(int16_t item, int16_t property, int16_t i, int16_t j, int16_t k) const;
    int32_t getSubSubLong(int16_t item, int16_t property, int16_t i, int16_t j, int16_t n) const;
    float getSubSubFloat(int16_t item, int16_t property, int16_t i, int16_t j, int16_t n) const;
    int32_t getSubSubRandomLong(int16_t item, int16_t property, int16_t i, int16_t j) const;
    int32_t getSubSubSubRandomLong(int16_t item, int16_t property, int16_t i, int16_t j, int16_t k) const;
    float getSubSubRandomFloat(int16_t item, int16_t property, int16_t i, int16_t j) const;
    float getSubSubSubRandomFloat(int16_t item, int16_t property, int16_t i, int16_t j, int16_t k) const;
    // First value index whose getLong equals x; -1 when none.
    int32_t findLong(int16_t item, int16_t property, int32_t x) const;
    // True when the item exists and has at least one cell.
    bool hasItem(int16_t item) const;
    // The text of item 0, property 0, value 0 as a number cut to 16 bits; 0 when absent.
    int16_t getFirstNumber() const;

    // ---- changes ----
    // Stores `cell` as value n of a multi-value cell, or in the item's slot for the property.
    // Answers whether it was stored (the database then owns it; otherwise the caller keeps it).
    bool setCell(int16_t item, int16_t property, int16_t n, CIDbCell* cell);
    // Deletes the property's cell (whatever it is) and stores `cell` in its place. Answers whether
    // the property is mapped for the item (the database then owns the cell).
    bool replaceCell(int16_t item, int16_t property, CIDbCell* cell);
    // Deletes value n of a multi-value cell, or the cell itself.
    void deleteValue(int16_t item, int16_t property, int16_t n);

    // Value journal: saves the value of a long or float cell (other types are ignored) ...
    void backupCellValue(CIDbCell* cell);
    // ... and writes every saved value back, newest first (so the oldest wins), then empties it.
    void restoreCellValues();

    int16_t itemCount = 0;
    int16_t propertyCount = 0;
    std::vector<_string> itemNames;
    std::vector<_string> propertyNames;
    std::vector<std::vector<int16_t>> columnMaps;  // empty = no map
    std::vector<std::unique_ptr<_IDBITEM>> items;  // null = no such item
    _string fileName;
    std::vector<_IDBJOURNALENTRY> valueJournal;
    LongParameterSource longParameterSource;
    FloatParameterSource floatParameterSource;
    ChoiceSource choiceSource;

protected:
    // Drops journal entries of `cell` and of the cells inside it (before it is deleted).
    void forgetCell(const CIDbCell* cell);
};

}  // namespace zq
