// The portal estimate: the portals of the corridor, their distances to the goal (Dijkstra over the
// regions that join them) and the estimate of a cell.
#include "movement/routeportalestimate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

namespace zq {

namespace {

constexpr int32_t kCells = CPathSectors::kCellsPerSector;
// A span this narrow has no cell beyond the band's three cells from both its ends.
constexpr int32_t kNarrowSpan = 7;
// A span wider than this is entered by its ends as well as its middle.
constexpr int32_t kWideSpan = 8;

// The cheapest dist + octile over the portals (at least one) for each cell of a sector (16 rows
// of 16 from its top left cell ox, oy) into best (row by row), and the cells of one region taken
// from it into out (regions: the sector's buffer cells, 19 a row with a ring of one), the others
// left as they are: in 32 bits, one cell after the other.
template <typename Portal>
void cheapestOverTheSector(const Portal* portals, size_t count, int32_t ox, int32_t oy, int32_t* best)
{
    std::fill(best, best + kCells * kCells, INT32_MAX);
    for (size_t k = 0; k < count; ++k) {
        const int32_t lx = portals[k].x - ox;
        const int32_t ly = portals[k].y - oy;
        for (int32_t j = 0; j < kCells; ++j) {
            const int32_t dy = std::abs(j - ly);
            for (int32_t i = 0; i < kCells; ++i) {
                const int32_t dx = std::abs(i - lx);
                best[j * kCells + i] = std::min(best[j * kCells + i], portals[k].dist + dx + dy + std::max(dx, dy));
            }
        }
    }
}

void keepRegion(const uint8_t* regions, uint8_t region, const int32_t* best, int32_t* out)
{
    for (int32_t j = 0; j < kCells; ++j) {
        const uint8_t* cells = regions + (j + 1) * CPathSector::kBufferSize + 1;
        for (int32_t i = 0; i < kCells; ++i) {
            if (cells[i] == region)
                out[j * kCells + i] = best[j * kCells + i];
        }
    }
}

#if defined(__SSE2__)
// The same in 16 bits, a row of sixteen cells in two registers at a time (for sums below
// INT16_MAX), with out in 16 bits.
template <typename Portal>
void cheapestOverTheSector(const Portal* portals, size_t count, int32_t ox, int32_t oy, __m128i* best)
{
    const __m128i left = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i right = _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i zero = _mm_setzero_si128();
    for (size_t k = 0; k < count; ++k) {
        const __m128i lx = _mm_set1_epi16(int16_t(portals[k].x - ox));
        const __m128i towardLeft = _mm_sub_epi16(left, lx);
        const __m128i towardRight = _mm_sub_epi16(right, lx);
        const __m128i dxLeft = _mm_max_epi16(towardLeft, _mm_sub_epi16(zero, towardLeft));
        const __m128i dxRight = _mm_max_epi16(towardRight, _mm_sub_epi16(zero, towardRight));
        const int32_t ly = portals[k].y - oy;
        for (int32_t j = 0; j < kCells; ++j) {
            const int32_t dy = std::abs(j - ly);
            const __m128i rise = _mm_set1_epi16(int16_t(dy));
            const __m128i base = _mm_set1_epi16(int16_t(portals[k].dist + dy));
            const __m128i a = _mm_add_epi16(_mm_add_epi16(base, dxLeft), _mm_max_epi16(dxLeft, rise));
            const __m128i b = _mm_add_epi16(_mm_add_epi16(base, dxRight), _mm_max_epi16(dxRight, rise));
            if (k == 0) {
                best[2 * j] = a;
                best[2 * j + 1] = b;
            } else {
                best[2 * j] = _mm_min_epi16(best[2 * j], a);
                best[2 * j + 1] = _mm_min_epi16(best[2 * j + 1], b);
            }
        }
    }
}

// The first region's cells take their estimates over askCell, the others' over out.
void keepRegion(const uint8_t* regions, uint8_t region, const __m128i* best, __m128i* out, bool first, int32_t askCell)
{
    const __m128i label = _mm_set1_epi8(char(region));
    const __m128i ask = _mm_set1_epi16(int16_t(askCell));
    for (int32_t j = 0; j < kCells; ++j) {
        const __m128i cells = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(regions + (j + 1) * CPathSector::kBufferSize + 1));
        const __m128i same = _mm_cmpeq_epi8(cells, label);
        const __m128i sameLeft = _mm_unpacklo_epi8(same, same);
        const __m128i sameRight = _mm_unpackhi_epi8(same, same);
        const __m128i otherLeft = first ? ask : out[2 * j];
        const __m128i otherRight = first ? ask : out[2 * j + 1];
        out[2 * j] = _mm_or_si128(_mm_and_si128(sameLeft, best[2 * j]), _mm_andnot_si128(sameLeft, otherLeft));
        out[2 * j + 1] = _mm_or_si128(_mm_and_si128(sameRight, best[2 * j + 1]), _mm_andnot_si128(sameRight, otherRight));
    }
}
#endif

}  // namespace

