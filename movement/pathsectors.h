#pragma once
// Path sectors: the level cut into squares of 16 x 16 route cells, each with its free cells
// grouped into regions that reach a portal on the sector's edges; the portals are the nodes of a
// graph whose links join the portals of one region. One grid for small units (obstacles as they
// are) and one for large units (obstacles grown by one cell).

#include "movement/pathnode.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

// A portal: sector-local cell (0 .. 16; bottom and right portals lie on the next sector's first
// row or column), side and region label.
struct _portal {
    enum Side : int16_t { kTop = 1, kBottom = 2, kLeft = 3, kRight = 4 };
    int16_t x = 0;
    int16_t y = 0;
    int16_t side = 0;
    int16_t region = 0;
};

class CPathSector {
public:
    static constexpr int32_t kBufferSize = 19;
    static constexpr uint8_t kBlocked = 255;
    static constexpr uint8_t kNoRegion = 0;

    CPathSector();
    virtual ~CPathSector() = default;
    CPathSector(const CPathSector&) = delete;
    CPathSector& operator=(const CPathSector&) = delete;

    // Buffer cell (i, j) covers route cell (16 sx - 1 + i, 16 sy - 1 + j).
    CMemRectBuffer& regions() { return m_regions; }
    uint8_t regionAt(int32_t i, int32_t j) const;
    const std::vector<_portal>& portals() const { return m_portals; }
    int16_t regionCount() const { return m_regionCount; }

    // Fills the buffer from the source cells (255 blocked), grows obstacles when asked, closes the
    // outer ring, finds the portals and labels their regions.
    void build(const uint8_t (&cells)[kBufferSize][kBufferSize], bool grow);

private:
    void growBlocked();
    void closeRing();
    void findPortals();
    void scanEdge(bool horizontal, int32_t line, _portal::Side side);
    void addPortal(const _portal& portal);
    void labelRegions();

    std::vector<_portal> m_portals;
    CMemRectBuffer m_regions;
    int16_t m_regionCount = 0;
};

class CPathSectors {
public:
    static constexpr int16_t kSectorSize = 256;
    static constexpr int32_t kCellsPerSector = 16;
    static constexpr int32_t kCellSize = 16;
    static constexpr int32_t kSpiralCells = 256;
    static constexpr int16_t kSmallUnits = 1;
    static constexpr int16_t kLargeUnits = 3;

    CPathSectors() = default;
    virtual ~CPathSectors() = default;
    CPathSectors(const CPathSectors&) = delete;
    CPathSectors& operator=(const CPathSectors&) = delete;

    // The level's 32-bit cell attribute grid, one cell per 16 x 16 map units (not owned).
    void setLevel(CMemRectBuffer* attributes) { m_level = attributes; }
    // Frees sectors and nodes, sizes the grid from the level and creates empty sectors.
    void clear(int16_t unitClass);
    void buildSector(int32_t sx, int32_t sy);
    void buildAll();
    void buildNodes();

    // The region of the cell at (x, y) map units; unset when there is none.
    _regionref getRegionAt(int32_t x, int32_t y) const;
    _regionref getRegionAtCell(int32_t cx, int32_t cy) const;
    // The first region in the 256 spiral cells around (x, y); stores its offset as the last one.
    _regionref findNearestRegion(int32_t x, int32_t y);

    CPathSector* sectorAt(int32_t sx, int32_t sy) const;
    void lastOffset(int16_t& dx, int16_t& dy) const { dx = m_lastDx; dy = m_lastDy; }
    int16_t columns() const { return m_columns; }
    int16_t rows() const { return m_rows; }
    int16_t unitClass() const { return m_unitClass; }
    int16_t sectorSize() const { return m_sectorSize; }
    _pathnodesystem& nodes() { return m_nodes; }
    const _pathnodesystem& nodes() const { return m_nodes; }

private:
    uint32_t attributeAt(int32_t cx, int32_t cy) const;

    _pathnodesystem m_nodes;
    int16_t m_sectorSize = kSectorSize;
    int16_t m_columns = 0;
    int16_t m_rows = 0;
    int16_t m_unitClass = kSmallUnits;
    int16_t m_lastDx = 0;
    int16_t m_lastDy = 0;
    std::vector<std::unique_ptr<CPathSector>> m_sectors;
    CMemRectBuffer* m_level = nullptr;
};

}  // namespace zq
