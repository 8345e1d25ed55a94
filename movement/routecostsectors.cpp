// The cost map of a plan, sector by sector: the sector's cells and a margin around them as rows of
// bits (walls, cost-1 cells), grown and banded there, and the sector's own cells written back.
#include "movement/routecostsectors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace zq {

namespace {

// Builds a route plan's cost map lazily, one 16 x 16 sector at a time. begin() binds the caller's
// map, attributes and corridor and marks the corridor's cells unprepared; prepare() or
// prepareAll() then fills sectors, with a done flag stopping repeats. A sector is worked out in a
// window of up to 64 rows of 64 bits, where obstacles are set, grown and banded by shifts before
// the middle 16 rows and columns become costs. Terrain walls are grown and banded separately and
// cached across plans in slots keyed by growth and wall rule, then merged with the plan's own
// obstacles.
constexpr int32_t kWindowMax = 64;
static_assert(kCostFree == 0, "a free cell's cost is the sum of its wall and band shares");
static_assert(std::endian::native == std::endian::little, "four cells are written as one 64-bit word");
using Rows = std::array<uint64_t, kWindowMax>;

// Four cells of a row at once: each set bit of a nibble gives its 16-bit cell the value.
constexpr std::array<uint64_t, 16> nibbleCells(uint16_t value)
{
    // Bit k of the nibble controls bits 16k to 16k + 15 of the word. Nibble 5 (binary 0101)
    // therefore puts the value in cells 0 and 2 and leaves cells 1 and 3 at zero; the low 16 bits
    // land in the leftmost cell because the machine is little endian.
    std::array<uint64_t, 16> cells{};
    for (uint32_t nibble = 0; nibble < 16; ++nibble) {
        for (uint32_t k = 0; k < 4; ++k) {
            if (nibble & (1u << k))
                cells[nibble] |= uint64_t(value) << (16 * k);
        }
    }
    return cells;
}
constexpr std::array<uint64_t, 16> kWallCells = nibbleCells(kCostBlocked);
constexpr std::array<uint64_t, 16> kBandCells = nibbleCells(kCostBand);

// Rounds towards minus infinity, for b above zero. Window origins left of or above the level are
// negative: -3 / 16 must name sector -1, which entryAt() reports as outside, whereas C++ division
// would give sector 0.
int32_t floorDiv(int32_t a, int32_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Bits lo .. hi (both included) of a row.
uint64_t bitRange(int32_t lo, int32_t hi)
{
    // Clamping lets callers pass ranges that start before the window or end past it; a range
    // wholly outside comes out as 0. For example lo 2 and hi 4 give binary 11100, and lo -13 with
    // hi -12 gives nothing.
    lo = std::max(lo, 0);
    hi = std::min(hi, 63);
    if (lo > hi)
        return 0;
    // Shifting a 64-bit value by 64 is undefined, so a range ending at bit 63 takes the full mask
    // instead.
    const uint64_t upper = hi >= 63 ? ~0ull : ((1ull << (hi + 1)) - 1);
    return upper & ~((1ull << lo) - 1);
}

// Rows 0 .. n - 1 cleared (the rest of a window's rows is never read).
void clearRows(Rows& rows, int32_t n)
{
    std::memset(rows.data(), 0, size_t(n) * sizeof(uint64_t));
}

// Every cell within reach (rows and columns) of a set cell, over n rows.
void dilate(const Rows& in, Rows& out, int32_t n, int32_t reach, uint64_t full)
{
    // Two passes, first along the rows and then across them, give the full square of side 2 *
    // reach + 1 around each set cell. Bits pushed outside the window are dropped by the mask, so
    // cells near the window's edge may miss obstacles beyond it; callers keep a margin as wide as
    // the total reach and read the middle only.
    Rows wide;
    for (int32_t j = 0; j < n; ++j) {
        uint64_t r = in[size_t(j)];
        uint64_t w = r;
        for (int32_t k = 1; k <= reach; ++k)
            w |= (r << k) | (r >> k);
        wide[size_t(j)] = w & full;
    }
    for (int32_t j = 0; j < n; ++j) {
        uint64_t v = 0;
        for (int32_t k = std::max(j - reach, 0); k <= std::min(j + reach, n - 1); ++k)
            v |= wide[size_t(k)];
        out[size_t(j)] = v;
    }
}

}  // namespace

void CRouteCostSectors::reset()
{
    // A null cost map is what makes active() false and turns prepare() and prepareAll() into
    // no-ops. The cached terrain slots stay, so the next plan can still use them.
    m_cost = nullptr;
    m_attributes = nullptr;
    m_corridor = nullptr;
    m_layers = Layers{};
    std::fill(m_entry.begin(), m_entry.end(), 0);
    std::fill(m_done.begin(), m_done.end(), uint8_t(0));
    m_prepared = 0;
    m_terrain = -1;
}

void CRouteCostSectors::forgetTerrain()
{
    // With no slot selected, a plan still running reads the terrain straight from the attributes
    // in prepareSector(), so its remaining sectors do not depend on the dropped cache.
    m_terrain = -1;
    m_terrains.clear();
    m_terrainWorkedOut = 0;
}

// Looks for the slot with the plan's growth and wall rule, else takes a new one, else the least
// recently used one. A slot whose grid, change count or level size no longer matches is emptied
// and refilled lazily by terrainSector(). It reads m_attributes, m_layers, m_columns and m_rows,
// so these must be set first.
int32_t CRouteCostSectors::terrainFor(const CAddMap& cost)
{
    // Terrain inside windows only belongs to the plan.
    if (m_layers.direct)
        return -1;
    const CMemRectBuffer& grid = *m_attributes;
    const auto holds = [&](const Terrain& t) {
        return t.grid == &grid && t.identity == grid.identity() && t.changes == grid.changeCount() &&
               t.width == cost.getWidth() && t.height == cost.getHeight();
    };
    const auto sameRule = [&](const Terrain& t) {
        return t.grow == m_layers.growBlocked && t.blockClass == m_layers.blockClass;
    };
    Terrain* slot = nullptr;
    for (Terrain& t : m_terrains) {
        if (sameRule(t)) {
            slot = &t;
            break;
        }
    }
    if (!slot) {
        if (m_terrains.size() < kTerrainSlots) {
            // Reserving all the slots at once keeps later insertions from moving the existing
            // ones.
            m_terrains.reserve(kTerrainSlots);
            slot = &m_terrains.emplace_back();
        } else {
            slot = &*std::min_element(m_terrains.begin(), m_terrains.end(), [](const Terrain& a, const Terrain& b) {
                return a.lastUse < b.lastUse;
            });
        }
        // The null grid cannot match the current one, so the slot is set up afresh below whatever
        // it held before.
        slot->grid = nullptr;
    }
    if (!holds(*slot) || !sameRule(*slot)) {
        slot->grid = &grid;
        slot->identity = grid.identity();
        slot->changes = grid.changeCount();
        slot->width = cost.getWidth();
        slot->height = cost.getHeight();
        slot->grow = m_layers.growBlocked;
        slot->blockClass = m_layers.blockClass;
        const size_t sectors = size_t(m_columns) * size_t(m_rows);
        // Only the done flags are cleared. The sector rows may still hold old bits, which is why
        // they must not be read before their flag is set.
        slot->done.assign(sectors, 0);
        slot->sectors.resize(sectors);
    }
    slot->lastUse = ++m_uses;
    return int32_t(slot - m_terrains.data());
}

// Tests the ungrown terrain, unlike the cached rows, which already include growth. Inside the
// border, a cell beyond the attribute grid, or a grid whose cells are not 4 bytes, counts as no
// wall.
bool CRouteCostSectors::terrainAt(int32_t x, int32_t y) const
{
    const int32_t w = m_cost->getWidth();
    const int32_t h = m_cost->getHeight();
    if (x < kRouteBorder || y < kRouteBorder || x >= w - kRouteBorder || y >= h - kRouteBorder)
        return true;
    if (m_attributes->getCellSize() != 4 || x >= m_attributes->getWidth() || y >= m_attributes->getHeight())
        return false;
    const uint32_t wallMask = kAttribWall | (m_layers.blockClass ? kAttribTerrainClass : 0u);
    const auto* attrib = static_cast<const uint32_t*>(m_attributes->getCells());
    return (attrib[size_t(y) * size_t(m_attributes->getWidth()) + size_t(x)] & wallMask) != 0;
}

// Returns the cached share of one sector, working it out on first request. The reference points
// into the slot's vector, so it must not be held across a call that may refill or replace the
// slot. It needs m_terrain to be a valid slot index.
const CRouteCostSectors::TerrainSector& CRouteCostSectors::terrainSector(int32_t sx, int32_t sy)
{
    // The attributes changed while the plan ran: its later sectors see them as they are now.
    if (m_terrains[size_t(m_terrain)].changes != m_attributes->changeCount())
        m_terrain = terrainFor(*m_cost);
    Terrain& terrain = m_terrains[size_t(m_terrain)];
    const size_t index = size_t(sy) * size_t(m_columns) + size_t(sx);
    TerrainSector& out = terrain.sectors[index];
    if (terrain.done[index])
        return out;
    terrain.done[index] = 1;
    ++m_terrainWorkedOut;
    const int32_t w = m_cost->getWidth();
    const int32_t h = m_cost->getHeight();
    const int32_t grow = m_layers.growBlocked;
    // Growth followed by a three-cell band can carry a wall's effect grow + 3 cells, so the window
    // needs that margin on each side. Without growth it is 22 cells wide: 3 + 16 + 3.
    const int32_t margin = grow + 3;
    const int32_t n = kCells + 2 * margin;
    const uint64_t full = bitRange(0, n - 1);
    const int32_t wx0 = sx * kCells - margin;
    const int32_t wy0 = sy * kCells - margin;
    // Walls of the terrain over the window; the level's border and everything outside it count.
    const auto* attrib = m_attributes->getCellSize() == 4 ? static_cast<const uint32_t*>(m_attributes->getCells())
                                                          : nullptr;
    const int32_t aw = m_attributes->getWidth();
    const int32_t ah = m_attributes->getHeight();
    const uint32_t wallMask = kAttribWall | (m_layers.blockClass ? kAttribTerrainClass : 0u);
    // Level columns are turned into window bits by subtracting wx0. For sector column 0 without
    // growth wx0 is -3, so the left part covers bits 0 to kRouteBorder + 2; for a window clear of
    // the border both ranges come out empty.
    const uint64_t borderColumns = bitRange(0, std::min(kRouteBorder - 1 - wx0, n - 1)) |
                                   bitRange(std::max(w - kRouteBorder - wx0, 0), n - 1);
    Rows walls;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t y = wy0 + j;
        if (y < kRouteBorder || y >= h - kRouteBorder) {
            walls[size_t(j)] = full;
            continue;
        }
        uint64_t row = borderColumns;
        if (attrib && y < ah) {
            const uint32_t* a = attrib + size_t(y) * size_t(aw);
            // The attribute grid may be narrower than the level, so the scan stops at its last
            // column and the remaining cells carry the border bits only.
            const int32_t xEnd = std::min(wx0 + n - 1, aw - 1);
            for (int32_t x = std::max(wx0, 0); x <= xEnd; ++x)
                row |= uint64_t((a[x] & wallMask) != 0) << (x - wx0);
        }
        walls[size_t(j)] = row;
    }
    Rows grownRows;
    if (grow > 0)
        dilate(walls, grownRows, n, grow, full);
    const Rows& grown = grow > 0 ? grownRows : walls;
    Rows band;
    dilate(grown, band, n, 3, full);
    for (int32_t ly = 0; ly < kCells; ++ly) {
        // The shift drops the left margin and the cast drops the right one, leaving the sector's
        // 16 columns with bit 0 as its first. The band rows also contain the walls themselves;
        // prepareSector() masks those out when it writes costs.
        out.wall[ly] = uint16_t(grown[size_t(ly + margin)] >> margin);
        out.band[ly] = uint16_t(band[size_t(ly + margin)] >> margin);
    }
    return out;
}