void CRoutePortalEstimate::reset()
{
    m_ready = false;
    for (int32_t index : m_marked) {
        m_entry[size_t(index)] = 0;
        m_block[size_t(index)] = kOutsideCorridor;
    }
    m_marked.clear();
    m_blocksUsed = 0;
    m_portalCount = 0;
    m_table = nullptr;
    m_entrySectors.clear();
    m_entryLists.clear();
    m_regionLists.clear();
    m_candidates.clear();
}

int32_t CRoutePortalEstimate::entryAt(int32_t sx, int32_t sy) const
{
    if (!m_sectors || sx < 0 || sy < 0 || sx >= m_sectors->columns() || sy >= m_sectors->rows())
        return -1;
    return m_entry[size_t(sy) * size_t(m_sectors->columns()) + size_t(sx)] - 1;
}

void CRoutePortalEstimate::forgetSectors()
{
    for (SectorPoints& table : m_points)
        table = SectorPoints{};
}

CRoutePortalEstimate::SectorPoints& CRoutePortalEstimate::pointsOf(const CPathSectors& sectors)
{
    for (SectorPoints& table : m_points) {
        if (table.sectors == &sectors && table.build == sectors.buildNumber())
            return table;
    }
    // A grid not seen since the level began (or built again since) takes its own slot, else the
    // slot of the older one.
    SectorPoints* slot = &m_points[m_points[0].sectors ? 1 : 0];
    for (SectorPoints& table : m_points) {
        if (table.sectors == &sectors)
            slot = &table;
    }
    SectorPoints& table = *slot;
    table = SectorPoints{};
    table.sectors = &sectors;
    table.build = sectors.buildNumber();
    const int32_t columns = sectors.columns();
    const int32_t rows = sectors.rows();
    table.first.assign(size_t(columns) * size_t(rows) + 1, 0);
    for (int32_t sy = 0; sy < rows; ++sy) {
        for (int32_t sx = 0; sx < columns; ++sx) {
            const size_t index = size_t(sy) * size_t(columns) + size_t(sx);
            table.first[index] = int32_t(table.points.size());
            const CPathSector* sector = sectors.sectorAt(sx, sy);
            if (!sector)
                continue;
            for (const _portal& p : sector->portals()) {
                if (p.region <= 0)
                    continue;
                // The free span of the edge the portal sits in the middle of.
                const bool horizontal = p.side == _portal::kTop || p.side == _portal::kBottom;
                const int32_t dx = horizontal ? 1 : 0;
                const int32_t dy = horizontal ? 0 : 1;
                const auto inSpan = [&](int32_t k) {
                    return sector->regionAt(p.x + 1 + k * dx, p.y + 1 + k * dy) == uint8_t(p.region);
                };
                int32_t after = 0;
                while (after < CPathSector::kBufferSize && inSpan(after + 1))
                    ++after;
                int32_t before = 0;
                while (before < CPathSector::kBufferSize && inSpan(-before - 1))
                    ++before;
                const int32_t span = before + after + 1;
                // A wide span is crossed anywhere along it: its ends count besides its middle.
                int32_t offsets[3] = {0, 0, 0};
                int32_t count = 1;
                if (span > kWideSpan) {
                    offsets[count++] = 1 - before;
                    offsets[count++] = after - 1;
                }
                for (int32_t k = 0; k < count; ++k) {
                    PortalPoint point;
                    point.x = int16_t(sx * kCells + p.x + offsets[k] * dx);
                    point.y = int16_t(sy * kCells + p.y + offsets[k] * dy);
                    point.region = p.region;
                    point.narrow = span <= kNarrowSpan;
                    point.sector = int32_t(index);
                    table.points.push_back(point);
                }
            }
        }
    }
    table.first.back() = int32_t(table.points.size());
    // One node per portal cell of the grid, numbered once per level: a portal on a shared edge
    // is a point of both sectors.
    std::vector<std::pair<uint32_t, int32_t>> byCell;
    byCell.reserve(table.points.size());
    for (size_t k = 0; k < table.points.size(); ++k) {
        const PortalPoint& point = table.points[k];
        byCell.emplace_back((uint32_t(uint16_t(point.y)) << 16) | uint16_t(point.x), int32_t(k));
    }
    std::sort(byCell.begin(), byCell.end());
    for (size_t k = 0; k < byCell.size(); ++k) {
        if (k > 0 && byCell[k].first != byCell[k - 1].first)
            ++table.nodeCount;
        table.points[size_t(byCell[k].second)].node = table.nodeCount;
    }
    if (!byCell.empty())
        ++table.nodeCount;
    // The points of each node.
    table.nodeFirst.assign(size_t(table.nodeCount) + 1, 0);
    for (const PortalPoint& point : table.points)
        ++table.nodeFirst[size_t(point.node) + 1];
    for (size_t k = 1; k < table.nodeFirst.size(); ++k)
        table.nodeFirst[k] += table.nodeFirst[k - 1];
    table.nodePoints.resize(table.points.size());
    {
        std::vector<int32_t> fill(table.nodeFirst.begin(), table.nodeFirst.end() - 1);
        for (size_t k = 0; k < table.points.size(); ++k)
            table.nodePoints[size_t(fill[size_t(table.points[k].node)]++)] = int32_t(k);
    }
    // The links of each point: the other portal cells of its sector region.
    table.linkFirst.assign(table.points.size() + 1, 0);
    for (size_t index = 0; index + 1 < table.first.size(); ++index) {
        const int32_t from = table.first[index];
        const int32_t to = table.first[index + 1];
        for (int32_t k = from; k < to; ++k) {
            const PortalPoint& point = table.points[size_t(k)];
            table.linkFirst[size_t(k)] = int32_t(table.links.size());
            for (int32_t q = from; q < to; ++q) {
                const PortalPoint& other = table.points[size_t(q)];
                if (other.region != point.region || other.node == point.node)
                    continue;
                table.links.push_back({other.node, int16_t(octile(point.x, point.y, other.x, other.y)),
                                       other.narrow ? kLinkNarrow : int16_t(0)});
            }
        }
    }
    table.linkFirst.back() = int32_t(table.links.size());
    for (const Link& link : table.links)
        table.maxLinkCost = std::max(table.maxLinkCost, int32_t(link.cost));
    return table;
}

