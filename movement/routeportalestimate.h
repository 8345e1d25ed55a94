#pragma once
// The estimate that leads a plan's search along its corridor: the path cost from every portal of
// the corridor's sectors to the goal over the portal graph (straight-line steps between the
// portals of one region, 2 per straight and 3 per diagonal cell as the route map counts), and for
// a cell the cheapest way to the goal through a portal of its own sector region. Walls between the
// cell and the goal count, so the search no longer fills the rooms that lie toward the goal but
// lead nowhere.

#include "movement/pathsectors.h"
#include "movement/routecostsectors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace zq {

class CRoutePortalEstimate {
public:
    // The distances to the goal cell (route cells) over the portals of the corridor's sectors of
    // the grid. False when the goal lies in no region of a corridor sector: estimate() then
    // answers the straight-line estimate.
    // A portal no wider than twice the band depth lies wholly in the cost band of its sides:
    // crossing it adds narrowToll (0 without a band).
    bool build(const CPathSectors& sectors, const std::vector<_corridorentry>& corridor, int32_t mapWidth,
               int32_t goalX, int32_t goalY, int32_t narrowToll);
    // Sizes the per-node and per-sector marks for the grid and lists its sectors' portal points
    // (level start), so that the first plan need not.
    void prepare(const CPathSectors& sectors, int32_t mapWidth);
    // Forgets the portal points of the grids (a new level: they are listed again when next used).
    void forgetSectors();
    // The estimated path cost from the cell (an index of the route map) to the goal.
    int32_t estimate(int32_t cell) const;
    // The same for the route cell (x, y). The first cell asked of a corridor sector works out
    // the estimates of all its cells at once; the rest are looked up.
    int32_t estimateAt(int32_t x, int32_t y) const
    {
        if (!m_ready || m_width <= 0)
            return m_width <= 0 ? 0 : straight(x, y);
        if ((x | y) >= 0) {
            const uint32_t sx = uint32_t(x) / kSectorCells;
            const uint32_t sy = uint32_t(y) / kSectorCells;
            if (sx >= uint32_t(m_columns) || sy >= uint32_t(m_rows))
                return straight(x, y);
            const int32_t block = m_block[size_t(sy) * size_t(m_columns) + sx];
            if (block >= 0) {
                const uint32_t cell = (uint32_t(y) % kSectorCells) * kSectorCells + uint32_t(x) % kSectorCells;
                const int32_t v = m_blocks[size_t(block) + cell];
                if (v >= 0)
                    return v;
            } else if (block == kOutsideCorridor) {
                return straight(x, y);
            }
        }
        return estimateRest(x, y);
    }
    // The same taken over every portal of the cell's sector, dominated ones included: slower, and
    // always equal to estimateAt (a check of the lists it keeps).
    int32_t estimateOverEveryPortal(int32_t x, int32_t y) const;
    void reset();
    // Portal points of the last build (those of its corridor's sectors inside the map).
    int32_t portalCount() const { return m_portalCount; }
    // The portal points of the last build with their sectors and distances to the goal (for checks).
    struct PortalDistance {
        int32_t x = 0;
        int32_t y = 0;
        int32_t sectorX = 0;
        int32_t sectorY = 0;
        int32_t region = 0;
        int32_t toll = 0;
        int32_t dist = 0;
    };
    std::vector<PortalDistance> portalDistances() const;

private:
    // A point of a sector's portal: its middle, and a wide span's two ends besides; the spans no
    // wider than the band on both sides are narrow.
    struct PortalPoint {
        int16_t x = 0;
        int16_t y = 0;
        int16_t region = 0;
        bool narrow = false;
        int32_t node = 0;    // of the grid: one per portal cell
        int32_t sector = 0;  // index of its sector in the grid
    };
    // A step of the portal graph within one sector region: to another portal cell of the region,
    // its straight-line cost and flags: the portal it reaches is narrow, or lies outside the map.
    struct Link {
        int32_t node = 0;
        int16_t cost = 0;
        int16_t flags = 0;
    };
    static constexpr int16_t kLinkNarrow = 1;
    static constexpr int16_t kLinkOutside = 2;
    // A point of a node as the graph's search reads it: its sector and its links inside the map.
    struct NodeEntry {
        int32_t sector = 0;
        int32_t linkFirst = 0;
        int32_t linkEnd = 0;
    };
    // The portal points of every sector of a grid, sector by sector (first: per sector index, one
    // more at the end), and the graph over them, worked out once per level: per node the points
    // that lie on its cell (one per sector that shares it), per point the links to the other
    // portal cells of its sector region.
    struct SectorPoints {
        const CPathSectors* sectors = nullptr;
        uint32_t build = 0;  // the grid's build number it was worked out from
        std::vector<int32_t> first;
        std::vector<PortalPoint> points;
        int32_t nodeCount = 0;
        std::vector<int32_t> nodeFirst;  // per node, one more at the end
        std::vector<int32_t> nodePoints;
        std::vector<int32_t> linkFirst;  // per point, one more at the end
        std::vector<Link> links;
        int32_t maxLinkCost = 0;
        // The map the outside flags were worked out for (-1: not yet): per point whether it lies
        // inside, per sector its points inside.
        int32_t mapWidth = -1;
        std::vector<uint8_t> inside;
        std::vector<int32_t> insideCount;
        // Per node's point (as nodePoints): its sector and its links to cells inside the map.
        std::vector<NodeEntry> nodeEntries;
    };
    static constexpr int32_t kUnreached = INT32_MAX;

