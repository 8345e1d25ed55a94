// Path sectors: building the region buffers, portals and regions, the node graph and the region
// look-ups.
#include "movement/pathsectors.h"

#include "zqgen_lib/geometry/geometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstring>

namespace zq {

namespace {

// Turns the level's wall cells into a graph of regions and portals and searches it. A sector
// copies its cells plus a ring of neighbours, takes the free runs on its edges as portals and
// labels the areas behind them. buildNodes merges portals on shared edge cells into nodes, links
// those of one region and flattens the result into an index, whose floods are cached by serial and
// start node. The order is clear, the sector builds, then buildNodes, which must run again after a
// sector is rebuilt.
constexpr int32_t kN = CPathSector::kBufferSize;
constexpr uint32_t kWallBit = 0x80000000u;

}  // namespace

CPathSector::CPathSector()
{
    m_regions.create8(kN, kN);
}

uint8_t CPathSector::regionAt(int32_t i, int32_t j) const
{
    if (i < 0 || j < 0 || i >= kN || j >= kN)
        return kBlocked;
    return static_cast<const uint8_t*>(m_regions.getCells())[j * kN + i];
}

void CPathSector::build(const uint8_t (&cells)[kBufferSize][kBufferSize], bool grow)
{
    auto* out = static_cast<uint8_t*>(m_regions.getCells());
    for (int32_t j = 0; j < kN; ++j)
        std::memcpy(out + j * kN, cells[j], kN);
    // Growing comes first because it needs the neighbours' real cells in the ring; a ring closed
    // earlier would spread its walls over every edge cell. Portals come before labels because
    // scanEdge knows free cells by the value 0, which labelling overwrites.
    if (grow)
        growBlocked();
    closeRing();
    m_portals.clear();
    findPortals();
    labelRegions();
}

void CPathSector::growBlocked()
{
    auto* cells = static_cast<uint8_t*>(m_regions.getCells());
    // Results go into a copy so that newly blocked cells do not spread further: walls grow by one
    // cell in all eight directions.
    uint8_t grown[kN][kN];
    std::memcpy(grown, cells, sizeof(grown));
    for (int32_t j = 1; j < kN - 1; ++j) {
        for (int32_t i = 1; i < kN - 1; ++i) {
            if (cells[j * kN + i] == kBlocked)
                continue;
            for (int32_t dy = -1; dy <= 1 && grown[j][i] != kBlocked; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if (cells[(j + dy) * kN + i + dx] == kBlocked) {
                        grown[j][i] = kBlocked;
                        break;
                    }
                }
            }
        }
    }
    std::memcpy(cells, grown, sizeof(grown));
}

void CPathSector::closeRing()
{
    m_regions.resetClip();
    // The blocked ring keeps region fills inside the sector and ends an edge run that reaches the
    // last cell, which scanEdge would otherwise leave open.
    m_regions.fillBorder(1, kBlocked);
}

void CPathSector::findPortals()
{
    scanEdge(true, 1, _portal::kTop);
    scanEdge(true, 17, _portal::kBottom);
    scanEdge(false, 1, _portal::kLeft);
    scanEdge(false, 17, _portal::kRight);
}

void CPathSector::scanEdge(bool horizontal, int32_t line, _portal::Side side)
{
    int32_t first = -1;
    for (int32_t k = 1; k < kN; ++k) {
        const uint8_t value = horizontal ? regionAt(k, line) : regionAt(line, k);
        if (value == 0) {
            if (first < 0)
                first = k;
            continue;
        }
        if (first < 0)
            continue;
        // The middle of the run from first to k - 1, less 1 for the ring: a run from 3 to 6 ends
        // at k = 7 and gives 9 / 2 - 1 = 3.
        const int16_t middle = int16_t((first + k - 1) / 2 - 1);
        const int16_t fixed = int16_t(line - 1);
        _portal portal;
        portal.x = horizontal ? middle : fixed;
        portal.y = horizontal ? fixed : middle;
        portal.side = side;
        addPortal(portal);
        first = -1;
    }
}

void CPathSector::addPortal(const _portal& portal)
{
    // One-cell runs on two edges can meet in the same corner cell; the first side scanned keeps
    // it. A second portal there would enter the sector's region twice in one node's slots.
    for (const _portal& p : m_portals) {
        if (p.x == portal.x && p.y == portal.y)
            return;
    }
    m_portals.push_back(portal);
}