void CRoutePortalEstimate::markOutside(SectorPoints& table, int32_t mapWidth)
{
    if (table.mapWidth == mapWidth)
        return;
    table.mapWidth = mapWidth;
    const int32_t mapHeight = int32_t(table.sectors->rows()) * kCells;
    table.inside.assign(table.points.size(), 0);
    for (size_t k = 0; k < table.points.size(); ++k) {
        const PortalPoint& point = table.points[k];
        table.inside[k] = point.x >= 0 && point.x < mapWidth && point.y >= 0 && point.y < mapHeight ? 1 : 0;
    }
    table.insideCount.assign(table.first.size() - 1, 0);
    for (size_t index = 0; index + 1 < table.first.size(); ++index) {
        for (int32_t k = table.first[index]; k < table.first[index + 1]; ++k)
            table.insideCount[index] += table.inside[size_t(k)];
    }
    // The points of one node share its cell: the first tells. Each point's links to cells inside
    // come first, those the graph's search takes.
    for (Link& link : table.links) {
        const bool inside = table.inside[size_t(table.nodePoints[size_t(table.nodeFirst[size_t(link.node)])])] != 0;
        link.flags = int16_t((link.flags & ~kLinkOutside) | (inside ? 0 : kLinkOutside));
    }
    std::vector<int32_t> insideEnd(table.points.size());
    for (size_t k = 0; k < table.points.size(); ++k) {
        Link* from = table.links.data() + table.linkFirst[k];
        Link* to = table.links.data() + table.linkFirst[k + 1];
        insideEnd[k] = int32_t(std::stable_partition(from, to, [](const Link& l) { return !(l.flags & kLinkOutside); }) -
                               table.links.data());
    }
    table.nodeEntries.resize(table.nodePoints.size());
    for (size_t m = 0; m < table.nodePoints.size(); ++m) {
        const int32_t point = table.nodePoints[m];
        table.nodeEntries[m] = {table.points[size_t(point)].sector, table.linkFirst[size_t(point)],
                                insideEnd[size_t(point)]};
    }
}