    // The portals a cell of a corridor sector's region may lead through: those that reach the goal
    // and are not dominated (a portal q is dominated by p when dist(p) + octile(p, q) <= dist(q):
    // every cell reaches the goal through p at least as cheaply as through q, so the cheapest
    // over the rest is the same). Listed per region of the sector that reaches the goal, worked out
    // the first time a cell of the sector asks during a plan, plus one list over all its regions
    // (kAnyRegion) for cells the sector grid counts as wall, worked out the first time such a cell
    // asks.
    struct Candidate {
        int32_t x = 0;
        int32_t y = 0;
        int32_t dist = 0;
    };
    struct RegionList {
        int32_t region = 0;
        int32_t first = 0;
        int32_t last = 0;
    };
    static constexpr int32_t kAnyRegion = -1;
    static constexpr int32_t kEveryRegion = -2;  // addCandidates: a list per region
    static constexpr int32_t kNotListed = -1;

    static constexpr int32_t kSectorCells = CPathSectors::kCellsPerSector;

    static int32_t octile(int32_t ax, int32_t ay, int32_t bx, int32_t by)
    {
        const int32_t dx = ax > bx ? ax - bx : bx - ax;
        const int32_t dy = ay > by ? ay - by : by - ay;
        // 2 max + min, without a branch.
        return dx + dy + std::max(dx, dy);
    }
    int32_t straight(int32_t x, int32_t y) const { return octile(x, y, m_goalX, m_goalY); }
    // The cheapest way from (x, y) through a portal of the list.
    int32_t cheapestOf(const RegionList& list, int32_t x, int32_t y) const
    {
        int32_t best = kUnreached;
        const Candidate* c = m_candidates.data();
        for (int32_t k = list.first; k < list.last; ++k)
            best = std::min(best, c[k].dist + octile(x, y, c[k].x, c[k].y));
        return best;
    }
    // What estimateAt does not look up: a corridor sector's first cell (its cells are worked out),
    // cells the sector's work left to a cell's own look (estimateCell), cells left of or above
    // the map.
    int32_t estimateRest(int32_t x, int32_t y) const;
    // A cell's estimate from its region's list.
    int32_t estimateCell(int32_t entry, int32_t x, int32_t y) const;
    // A cell the sector grid counts as wall (or a region cut off from the goal): the cheapest
    // portal of any region of the sector, else the straight line.
    int32_t estimateOverTheSector(int32_t entry, int32_t x, int32_t y) const;
    // Works out the estimates of the entry's sector's cells into a block of m_blocks: those of
    // cells in a region with a list (the goal's region with its straight line besides); kAskCell
    // for the others.
    void fillSector(int32_t entry) const;
    int32_t entryAt(int32_t sx, int32_t sy) const;
    void listCandidates(int32_t entry) const;
    // The lists of one region, of every region (kEveryRegion: one list each) or over all regions
    // (kAnyRegion: one list).
    void addCandidates(int32_t entry, int32_t region) const;
    SectorPoints& pointsOf(const CPathSectors& sectors);
    // Flags the points and links outside a map of mapWidth columns and the grid's rows.
    static void markOutside(SectorPoints& table, int32_t mapWidth);
    // The distance of a node to the goal in this plan (kUnreached: not reached).
    int32_t distOf(int32_t node) const
    {
        const NodeMark& mark = m_nodeMarks[size_t(node)];
        return mark.stamp == m_stampNow ? mark.dist : kUnreached;
    }

