#pragma once
// Sector grids: the map cut into cells of 256 by 256 map units, each cell holding the objects (or
// the placed-object ids, "opsids") that stand in it. Each object remembers, per grid, the position
// at which it was filed, so that moving and removing it need no search.

#include "objects/records/object.h"
#include "zqgen_lib/containers/bitarray.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zq {

inline constexpr int32_t kSectorCellSize = 256;

// Grid indices into the object's filing positions.
enum SectorGridIndex : int16_t {
    kGridParty = 0,
    kGridFurther = 1,   // "ssectors"
    kGridTerrain = 2,   // "tsectors"
    kGridOpsId = 3,     // "osectors"
    kGridOpsIdLast = 4, // "osectors_lp"
    kGridProbe = 5,     // "pbsectors"
};

class CSector {
public:
    CSector(int32_t column, int32_t row) : m_column(column), m_row(row) {}
    virtual ~CSector() = default;
    int32_t column() const { return m_column; }
    int32_t row() const { return m_row; }

private:
    int32_t m_column;
    int32_t m_row;
};

class CObjectSector : public CSector {
public:
    CObjectSector(int32_t column, int32_t row);
    void add(const _OBJECT* object);
    void remove(const _OBJECT* object);
    void clear();
    // The object of entry i while the reference resolves, else null.
    _OBJECT* getObjectAt(int32_t i) const;
    int32_t getCount() const { return m_count; }
    const std::vector<_REFOBJ>& entries() const { return m_entries; }
    const CBitArray& bits() const { return m_bits; }
    // The saved state: the membership bits (as many bytes as the array holds), the entries and
    // the count.
    void restore(const uint8_t* bits, std::vector<_REFOBJ> entries, int32_t count);

private:
    CBitArray m_bits;
    std::vector<_REFOBJ> m_entries;
    int32_t m_count = 0;
};

struct _OPSIDENTRY {
    int32_t opsId = 0;
    int32_t count = 0;
    uint32_t hObjExt = 0;  // extension record of the last object filed with it
};

class COpsIdSector : public CSector {
public:
    using CSector::CSector;
    int32_t find(int32_t opsId) const;
    void add(const _OBJECT* object);
    // -1 when the opsid had no entry, else 0.
    int32_t remove(const _OBJECT* object);
    void clear();
    bool isShown() const;
    int32_t getCount() const { return m_count; }
    const std::vector<_OPSIDENTRY>& entries() const { return m_entries; }
    void restore(std::vector<_OPSIDENTRY> entries, int32_t count);

private:
    std::vector<_OPSIDENTRY> m_entries;
    int32_t m_count = 0;
};

class CSectors {
public:
    using Factory = std::function<std::unique_ptr<CSector>(int32_t column, int32_t row)>;

    explicit CSectors(int16_t index = kGridParty) : m_index(index) {}
    virtual ~CSectors() = default;

    void create(int32_t rows, int32_t columns, const Factory& factory);
    CSector* getCellAt(int32_t column, int32_t row) const;
    CSector* getSectorAt(int32_t x, int32_t y) const;
    void clear();

    int16_t index() const { return m_index; }
    int32_t rows() const { return m_rows; }
    int32_t columns() const { return m_columns; }
    int32_t cellWidth() const { return m_cellWidth; }
    int32_t cellHeight() const { return m_cellHeight; }
    bool built() const { return m_built != 0; }
    // The saved cell size and built flag (the cells stay).
    void restoreHead(int32_t cellWidth, int32_t cellHeight, uint8_t built);
    const std::vector<std::unique_ptr<CSector>>& cells() const { return m_cells; }

private:
    int16_t m_index;
    int32_t m_cellWidth = kSectorCellSize;
    int32_t m_cellHeight = kSectorCellSize;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    uint8_t m_built = 0;
    std::vector<std::unique_ptr<CSector>> m_cells;  // entry column + row * columns
};

class CPartyObjectSectors : public CSectors {
public:
    using CSectors::CSectors;
    // Creates the cells of a map of width by height map units.
    void createForMap(int32_t width, int32_t height);
};

class COpsIdSectors : public CSectors {
public:
    using CSectors::CSectors;
    void createForMap(int32_t width, int32_t height);
};

class COpsIdSectors_lastPos : public COpsIdSectors {
public:
    using COpsIdSectors::COpsIdSectors;
};

// The filing position of an object: its map point lifted by height / 1.176.
void objectFilingPosition(const _OBJECT& object, int32_t& x, int32_t& y);

// Object grids.
void sectorsInsertObject(CSectors& grid, _OBJECT* object);
void sectorsRemoveObject(CSectors& grid, _OBJECT* object);
void sectorsUpdateObject(_OBJECT* object, CSectors& grid);
void sectorsClearCells(CSectors& grid);

// Opsid grids ("osectors" with the object operations; "osectors_lp" by a given last position).
void opsIdSectorsInsertObject(CSectors& grid, _OBJECT* object);
void opsIdSectorsRemoveObject(CSectors& grid, _OBJECT* object);
void opsIdSectorsUpdateObject(CSectors& grid, _OBJECT* object);
void opsIdLastPosInsert(CSectors& grid, _OBJECT* object, int32_t x, int32_t y);
void opsIdLastPosRemove(CSectors& grid, _OBJECT* object, int32_t x, int32_t y);
void opsIdSectorsClearCells(CSectors& grid);

}  // namespace zq