void CRoutePortalEstimate::prepare(const CPathSectors& sectors, int32_t mapWidth)
{
    pointsOf(sectors);
    const size_t grid = size_t(sectors.columns()) * size_t(sectors.rows());
    if (m_entry.size() != grid) {
        m_entry.assign(grid, 0);
        m_block.assign(grid, kOutsideCorridor);
        m_marked.clear();
    }
    SectorPoints& table = pointsOf(sectors);
    if (mapWidth > 0)
        markOutside(table, mapWidth);
    const size_t nodes = size_t(table.nodeCount);
    if (m_nodeMarks.size() < nodes)
        m_nodeMarks.resize(nodes, NodeMark{});
}

bool CRoutePortalEstimate::build(const CPathSectors& sectors, const std::vector<_corridorentry>& corridor,
                                 int32_t mapWidth, int32_t goalX, int32_t goalY, int32_t narrowToll)
{
    reset();
    m_sectors = &sectors;
    m_width = mapWidth;
    m_goalX = goalX;
    m_goalY = goalY;
    m_columns = sectors.columns();
    m_rows = sectors.rows();
    prepare(sectors, mapWidth);
    if (++m_stampNow == 0) {
        std::fill(m_nodeMarks.begin(), m_nodeMarks.end(), NodeMark{});
        m_stampNow = 1;
    }
    const uint32_t now = m_stampNow;
    NodeMark* marks = m_nodeMarks.data();
    // The corridor's sectors; their portal points inside the map are the plan's portals, and their
    // cells the nodes of its graph: a node takes part once the search reaches it (its mark's
    // stamp is this plan's).
    SectorPoints& table = pointsOf(sectors);
    markOutside(table, mapWidth);
    m_table = &table;
    m_toll = narrowToll > 0 ? narrowToll : 0;
    for (const _corridorentry& e : corridor) {
        const CPathSector* sector = sectors.sectorAt(e.sx, e.sy);
        const size_t index = size_t(e.sy) * size_t(sectors.columns()) + size_t(e.sx);
        if (!sector || m_entry[index] != 0)
            continue;
        m_entry[index] = int32_t(m_marked.size()) + 1;
        m_block[index] = kNotWorkedOut;
        m_marked.push_back(int32_t(index));
        m_entrySectors.push_back(sector);
        m_portalCount += table.insideCount[index];
    }

    const int32_t ge = entryAt(goalX / kCells, goalY / kCells);
    if (ge < 0)
        return false;
    const uint8_t region = m_entrySectors[size_t(ge)]->regionAt(goalX % kCells + 1, goalY % kCells + 1);
    if (region == CPathSector::kNoRegion || region == CPathSector::kBlocked)
        return false;
    m_goalEntry = ge;
    m_goalRegion = region;

    // Dijkstra from the goal over the portal cells, along the links of the corridor's sector
    // regions (a cell on a shared edge goes on through each corridor sector it lies in). A cell
    // reached over a region's link does not go on through that region again: the octile steps
    // obey the triangle inequality and tolls are never negative, so the cell that linked it
    // reaches every other portal of the region at least as cheaply.
    const int32_t toll = m_toll;
    const PortalPoint* points = table.points.data();
    const uint8_t* inside = table.inside.data();
    const int32_t goalFrom = table.first[size_t(m_marked[size_t(ge)])];
    const int32_t goalTo = table.first[size_t(m_marked[size_t(ge)]) + 1];
    // The open list: a ring of buckets by distance, more of them than the longest step (or a
    // first step from the goal) spans, so every waiting distance has a bucket of its own.
    int32_t span = table.maxLinkCost + toll;
    for (int32_t k = goalFrom; k < goalTo; ++k) {
        const PortalPoint& p = points[k];
        if (inside[k] && p.region == region)
            span = std::max(span, octile(p.x, p.y, goalX, goalY) + (p.narrow ? toll : 0));
    }
    size_t ring = 64;
    while (ring <= size_t(span))
        ring *= 2;
    if (m_ring.size() < ring)
        m_ring.resize(ring);
    const size_t mask = ring - 1;
    std::vector<int32_t>* buckets = m_ring.data();
    int32_t waiting = 0;
    const auto push = [&](int32_t d, int32_t node) {
        buckets[size_t(d) & mask].push_back(node);
        ++waiting;
    };
    // The goal's region's portals start from the goal in a straight line; none of them goes on
    // through the goal's region (each of its other portals starts at least as cheaply itself).
    const int32_t goalSector = m_marked[size_t(ge)];
    for (int32_t k = goalFrom; k < goalTo; ++k) {
        const PortalPoint& p = points[k];
        if (!inside[k] || p.region != region)
            continue;
        NodeMark& mark = marks[p.node];
        if (mark.stamp != now)
            mark = {now, kUnreached, -1};
        const int32_t d = octile(p.x, p.y, goalX, goalY) + (p.narrow ? toll : 0);
        if (d < mark.dist) {
            mark.dist = d;
            mark.via = goalSector;
            push(d, p.node);
        }
    }
    const int32_t* nodeFirst = table.nodeFirst.data();
    const NodeEntry* nodeEntries = table.nodeEntries.data();
    const Link* links = table.links.data();
    const int32_t* inCorridor = m_entry.data();
    // Every step costs at least one, so a bucket gets no more cells while it is being emptied.
    for (int32_t d = 0; waiting > 0; ++d) {
        std::vector<int32_t>& bucket = buckets[size_t(d) & mask];
        while (!bucket.empty()) {
            const int32_t node = bucket.back();
            bucket.pop_back();
            --waiting;
            if (marks[node].dist != d)
                continue;  // reached more cheaply since
            const int32_t via = marks[node].via;
            for (int32_t m = nodeFirst[node]; m < nodeFirst[node + 1]; ++m) {
                const NodeEntry& entry = nodeEntries[m];
                const int32_t sector = entry.sector;
                if (inCorridor[sector] == 0 || sector == via)
                    continue;
                for (int32_t l = entry.linkFirst; l < entry.linkEnd; ++l) {
                    const Link& link = links[l];
                    NodeMark& other = marks[link.node];
                    if (other.stamp != now)
                        other = {now, kUnreached, -1};
                    const int32_t nd = d + link.cost + ((link.flags & kLinkNarrow) ? toll : 0);
                    if (nd < other.dist) {
                        other.dist = nd;
                        other.via = sector;
                        push(nd, link.node);
                    }
                }
            }
        }
    }
    m_entryLists.assign(m_marked.size(), EntryLists{});
    for (size_t e = 0; e < m_marked.size(); ++e)
        m_entryLists[e].regions = m_entrySectors[e]->regionCells();
    m_ready = true;
    return true;
}