void CRouteCostSectors::begin(CAddMap& cost, const CMemRectBuffer& attributes,
                              const std::vector<_corridorentry>& corridor, Layers layers)
{
    m_cost = &cost;
    m_attributes = &attributes;
    m_corridor = &corridor;
    m_layers = std::move(layers);
    // The upper limit is what keeps a window within 64 bits and 64 rows: 16 + 2 * (21 + 3) = 64.
    // Raising kMaxGrowBlocked alone would overrun the rows.
    m_layers.growBlocked = std::clamp(m_layers.growBlocked, 0, kMaxGrowBlocked);
    // prepareSector() finds the reserved cells of a row by binary search, which needs them in
    // ascending order.
    std::sort(m_layers.reserved.begin(), m_layers.reserved.end());
    m_prepared = 0;
    const int32_t w = cost.getWidth();
    const int32_t h = cost.getHeight();
    // Rounded up, so a level whose side is not a multiple of 16 gets a partial last sector: a
    // width of 100 gives 7 columns, the last one 4 cells wide.
    m_columns = (w + kCells - 1) / kCells;
    m_rows = (h + kCells - 1) / kCells;
    const size_t sectors = size_t(m_columns) * size_t(m_rows);
    m_entry.assign(sectors, 0);
    m_done.assign(sectors, 0);
    m_terrain = terrainFor(cost);
    uint16_t* cells = cost.data();
    static constexpr std::array<uint16_t, kCells> kUnpreparedRow = [] {
        std::array<uint16_t, kCells> row{};
        row.fill(kCostUnprepared);
        return row;
    }();
    for (size_t i = 0; i < corridor.size(); ++i) {
        const _corridorentry& e = corridor[i];
        if (e.sx < 0 || e.sy < 0 || e.sx >= m_columns || e.sy >= m_rows)
            continue;
        // Stored as index + 1 so that 0 can mean outside the corridor. If a sector is listed
        // twice, the later entry and its edges win.
        m_entry[size_t(e.sy) * size_t(m_columns) + size_t(e.sx)] = int32_t(i) + 1;
        const int32_t x0 = e.sx * kCells;
        const int32_t x1 = std::min(x0 + kCells, w);
        for (int32_t y = e.sy * kCells; y < std::min((e.sy + 1) * kCells, h); ++y) {
            if (x1 - x0 == kCells)
                std::memcpy(cells + y * w + x0, kUnpreparedRow.data(), sizeof(kUnpreparedRow));
            else
                std::fill(cells + y * w + x0, cells + y * w + x1, kCostUnprepared);
        }
    }
}

