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
    // The buffer's cells row by row (kBufferSize x kBufferSize), as regionAt reads them.
    const uint8_t* regionCells() const { return static_cast<const uint8_t*>(m_regions.getCells()); }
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

// The path nodes of a grid as flat arrays, made with the nodes: each node's cell, region slots and
// links by index (in the nodes' order), and the nodes that hold each region.
struct _pathnodeindex {
    std::vector<int16_t> cellX;
    std::vector<int16_t> cellY;
    std::vector<_regionref> refs;    // _pathnode::kRefSlots per node
    std::vector<int32_t> linkFirst;  // per node, one more at the end
    std::vector<int32_t> links;
    std::vector<double> linkLengths;  // the distance between the linked cells
    std::vector<int32_t> linkSteps;   // the same, truncated: what a flood adds to a whole distance
    std::vector<std::pair<uint64_t, int32_t>> byRegion;  // (region, node), sorted
    uint32_t serial = 0;  // a new number each time it is built, never used by another index

    int32_t size() const { return int32_t(cellX.size()); }
    bool holds(int32_t node, const _regionref& ref) const;
    // The first node (in the nodes' order) holding the region; -1 when none does (findPathNodeAt).
    int32_t nodeOf(const _regionref& ref) const;
    void build(const _pathnodesystem& nodes);
};

// A breadth-first flood over a grid's node index with the answers of the node system's flood
// (findPathNodeFrom: the same order, the same flood distances). A flood from a start node runs
// once over every node it reaches and is kept (a bounded number of starts, the least recently used
// going first; an index built again is flooded afresh): where the flood would have stopped at the
// target, the nodes taken and their distances are those of its first steps.
class CPathNodeFlood {
public:
    // keptNodes: the node records all kept floods may hold together (at least one flood is kept).
    explicit CPathNodeFlood(size_t keptNodes = kKeptNodes) : m_keptNodes(keptNodes) {}

    // Floods from start until it takes a node holding target; answers that node, -1 when none.
    int32_t flood(const _pathnodeindex& index, int32_t start, const _regionref& target);
    // Whether the last flood took the node, and its flood distance then.
    bool reached(int32_t node) const
    {
        if (!m_current)
            return false;
        const int32_t rank = m_current->nodes[size_t(node)].rank;
        return rank >= 0 && rank <= m_lastRank;
    }
    int32_t distance(int32_t node) const { return m_current ? m_current->nodes[size_t(node)].distance : 0; }
    // Floods kept (for checks).
    int32_t keptFloods() const { return int32_t(m_floods.size()); }
    // Nodes taken by the floods made so far (kept floods answer without any).
    int64_t nodesFlooded() const { return m_nodesFlooded; }
    // By default up to 2 MB of them: every start of a level of 256 x 256 cells.
    static constexpr size_t kKeptNodes = size_t(1) << 18;

private:
    // By node: the place it was taken in (-1: never) and its flood distance.
    struct Taken {
        int32_t rank = -1;
        int32_t distance = 0;
    };
    struct Flood {
        uint32_t serial = 0;
        int32_t start = -1;
        uint64_t used = 0;
        std::vector<Taken> nodes;
    };
    // Per index: its kept flood per start node (-1: none).
    struct Starts {
        uint32_t serial = 0;
        uint64_t used = 0;
        std::vector<int32_t> flood;
    };
    Flood& floodFrom(const _pathnodeindex& index, int32_t start);
    void floodAll(const _pathnodeindex& index, int32_t start, Flood& into);

    std::vector<Flood> m_floods;
    std::vector<Starts> m_starts;
    std::vector<int32_t> m_queue;
    std::vector<uint32_t> m_state;  // by node: m_stamp when queued
    uint32_t m_stamp = 0;
    uint64_t m_clock = 0;
    int64_t m_nodesFlooded = 0;
    const Flood* m_current = nullptr;
    int32_t m_lastRank = -1;
    size_t m_keptNodes = kKeptNodes;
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
    // The nodes as flat arrays, made with them.
    const _pathnodeindex& nodeIndex() const { return m_nodeIndex; }
    // Which build of the grid's sectors and nodes this is: a new number, never used by any grid
    // before, each time they are cleared, a sector is built or the nodes are, so that what was worked out from
    // them is known to be out of date.
    uint32_t buildNumber() const { return m_buildNumber; }

private:
    void nextBuild();

    uint32_t attributeAt(int32_t cx, int32_t cy) const;

    _pathnodesystem m_nodes;
    _pathnodeindex m_nodeIndex;
    int16_t m_sectorSize = kSectorSize;
    int16_t m_columns = 0;
    int16_t m_rows = 0;
    int16_t m_unitClass = kSmallUnits;
    int16_t m_lastDx = 0;
    int16_t m_lastDy = 0;
    std::vector<std::unique_ptr<CPathSector>> m_sectors;
    CMemRectBuffer* m_level = nullptr;
    uint32_t m_buildNumber = 0;
};

}  // namespace zq