std::vector<CRoutePortalEstimate::PortalDistance> CRoutePortalEstimate::portalDistances() const
{
    std::vector<PortalDistance> out;
    if (!m_sectors || !m_table)
        return out;
    for (const int32_t index : m_marked) {
        for (int32_t k = m_table->first[size_t(index)]; k < m_table->first[size_t(index) + 1]; ++k) {
            const PortalPoint& p = m_table->points[size_t(k)];
            if (!m_table->inside[size_t(k)])
                continue;
            out.push_back({p.x, p.y, index % m_sectors->columns(), index / m_sectors->columns(), p.region,
                           p.narrow ? m_toll : 0, distOf(p.node)});
        }
    }
    return out;
}

int32_t CRoutePortalEstimate::estimate(int32_t cell) const
{
    if (m_width <= 0)
        return 0;
    return estimateAt(cell % m_width, cell / m_width);
}

void CRoutePortalEstimate::addCandidates(int32_t entry, int32_t region) const
{
    const int32_t index = m_marked[size_t(entry)];
    const int32_t from = m_table->first[size_t(index)];
    const int32_t to = m_table->first[size_t(index) + 1];
    const PortalPoint* points = m_table->points.data();
    const uint8_t* inside = m_table->inside.data();
    // The members that reach the goal by region (one group for kAnyRegion), each group by
    // distance, in portal order among equal ones.
    std::vector<Member>& members = m_sorted;
    members.clear();
    for (int32_t k = from; k < to; ++k) {
        const PortalPoint& p = points[k];
        if (!inside[k] || (region >= 0 && p.region != region))
            continue;
        const int32_t dist = distOf(p.node);
        if (dist != kUnreached)
            members.push_back({region == kAnyRegion ? 0 : int32_t(p.region), dist, k, p.x, p.y});
    }
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.region != b.region ? a.region < b.region : a.dist != b.dist ? a.dist < b.dist : a.order < b.order;
    });
    // A member is dominated when one kept before it reaches it at no more than its distance: then
    // every cell reaches the goal through that one at least as cheaply. Only a member nearer the
    // goal can dominate (or one on the same cell at the same distance, earlier in portal order),
    // and whatever a dropped member dominates, the one that dominated it does too: the kept ones
    // give every cell the same cheapest way as all members would.
    for (size_t g = 0; g < members.size();) {
        RegionList list;
        list.region = region == kAnyRegion ? kAnyRegion : members[g].region;
        list.first = int32_t(m_candidates.size());
        for (; g < members.size() && (region == kAnyRegion || members[g].region == list.region); ++g) {
            const Member& q = members[g];
            bool dominated = false;
            for (int32_t k = list.first; k < int32_t(m_candidates.size()) && !dominated; ++k) {
                const Candidate& p = m_candidates[size_t(k)];
                dominated = p.dist + octile(p.x, p.y, q.x, q.y) <= q.dist;
            }
            if (!dominated)
                m_candidates.push_back({q.x, q.y, q.dist});
        }
        list.last = int32_t(m_candidates.size());
        m_regionLists.push_back(list);
    }
    if (region == kAnyRegion && members.empty())
        m_regionLists.push_back({kAnyRegion, int32_t(m_candidates.size()), int32_t(m_candidates.size())});
}