// Gives the index into the corridor, or -1 both for sectors outside the level and for those
// outside the corridor, so callers can treat the two alike.
int32_t CRouteCostSectors::entryAt(int32_t sx, int32_t sy) const
{
    if (sx < 0 || sy < 0 || sx >= m_columns || sy >= m_rows)
        return -1;
    return m_entry[size_t(sy) * size_t(m_columns) + size_t(sx)] - 1;
}

void CRouteCostSectors::prepare(int32_t cell)
{
    if (!m_cost || cell < 0)
        return;
    const int32_t w = m_cost->getWidth();
    const int32_t x = cell % w;
    const int32_t y = cell / w;
    if (y >= m_cost->getHeight())
        return;
    // In a level 100 cells wide, cell 2035 is x 35, y 20, which lies in sector (2, 1) and has
    // index 1 * 7 + 2 = 9.
    const int32_t sx = x / kCells;
    const int32_t sy = y / kCells;
    const size_t index = size_t(sy) * size_t(m_columns) + size_t(sx);
    if (m_done[index])
        return;
    m_done[index] = 1;
    // Only corridor sectors count as prepared; blocking an outside sector does not raise the
    // counter.
    if (entryAt(sx, sy) >= 0) {
        prepareSector(sx, sy);
        ++m_prepared;
        return;
    }
    // Outside the corridor: nothing the plan may enter.
    uint16_t* cells = m_cost->data();
    const int32_t x1 = std::min((sx + 1) * kCells, w);
    for (int32_t row = sy * kCells; row < std::min((sy + 1) * kCells, m_cost->getHeight()); ++row)
        std::fill(cells + row * w + sx * kCells, cells + row * w + x1, kCostBlocked);
}