    const CPathSectors* m_sectors = nullptr;
    int32_t m_width = 0;
    int32_t m_columns = 0;  // of the sector grid
    int32_t m_rows = 0;
    int32_t m_goalX = 0;
    int32_t m_goalY = 0;
    int32_t m_goalEntry = -1;
    int16_t m_goalRegion = -1;
    bool m_ready = false;
    int32_t m_toll = 0;
    int32_t m_portalCount = 0;
    // The table of the grid of the last build.
    const SectorPoints* m_table = nullptr;
    // The small and the large units' grids.
    std::array<SectorPoints, 2> m_points;
    // Per corridor entry: its first region list (kNotListed until worked out this plan), one past
    // its last, and its list over all regions (kNotListed until a cell needs it).
    struct EntryLists {
        int32_t first = kNotListed;
        int32_t last = kNotListed;
        int32_t any = kNotListed;
        const uint8_t* regions = nullptr;  // the sector's region cells
    };
    mutable std::vector<EntryLists> m_entryLists;
    mutable std::vector<RegionList> m_regionLists;
    mutable std::vector<Candidate> m_candidates;
    mutable std::vector<Candidate> m_members;  // scratch of fillSector
    struct Member {
        int32_t region = 0;
        int32_t dist = 0;
        int32_t order = 0;
        int32_t x = 0;
        int32_t y = 0;
    };
    mutable std::vector<Member> m_sorted;  // scratch of addCandidates
    std::vector<const CPathSector*> m_entrySectors;
    std::vector<int32_t> m_entry;  // per sector of the grid: corridor entry + 1, 0 outside
    std::vector<int32_t> m_marked;  // per corridor entry: its sector's index in the grid
    // Per sector of the grid: the first of its cells' estimates in m_blocks (16 rows of 16) once
    // worked out this plan, kNotWorkedOut before, kOutsideCorridor outside the corridor.
    static constexpr int32_t kOutsideCorridor = -2;
    static constexpr int32_t kNotWorkedOut = -1;
    static constexpr int32_t kAskCell = -1;  // a block's cell estimateCell answers
    mutable std::vector<int32_t> m_block;
    mutable std::vector<int32_t> m_blocks;
    mutable size_t m_blocksUsed = 0;
    // By node of the grid, valid while its stamp is this plan's (a portal cell of the corridor
    // inside the map the graph's search reached): its distance to the goal and the sector whose
    // region's link gave it (for a portal of the goal's own region: the goal's sector).
    struct NodeMark {
        uint32_t stamp = 0;
        int32_t dist = 0;
        int32_t via = -1;
    };
    std::vector<NodeMark> m_nodeMarks;
    uint32_t m_stampNow = 0;
    // Scratch of build(): the open list of the graph's search, a ring of buckets by distance.
    std::vector<std::vector<int32_t>> m_ring;
};

}  // namespace zq