void CPathSector::labelRegions()
{
    int32_t label = 0;
    for (_portal& portal : m_portals) {
        // An earlier portal's fill may already have labelled this cell, and then both portals
        // share the region. Free areas that no portal touches stay unlabelled, so look-ups find no
        // region there.
        const uint8_t value = regionAt(portal.x + 1, portal.y + 1);
        if (value != kNoRegion && value != kBlocked) {
            portal.region = value;
            continue;
        }
        if (label >= kBlocked - 1)
            continue;  // more regions than labels: the portal stays without a region
        ++label;
        portal.region = int16_t(label);
        m_regions.floodFill(uint32_t(label), portal.x + 1, portal.y + 1);
    }
    m_regionCount = int16_t(label);
}

namespace {

// The unsigned casts keep the sign bits of a -1 out of the higher fields. The ref (2, 3, 5)
// becomes 0x200030005.
uint64_t regionKey(const _regionref& ref)
{
    return (uint64_t(uint16_t(ref.sx)) << 32) | (uint64_t(uint16_t(ref.sy)) << 16) | uint16_t(ref.region);
}

}  // namespace

// Flattens the nodes into arrays by position. Node i's links are the entries from linkFirst[i] up
// to linkFirst[i + 1], so nodes with 2 and 3 links give 0, 2, 5. These are copies, so the index
// must be built again when the nodes change.
void _pathnodeindex::build(const _pathnodesystem& nodes)
{
    const size_t n = nodes.getNodes().size();
    cellX.assign(n, 0);
    cellY.assign(n, 0);
    refs.assign(n * _pathnode::kRefSlots, _regionref{});
    linkFirst.assign(n + 1, 0);
    links.clear();
    linkLengths.clear();
    linkSteps.clear();
    byRegion.clear();
    std::vector<std::pair<const _node*, int32_t>> indexOf;
    indexOf.reserve(n);
    for (size_t i = 0; i < n; ++i)
        indexOf.emplace_back(nodes.getNodes()[i], int32_t(i));
    std::sort(indexOf.begin(), indexOf.end());
    for (size_t i = 0; i < n; ++i) {
        const _pathnode* node = nodes.pathNode(i);
        cellX[i] = node->cellX;
        cellY[i] = node->cellY;
        for (int32_t k = 0; k < _pathnode::kRefSlots; ++k) {
            refs[i * _pathnode::kRefSlots + size_t(k)] = node->refs[k];
            if (node->refs[k].isSet())
                byRegion.emplace_back(regionKey(node->refs[k]), int32_t(i));
        }
        linkFirst[i] = int32_t(links.size());
        for (const _node* link : node->links) {
            // Links are pointers, turned into positions by binary search. The -1 sorts before
            // every real position, so the search lands on the pointer's own entry.
            const auto at = std::lower_bound(indexOf.begin(), indexOf.end(), std::pair<const _node*, int32_t>(link, -1));
            if (at != indexOf.end() && at->first == link) {
                const auto* other = static_cast<const _pathnode*>(link);
                const double dx = double(node->cellX - other->cellX);
                const double dy = double(node->cellY - other->cellY);
                links.push_back(at->second);
                linkLengths.push_back(std::sqrt(dx * dx + dy * dy));
                // A whole distance d plus the length truncates to d plus the truncated length: the
                // length is whole or the square root of a whole number, whose fraction stays far
                // further from 1 than the sum's rounding reaches.
                linkSteps.push_back(int32_t(linkLengths.back()));
            }
        }
    }
    linkFirst[n] = int32_t(links.size());
    // Sorting by key, then by position, makes nodeOf find the lowest-numbered holder, as
    // findPathNodeAt does.
    std::sort(byRegion.begin(), byRegion.end());
    static std::atomic<uint32_t> serials{0};
    // Each build takes a new serial, so cached floods of earlier contents are not matched to this
    // index.
    serial = ++serials;
}

bool _pathnodeindex::holds(int32_t node, const _regionref& ref) const
{
    if (!ref.isSet())
        return false;
    const _regionref* slots = &refs[size_t(node) * _pathnode::kRefSlots];
    for (int32_t k = 0; k < _pathnode::kRefSlots; ++k) {
        if (slots[k] == ref)
            return true;
    }
    return false;
}