// Walks the corridor list, so sectors outside it are left untouched and still get blocked by
// prepare() when one of their cells is asked for. The done flag also keeps a sector listed twice
// from being worked out again.
void CRouteCostSectors::prepareAll()
{
    if (!m_cost || !m_corridor)
        return;
    for (const _corridorentry& e : *m_corridor) {
        if (entryAt(e.sx, e.sy) < 0)
            continue;
        const size_t index = size_t(e.sy) * size_t(m_columns) + size_t(e.sx);
        if (m_done[index])
            continue;
        m_done[index] = 1;
        prepareSector(e.sx, e.sy);
        ++m_prepared;
    }
}

// Collects the plan's obstacles in a window around the sector, grows and bands them, joins the
// cached terrain and writes the costs. The sector must have a corridor entry, since its edges are
// looked up without a check; both callers make sure of that.
void CRouteCostSectors::prepareSector(int32_t sx, int32_t sy)
{
    CAddMap& cost = *m_cost;
    const int32_t w = cost.getWidth();
    const int32_t h = cost.getHeight();
    const int32_t grow = m_layers.growBlocked;
    const int32_t margin = grow + 3;
    const int32_t n = kCells + 2 * margin;
    const uint64_t full = bitRange(0, n - 1);
    // Bit x - wx0 of row y - wy0 stands for level cell (x, y). For sector (2, 1) with growth 1 the
    // margin is 4 and the origin (28, 12), so cell (35, 20) is bit 7 of row 8.
    const int32_t wx0 = sx * kCells - margin;
    const int32_t wy0 = sy * kCells - margin;
    // With the terrain's share kept, the window holds the plan's own obstacles only.
    const bool kept = m_terrain >= 0;
    Rows blocked;
    Rows ones;
    clearRows(blocked, n);
    clearRows(ones, n);

    // The corridor's walls and, unless kept, the terrain, sector by sector of the window; outside
    // the corridor and the level everything is blocked.
    const auto* attrib = m_attributes->getCellSize() == 4 ? static_cast<const uint32_t*>(m_attributes->getCells())
                                                          : nullptr;
    const int32_t aw = m_attributes->getWidth();
    const uint32_t wallMask = kAttribWall | (m_layers.blockClass ? kAttribTerrainClass : 0u);
    const int32_t ah = m_attributes->getHeight();
    const auto inWindows = [&](int32_t x, int32_t y) {
        for (const _rect& r : m_layers.terrainWindows) {
            if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1)
                return true;
        }
        return false;
    };
    // With the largest margin of 24 cells the window reaches two sectors away on each side, so the
    // loop covers every sector it overlaps rather than just the direct neighbours.
    for (int32_t csy = floorDiv(wy0, kCells); csy <= floorDiv(wy0 + n - 1, kCells); ++csy) {
        for (int32_t csx = floorDiv(wx0, kCells); csx <= floorDiv(wx0 + n - 1, kCells); ++csx) {
            const int32_t cx0 = std::max(csx * kCells, wx0);
            const int32_t cx1 = std::min(csx * kCells + kCells - 1, wx0 + n - 1);
            const int32_t cy0 = std::max(csy * kCells, wy0);
            const int32_t cy1 = std::min(csy * kCells + kCells - 1, wy0 + n - 1);
            const uint64_t columns = bitRange(cx0 - wx0, cx1 - wx0);
            const int32_t e = entryAt(csx, csy);
            if (e < 0) {
                for (int32_t y = cy0; y <= cy1; ++y)
                    blocked[size_t(y - wy0)] |= columns;
                continue;
            }
            for (int32_t y = cy0; !kept && y <= cy1; ++y) {
                uint64_t row = 0;
                if (attrib && y < ah) {
                    const uint32_t* a = attrib + y * aw;
                    const int32_t xEnd = std::min(cx1, aw - 1);
                    // A direct plan takes plain walls inside its windows only; the blocked terrain
                    // class is ignored here even when blockClass is set.
                    if (m_layers.direct) {
                        for (int32_t x = cx0; x <= xEnd; ++x)
                            row |= uint64_t((a[x] & kAttribWall) && inWindows(x, y)) << (x - wx0);
                    } else {
                        for (int32_t x = cx0; x <= xEnd; ++x)
                            row |= uint64_t((a[x] & wallMask) != 0) << (x - wx0);
                    }
                }
                blocked[size_t(y - wy0)] |= row;
            }
            const _corridorentry& entry = (*m_corridor)[size_t(e)];
            const int32_t x0 = csx * kCells;
            const int32_t y0 = csy * kCells;
            const auto wallRows = [&](int32_t ya, int32_t yb, uint64_t bits) {
                for (int32_t y = std::max(ya, cy0); y <= std::min(yb, cy1); ++y)
                    blocked[size_t(y - wy0)] |= bits;
            };
            // Each flagged edge becomes a wall two cells thick inside the corridor sector. The
            // ranges are clipped to the part of that sector seen by the window, so an edge lying
            // outside it adds nothing.
            if (entry.edges & _corridorentry::kTop)
                wallRows(y0, y0 + 1, columns);
            if (entry.edges & _corridorentry::kBottom)
                wallRows(y0 + kCells - 2, y0 + kCells - 1, columns);
            if (entry.edges & _corridorentry::kLeft)
                wallRows(y0, y0 + kCells - 1, columns & bitRange(x0 - wx0, x0 + 1 - wx0));
            if (entry.edges & _corridorentry::kRight)
                wallRows(y0, y0 + kCells - 1, columns & bitRange(x0 + kCells - 2 - wx0, x0 + kCells - 1 - wx0));
        }
    }
    // The level's border (kept with the terrain).
    if (!kept) {
        const uint64_t borderColumns = bitRange(0, std::min(kRouteBorder - 1 - wx0, n - 1)) |
                                       bitRange(std::max(w - kRouteBorder - wx0, 0), n - 1);
        for (int32_t j = 0; j < n; ++j) {
            const int32_t y = wy0 + j;
            blocked[size_t(j)] |= (y < kRouteBorder || y >= h - kRouteBorder) ? full : borderColumns;
        }
    }
    // Objects and recent paths.
    for (const _rect& r : m_layers.blocks) {
        // The two corners may come in either order, hence the min and max before clipping to the
        // window.
        const int32_t ax = std::max(std::min(r.x0, r.x1), wx0);
        const int32_t bx = std::min(std::max(r.x0, r.x1), wx0 + n - 1);
        const int32_t ay = std::max(std::min(r.y0, r.y1), wy0);
        const int32_t by = std::min(std::max(r.y0, r.y1), wy0 + n - 1);
        if (ax > bx || ay > by)
            continue;
        const uint64_t bits = bitRange(ax - wx0, bx - wx0);
        for (int32_t y = ay; y <= by; ++y)
            blocked[size_t(y - wy0)] |= bits;
    }
    for (int32_t cell : m_layers.recent) {
        const int32_t x = cell % w - wx0;
        const int32_t y = cell / w - wy0;
        // A recent cell on a wall is a wall.
        if (x >= 0 && y >= 0 && x < n && y < n && !(kept && terrainAt(x + wx0, y + wy0)))
            ones[size_t(y)] |= 1ull << x;
    }
    Rows obstacle;
    uint64_t anyObstacle = 0;
    for (int32_t j = 0; j < n; ++j) {
        ones[size_t(j)] &= ~blocked[size_t(j)];
        obstacle[size_t(j)] = blocked[size_t(j)] | ones[size_t(j)];
        anyObstacle |= obstacle[size_t(j)];
    }
    // Per row of the sector's own cells: walls, and the cells of cost 1 before the band beside the
    // corridor's walls is cleared.
    uint32_t wallBits[kCells];
    uint32_t costlyBits[kCells];
    // The test spans the whole window, margin included, because an obstacle in the margin can
    // still grow or band into the sector. A window touching anything outside the corridor has
    // blocked bits and takes the longer way.
    if (kept && anyObstacle == 0) {
        // Nothing of the plan's own near the sector: the terrain's share as it is.
        const TerrainSector& terrain = terrainSector(sx, sy);
        for (int32_t ly = 0; ly < kCells; ++ly) {
            wallBits[ly] = terrain.wall[ly];
            costlyBits[ly] = m_layers.band ? terrain.band[ly] : 0u;
        }
    } else {
        // The unit's size: free cells beside any obstacle become walls (a cost-1 cell stays one).
        Rows grownRows;
        if (grow > 0)
            dilate(obstacle, grownRows, n, grow, full);
        const Rows& grown = grow > 0 ? grownRows : obstacle;
        // The band: free cells within three of an obstacle cost 1.
        Rows band;
        if (m_layers.band)
            dilate(grown, band, n, 3, full);
        else
            clearRows(band, n);
        // Growth and band of a union are the union of each one's: the terrain's share joins here.
        const TerrainSector* terrain = kept ? &terrainSector(sx, sy) : nullptr;
        for (int32_t ly = 0; ly < kCells; ++ly) {
            const size_t j = size_t(ly + margin);
            const uint32_t own = uint32_t(ones[j] >> margin) & 0xFFFFu;
            uint32_t wall = uint32_t(grown[j] >> margin) & 0xFFFFu;
            uint32_t costly = uint32_t((ones[j] | band[j]) >> margin) & 0xFFFFu;
            if (terrain) {
                wall |= terrain->wall[ly];
                costly |= m_layers.band ? terrain->band[ly] : 0u;
            }
            // Recent cells are taken out of the walls after the terrain has joined, so one that
            // lies only in the grown rim of a wall keeps its cost of 1. Their bits are in the
            // costly row as well, so they get that cost even when the plan has no band.
            wallBits[ly] = wall & ~own;
            costlyBits[ly] = costly;
        }
    }

    // The sector's own cells; then the band beside the corridor's walls cleared and the reserved
    // lines raised.
    const int32_t x0 = sx * kCells;
    const int32_t y0 = sy * kCells;
    const int32_t cols = std::min(kCells, w - x0);
    // Columns or rows 0 and 1 are the corridor wall, so clearing starts at 2. A left edge clears 2
    // to 4, or 2 to 5 for a large plan; a right edge clears 11 to 13, or 10 to 13.
    const int32_t deep = m_layers.large ? 5 : 4;
    const uint8_t edges = (*m_corridor)[size_t(entryAt(sx, sy))].edges;
    uint16_t* cells = cost.data();
    // The band cleared beside the corridor's walls: whole rows near a top or bottom wall, these
    // columns near a left or right one (bits of the sector's own columns).
    uint32_t clearedColumns = 0;
    if (edges & _corridorentry::kLeft)
        clearedColumns |= uint32_t(bitRange(2, deep));
    if (edges & _corridorentry::kRight)
        clearedColumns |= uint32_t(bitRange(kCells - 1 - deep, kCells - 3));
    for (int32_t ly = 0; ly < kCells && y0 + ly < h; ++ly) {
        const bool clearedRow = ((edges & _corridorentry::kTop) && ly >= 2 && ly <= deep) ||
                                ((edges & _corridorentry::kBottom) && ly >= kCells - 1 - deep && ly <= kCells - 3);
        const uint32_t wall = wallBits[ly];
        const uint32_t cleared = clearedRow ? ~0u : clearedColumns;
        // Walls win over costs, and the cleared strip loses the cost of every source, including
        // recent cells and the bands of other obstacles. Walls inside the strip stay.
        const uint32_t costly = costlyBits[ly] & ~wall & ~cleared;
        uint16_t* row = cells + (y0 + ly) * w + x0;
        if (cols == kCells) {
            // Walls and band cells never share a cell: four cells per table look-up.
            for (int32_t q = 0; q < kCells / 4; ++q) {
                // With wall bits 0 and 1 and costly bits 2 to 4, the first look-up writes two
                // blocked and two band cells and the second starts with one band cell. The OR is
                // valid only because the two masks are disjoint.
                const uint64_t four = kWallCells[(wall >> (4 * q)) & 15u] | kBandCells[(costly >> (4 * q)) & 15u];
                std::memcpy(row + 4 * q, &four, sizeof(four));
            }
            continue;
        }
        // A sector cut off by the level's right side is written cell by cell, since a four-cell
        // write could run into the start of the next map row.
        for (int32_t lx = 0; lx < cols; ++lx) {
            const uint16_t isWall = uint16_t((wall >> lx) & 1u);
            const uint16_t isBand = uint16_t((costly >> lx) & 1u);
            row[lx] = uint16_t(isWall * kCostBlocked + isBand * kCostBand);
        }
    }
    if (m_layers.reserved.empty())
        return;
    for (int32_t ly = 0; ly < kCells && y0 + ly < h; ++ly) {
        const int32_t first = (y0 + ly) * w + x0;
        auto it = std::lower_bound(m_layers.reserved.begin(), m_layers.reserved.end(), first);
        for (; it != m_layers.reserved.end() && *it < first + cols; ++it) {
            uint16_t& c = cells[*it];
            // Free cells stay free and cells at or above kCostReserved keep their value. This must
            // follow the cost writing above, which would otherwise overwrite the raised cells; a
            // cell listed twice changes once.
            if (c >= 1 && c < kCostReserved)
                c = kCostReserved;
        }
    }
}

}  // namespace zq