void CRoutePortalEstimate::listCandidates(int32_t entry) const
{
    const int32_t firstList = int32_t(m_regionLists.size());
    addCandidates(entry, kEveryRegion);
    m_entryLists[size_t(entry)].first = firstList;
    m_entryLists[size_t(entry)].last = int32_t(m_regionLists.size());
}

int32_t CRoutePortalEstimate::estimateRest(int32_t x, int32_t y) const
{
    if ((x | y) >= 0) {
        const size_t index = size_t(y / kCells) * size_t(m_columns) + size_t(x / kCells);
        const int32_t e = m_entry[index] - 1;
        if (m_block[index] == kNotWorkedOut) {
            fillSector(e);
            const int32_t v = m_blocks[size_t(m_block[index] + (y % kCells) * kCells + x % kCells)];
            if (v >= 0)
                return v;
        }
        return estimateCell(e, x, y);
    }
    const int32_t e = entryAt(x / kCells, y / kCells);
    return e < 0 ? straight(x, y) : estimateCell(e, x, y);
}

int32_t CRoutePortalEstimate::estimateCell(int32_t entry, int32_t x, int32_t y) const
{
    EntryLists& lists = m_entryLists[size_t(entry)];
    if (lists.first == kNotListed)
        listCandidates(entry);
    const int32_t i = x % kCells + 1;
    const int32_t j = y % kCells + 1;
    const uint8_t region = (i | j) < 0 ? CPathSector::kBlocked : lists.regions[j * CPathSector::kBufferSize + i];
    int32_t best = entry == m_goalEntry && region == m_goalRegion ? straight(x, y) : kUnreached;
    // The region's own list.
    for (int32_t l = lists.first; l < lists.last; ++l) {
        const RegionList& list = m_regionLists[size_t(l)];
        if (list.region != region)
            continue;
        best = std::min(best, cheapestOf(list, x, y));
        break;
    }
    return best != kUnreached ? best : estimateOverTheSector(entry, x, y);
}