int32_t _pathnodeindex::nodeOf(const _regionref& ref) const
{
    if (!ref.isSet())
        return -1;
    const uint64_t key = regionKey(ref);
    const auto at = std::lower_bound(byRegion.begin(), byRegion.end(), std::pair<uint64_t, int32_t>(key, -1));
    return at != byRegion.end() && at->first == key ? at->second : -1;
}

// Goes breadth-first through everything reachable from start without stopping at a target, so one
// result serves every target. A distance is fixed when its node is taken and is not lowered by
// nodes taken later. Taken neighbours at 10 and 12 with steps of 5 and 2 give 14.
void CPathNodeFlood::floodAll(const _pathnodeindex& index, int32_t start, Flood& into)
{
    const size_t n = size_t(index.size());
    into.nodes.assign(n, Taken{});
    if (m_state.size() < n)
        m_state.resize(n, 0);
    // A node counts as queued when its state equals the current stamp, which spares clearing
    // m_state for each flood. When the stamp wraps to 0, old values could match again, so all are
    // zeroed and counting restarts at 1.
    if (++m_stamp == 0) {
        std::fill(m_state.begin(), m_state.end(), 0u);
        m_stamp = 1;
    }
    const uint32_t queued = m_stamp;
    uint32_t* state = m_state.data();
    Taken* taken = into.nodes.data();
    const int32_t* links = index.links.data();
    const int32_t* steps = index.linkSteps.data();
    const int32_t* linkFirst = index.linkFirst.data();
    m_queue.clear();
    m_queue.push_back(start);
    state[start] = queued;
    for (size_t read = 0; read < m_queue.size(); ++read) {
        const int32_t node = m_queue[read];
        taken[node].rank = int32_t(read);
        // The smallest taken neighbour's distance plus the distance between the cells; the
        // neighbours neither taken nor queued join the queue (in the links' order).
        int32_t best = std::numeric_limits<int32_t>::max();
        for (int32_t l = linkFirst[node]; l < linkFirst[node + 1]; ++l) {
            const int32_t other = links[l];
            if (taken[other].rank >= 0) {
                if (other == node)
                    continue;
                best = std::min(best, taken[other].distance + steps[l]);
            } else if (state[other] != queued) {
                state[other] = queued;
                m_queue.push_back(other);
            }
        }
        taken[node].distance = best == std::numeric_limits<int32_t>::max() ? 0 : best;
    }
    m_nodesFlooded += int64_t(m_queue.size());
}

// Answers the cached flood for this index and start, or runs and stores one. m_starts maps the
// start nodes of up to two indexes to places in m_floods, with -1 for none. A later call may move
// or replace the flood behind the returned reference.
CPathNodeFlood::Flood& CPathNodeFlood::floodFrom(const _pathnodeindex& index, int32_t start)
{
    ++m_clock;
    const size_t n = size_t(index.size());
    Starts* starts = nullptr;
    for (Starts& s : m_starts) {
        if (s.serial == index.serial)
            starts = &s;
    }
    if (!starts) {
        // A third index drops the floods of the one least recently flooded.
        if (m_starts.size() >= 2) {
            auto oldest = std::min_element(m_starts.begin(), m_starts.end(),
                                           [](const Starts& a, const Starts& b) { return a.used < b.used; });
            for (Flood& f : m_floods) {
                if (f.serial == oldest->serial)
                    f = Flood{};
            }
            m_starts.erase(oldest);
        }
        m_starts.push_back({index.serial, 0, std::vector<int32_t>(n, -1)});
        starts = &m_starts.back();
    }
    starts->used = m_clock;
    int32_t& slot = starts->flood[size_t(start)];
    if (slot >= 0) {
        m_floods[size_t(slot)].used = m_clock;
        return m_floods[size_t(slot)];
    }
    // A place for the new flood: a free one, else while the kept node records allow a new one,
    // else the least recently used.
    int32_t place = -1;
    size_t kept = 0;
    for (size_t k = 0; k < m_floods.size(); ++k) {
        kept += m_floods[k].nodes.size();
        if (place < 0 && m_floods[k].start < 0)
            place = int32_t(k);
    }
    // An empty pool gets its first entry even if n alone exceeds m_keptNodes. With 300 and 500
    // records kept, a 400-node index gets a new entry only if m_keptNodes is at least 1200.
    if (place < 0 && (m_floods.empty() || kept + n <= m_keptNodes)) {
        place = int32_t(m_floods.size());
        m_floods.emplace_back();
    }
    if (place < 0) {
        place = int32_t(std::min_element(m_floods.begin(), m_floods.end(),
                                         [](const Flood& a, const Flood& b) { return a.used < b.used; }) -
                        m_floods.begin());
    }
    Flood& into = m_floods[size_t(place)];
    if (into.start >= 0) {
        // The replaced flood's start must forget its place, or a later request for it would get
        // the new flood's distances.
        for (Starts& s : m_starts) {
            if (s.serial == into.serial)
                s.flood[size_t(into.start)] = -1;
        }
    }
    into.serial = index.serial;
    into.start = start;
    into.used = m_clock;
    floodAll(index, start, into);
    slot = place;
    return into;
}

int32_t CPathNodeFlood::flood(const _pathnodeindex& index, int32_t start, const _regionref& target)
{
    if (start < 0 || start >= index.size() || !target.isSet())
        return -1;
    // m_floods may move when a flood is added.
    m_current = nullptr;
    const Flood& from = floodFrom(index, start);
    m_current = &from;
    // The first node taken that holds the target (holds()); the flood stops there.
    const uint64_t key = regionKey(target);
    int32_t found = -1;
    int32_t rank = std::numeric_limits<int32_t>::max();
    // All nodes holding the target lie side by side in byRegion; the one with the lowest rank is
    // the one the flood reached first.
    for (auto at = std::lower_bound(index.byRegion.begin(), index.byRegion.end(), std::pair<uint64_t, int32_t>(key, -1));
         at != index.byRegion.end() && at->first == key; ++at) {
        const int32_t r = from.nodes[size_t(at->second)].rank;
        if (r >= 0 && r < rank) {
            rank = r;
            found = at->second;
        }
    }
    // Nodes ranked up to this value are those a flood stopping at the target would have taken.
    // Without a hit it is the maximum, which covers the whole flood.
    m_lastRank = rank;
    return found;
}

void CPathSectors::nextBuild()
{
    static std::atomic<uint32_t> builds{0};
    // One counter serves all CPathSectors objects, so builds of different objects get different
    // numbers too.
    m_buildNumber = ++builds;
}

void CPathSectors::clear(int16_t unitClass)
{
    nextBuild();
    m_nodes.clear();
    m_nodeIndex = _pathnodeindex{};
    m_sectors.clear();
    m_sectorSize = kSectorSize;
    m_unitClass = unitClass;
    const int32_t width = m_level ? m_level->getWidth() * kCellSize : 0;
    const int32_t height = m_level ? m_level->getHeight() * kCellSize : 0;
    // Rounds up, so a level one cell wider than a whole number of sectors gets another column.
    // Without a level there are no sectors.
    m_columns = int16_t((width + kSectorSize - 1) / kSectorSize);
    m_rows = int16_t((height + kSectorSize - 1) / kSectorSize);
    m_sectors.resize(size_t(m_columns) * size_t(m_rows));
    for (auto& sector : m_sectors)
        sector = std::make_unique<CPathSector>();
}

uint32_t CPathSectors::attributeAt(int32_t cx, int32_t cy) const
{
    // Everything outside the level reads as wall, and so does a level whose cells are not four
    // bytes, since the read below takes them as uint32_t.
    if (!m_level || !m_level->isInside(cx, cy) || m_level->getCellSize() != 4)
        return kWallBit;
    return static_cast<const uint32_t*>(m_level->getCells())[cy * m_level->getWidth() + cx];
}

void CPathSectors::buildSector(int32_t sx, int32_t sy)
{
    CPathSector* sector = sectorAt(sx, sy);
    if (!sector)
        return;
    nextBuild();
    uint8_t cells[kN][kN];
    for (int32_t j = 0; j < kN; ++j) {
        for (int32_t i = 0; i < kN; ++i) {
            // Starts one cell before the sector, so index 0 holds the neighbour's cell and index 1
            // the sector's own first one.
            const uint32_t attribute = attributeAt(kCellsPerSector * sx - 1 + i, kCellsPerSector * sy - 1 + j);
            cells[j][i] = (attribute & kWallBit) ? CPathSector::kBlocked : 0;
        }
    }
    sector->build(cells, m_unitClass > 1);
}

void CPathSectors::buildAll()
{
    for (int32_t sy = 0; sy < m_rows; ++sy) {
        for (int32_t sx = 0; sx < m_columns; ++sx)
            buildSector(sx, sy);
    }
}