void CRoutePortalEstimate::fillSector(int32_t entry) const
{
    EntryLists& lists = m_entryLists[size_t(entry)];
    if (lists.first == kNotListed)
        listCandidates(entry);
    const int32_t index = m_marked[size_t(entry)];
    const int32_t ox = (index % m_columns) * kCells;
    const int32_t oy = (index / m_columns) * kCells;
    // The lists, the goal's region with the goal itself besides (it reaches the goal in a straight
    // line): their portals one after the other.
    std::vector<Candidate>& portals = m_members;
    portals.clear();
    struct Part {
        uint8_t region;
        size_t first;
        size_t last;
    };
    Part parts[8];
    size_t partCount = 0;
    // The cells of regions beyond the parts' room are left to their own look.
    for (int32_t l = lists.first; l < lists.last && partCount < std::size(parts); ++l) {
        const RegionList& list = m_regionLists[size_t(l)];
        const size_t first = portals.size();
        portals.insert(portals.end(), m_candidates.begin() + list.first, m_candidates.begin() + list.last);
        if (entry == m_goalEntry && list.region == m_goalRegion)
            portals.push_back({m_goalX, m_goalY, 0});
        if (portals.size() != first)
            parts[partCount++] = {uint8_t(list.region), first, portals.size()};
    }
    // Sixteen bits hold every sum unless a portal lies very far from the goal.
    bool narrow = true;
    for (const Candidate& c : portals) {
        const int32_t dx = std::max(std::abs(c.x - ox), std::abs(c.x - ox - (kCells - 1)));
        const int32_t dy = std::max(std::abs(c.y - oy), std::abs(c.y - oy - (kCells - 1)));
        narrow = narrow && int64_t(c.dist) + dx + dy + std::max(dx, dy) < INT16_MAX;
    }
    const size_t block = m_blocksUsed;
    m_blocksUsed += size_t(kCells * kCells);
    if (m_blocks.size() < m_blocksUsed)
        m_blocks.resize(m_blocksUsed);
    m_block[size_t(index)] = int32_t(block);
    int32_t* out = m_blocks.data() + block;
    if (partCount == 0) {
        std::fill(out, out + kCells * kCells, kAskCell);
        return;
    }
#if defined(__SSE2__)
    if (narrow) {
        __m128i cells[2 * kCells];
        for (size_t k = 0; k < partCount; ++k) {
            __m128i best[2 * kCells];
            cheapestOverTheSector(portals.data() + parts[k].first, parts[k].last - parts[k].first, ox, oy, best);
            keepRegion(lists.regions, parts[k].region, best, cells, k == 0, kAskCell);
        }
        // Widened to 32 bits, the sign kept.
        for (int32_t h = 0; h < 2 * kCells; ++h) {
            const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(cells[h], cells[h]), 16);
            const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(cells[h], cells[h]), 16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * h), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * h + 4), high);
        }
        return;
    }
#endif
    std::fill(out, out + kCells * kCells, kAskCell);
    for (size_t k = 0; k < partCount; ++k) {
        int32_t best[kCells * kCells];
        cheapestOverTheSector(portals.data() + parts[k].first, parts[k].last - parts[k].first, ox, oy, best);
        keepRegion(lists.regions, parts[k].region, best, out);
    }
}

int32_t CRoutePortalEstimate::estimateOverTheSector(int32_t entry, int32_t x, int32_t y) const
{
    EntryLists& lists = m_entryLists[size_t(entry)];
    if (lists.any == kNotListed) {
        addCandidates(entry, kAnyRegion);
        lists.any = int32_t(m_regionLists.size()) - 1;
    }
    const int32_t best = cheapestOf(m_regionLists[size_t(lists.any)], x, y);
    return best != kUnreached ? best : straight(x, y);
}

int32_t CRoutePortalEstimate::estimateOverEveryPortal(int32_t x, int32_t y) const
{
    if (m_width <= 0)
        return 0;
    if (!m_ready)
        return straight(x, y);
    const int32_t e = entryAt(x / kCells, y / kCells);
    if (e < 0)
        return straight(x, y);
    const uint8_t region = m_entrySectors[size_t(e)]->regionAt(x % kCells + 1, y % kCells + 1);
    int32_t best = e == m_goalEntry && region == m_goalRegion ? straight(x, y) : kUnreached;
    const int32_t index = m_marked[size_t(e)];
    const int32_t first = m_table->first[size_t(index)];
    const int32_t last = m_table->first[size_t(index) + 1];
    for (int32_t k = first; k < last; ++k) {
        const PortalPoint& p = m_table->points[size_t(k)];
        const int32_t dist = m_table->inside[size_t(k)] ? distOf(p.node) : kUnreached;
        if (p.region == region && dist != kUnreached)
            best = std::min(best, dist + octile(x, y, p.x, p.y));
    }
    if (best != kUnreached)
        return best;
    for (int32_t k = first; k < last; ++k) {
        const PortalPoint& p = m_table->points[size_t(k)];
        const int32_t dist = m_table->inside[size_t(k)] ? distOf(p.node) : kUnreached;
        if (dist != kUnreached)
            best = std::min(best, dist + octile(x, y, p.x, p.y));
    }
    return best != kUnreached ? best : straight(x, y);
}

}  // namespace zq