void CPathSectors::buildNodes()
{
    nextBuild();
    m_nodes.clear();
    // The extra column and row take the far edges of the last sectors.
    const int32_t gridW = m_columns * kCellsPerSector + 1;
    const int32_t gridH = m_rows * kCellsPerSector + 1;
    std::vector<_pathnode*> atCell(size_t(gridW) * size_t(gridH), nullptr);
    auto nodeAt = [&](int32_t sx, int32_t sy, const _portal& p) -> _pathnode*& {
        const int32_t cx = kCellsPerSector * sx + p.x;
        const int32_t cy = kCellsPerSector * sy + p.y;
        return atCell[size_t(cy) * size_t(gridW) + size_t(cx)];
    };
    for (int32_t sy = 0; sy < m_rows; ++sy) {
        for (int32_t sx = 0; sx < m_columns; ++sx) {
            for (const _portal& p : sectorAt(sx, sy)->portals()) {
                const _regionref ref{int16_t(sx), int16_t(sy), p.region};
                _pathnode*& node = nodeAt(sx, sy, p);
                // Adjoining sectors share their edge cells, so a portal found from both sides
                // becomes one node with a region of each. Such nodes are what connects the
                // sectors; at a corner up to four meet, as many as a node has slots.
                if (node) {
                    node->addRef(ref);
                    continue;
                }
                node = new _pathnode(m_nodes, int16_t(kCellsPerSector * sx + p.x), int16_t(kCellsPerSector * sy + p.y));
                node->refs[0] = ref;
                m_nodes.addNode(node);
            }
        }
    }
    // Linking needs a second pass because every portal must have its node first. Links run both
    // ways, as each portal of a pair adds the other in its own turn.
    for (int32_t sy = 0; sy < m_rows; ++sy) {
        for (int32_t sx = 0; sx < m_columns; ++sx) {
            const auto& portals = sectorAt(sx, sy)->portals();
            for (const _portal& p : portals) {
                _pathnode* node = nodeAt(sx, sy, p);
                for (const _portal& q : portals) {
                    if (&q != &p && q.region == p.region)
                        node->links.push_back(nodeAt(sx, sy, q));
                }
            }
        }
    }
    m_nodeIndex.build(m_nodes);
}

CPathSector* CPathSectors::sectorAt(int32_t sx, int32_t sy) const
{
    if (sx < 0 || sy < 0 || sx >= m_columns || sy >= m_rows)
        return nullptr;
    return m_sectors[size_t(sy) * size_t(m_columns) + size_t(sx)].get();
}

_regionref CPathSectors::getRegionAtCell(int32_t cx, int32_t cy) const
{
    if (cx < 0 || cy < 0)
        return {};
    const int32_t sx = cx / kCellsPerSector;
    const int32_t sy = cy / kCellsPerSector;
    const CPathSector* sector = sectorAt(sx, sy);
    if (!sector)
        return {};
    // Sectors overlap by their edge cells; the division gives such a cell to the sector that
    // begins there, not to the one that ends there.
    const uint8_t value = sector->regionAt(cx - kCellsPerSector * sx + 1, cy - kCellsPerSector * sy + 1);
    if (value == CPathSector::kNoRegion || value == CPathSector::kBlocked)
        return {};
    return {int16_t(sx), int16_t(sy), int16_t(value)};
}

_regionref CPathSectors::getRegionAt(int32_t x, int32_t y) const
{
    // Tested before dividing, as a small negative coordinate would truncate to cell 0.
    if (x < 0 || y < 0)
        return {};
    return getRegionAtCell(x / kCellSize, y / kCellSize);
}

_regionref CPathSectors::findNearestRegion(int32_t x, int32_t y)
{
    if (x < 0 || y < 0)
        return {};
    // The spiral's order decides which region counts as nearest. Offsets may lead outside the
    // grid, where getRegionAtCell answers an unset ref. m_lastDx and m_lastDy keep the winning
    // offset in cells and stay unchanged when nothing is found.
    for (int32_t i = 0; i < kSpiralCells; ++i) {
        const int16_t* offset = getSpiralOffsets(i);
        const _regionref ref = getRegionAtCell(x / kCellSize + offset[0], y / kCellSize + offset[1]);
        if (ref.isSet()) {
            m_lastDx = offset[0];
            m_lastDy = offset[1];
            return ref;
        }
    }
    return {};
}

}  // namespace zq
