// The cost sectors of a plan against a cell-by-cell reading of what they mean: a cell is a wall
// when an obstacle (terrain, the level's border, outside the corridor, the corridor's own walls,
// objects, or a recent cell on no wall) lies within the unit's growth of it, unless it is a recent
// cell itself; it costs 1 within the band's reach beyond that, except beside the corridor's
// walls; reserved cells of cost are raised. One set of cost sectors plans over and over on the same
// level and keeps the terrain's share between plans, so every plan must still equal a fresh
// reading, also after the level's attributes changed.
#include "asciilevel.h"

#include "movement/routecostsectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zq;
using zq::test::AsciiLevel;

namespace {

constexpr int32_t kS = CRouteCostSectors::kCells;

// A small generator of its own, so that the cases do not depend on the game's random streams.
struct Lcg {
    uint32_t state;
    int32_t next(int32_t n)
    {
        state = state * 1664525u + 1013904223u;
        return int32_t((state >> 8) % uint32_t(n));
    }
};

struct Plan {
    std::vector<_corridorentry> corridor;
    CRouteCostSectors::Layers layers;
};

// The cost of cell (x, y) of a corridor sector as the plan means it, worked out cell by cell.
class Reading {
public:
    Reading(AsciiLevel& level, const Plan& plan) : m_level(level), m_plan(plan)
    {
        m_columns = (level.width() + kS - 1) / kS;
        m_rows = (level.height() + kS - 1) / kS;
        m_entry.assign(size_t(m_columns * m_rows), -1);
        for (size_t i = 0; i < plan.corridor.size(); ++i)
            m_entry[size_t(plan.corridor[i].sy * m_columns + plan.corridor[i].sx)] = int32_t(i);
        // The obstacles over the level and a margin around it, looked up by every cell's square.
        m_span = level.width() + 2 * kPad;
        m_obstacle.assign(size_t(m_span * (level.height() + 2 * kPad)), 0);
        for (int32_t y = -kPad; y < level.height() + kPad; ++y) {
            for (int32_t x = -kPad; x < level.width() + kPad; ++x)
                m_obstacle[size_t((y + kPad) * m_span + x + kPad)] = blocked(x, y) || recentFree(x, y);
        }
    }

    uint16_t cost(int32_t x, int32_t y) const
    {
        const CRouteCostSectors::Layers& l = m_plan.layers;
        const int32_t g = std::clamp(l.growBlocked, 0, CRouteCostSectors::kMaxGrowBlocked);
        bool nearWall = false;
        bool nearBand = false;
        for (int32_t dy = -(g + 3); dy <= g + 3; ++dy) {
            for (int32_t dx = -(g + 3); dx <= g + 3; ++dx) {
                if (!obstacle(x + dx, y + dy))
                    continue;
                nearBand = true;
                nearWall = nearWall || (std::abs(dx) <= g && std::abs(dy) <= g);
            }
        }
        const bool own = recentFree(x, y);
        const bool wall = nearWall && !own;
        const bool costly = (own || (l.band && nearBand)) && !wall && !cleared(x, y);
        uint16_t v = wall ? kCostBlocked : costly ? kCostBand : kCostFree;
        if (v >= 1 && v < kCostReserved && std::find(l.reserved.begin(), l.reserved.end(), y * m_level.width() + x) !=
                                               l.reserved.end())
            v = kCostReserved;
        return v;
    }

private:
    int32_t entry(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= m_columns * kS || y >= m_rows * kS)
            return -1;
        return m_entry[size_t(y / kS * m_columns + x / kS)];
    }
    bool terrain(int32_t x, int32_t y) const
    {
        const int32_t w = m_level.width();
        const int32_t h = m_level.height();
        if (x < kRouteBorder || y < kRouteBorder || x >= w - kRouteBorder || y >= h - kRouteBorder)
            return true;
        const CRouteCostSectors::Layers& l = m_plan.layers;
        const uint32_t a = m_level.attributes().get(x, y);
        if (l.direct) {
            bool inside = false;
            for (const _rect& r : l.terrainWindows)
                inside = inside || (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1);
            return inside && (a & kAttribWall);
        }
        return (a & (kAttribWall | (l.blockClass ? kAttribTerrainClass : 0u))) != 0;
    }
    bool blocked(int32_t x, int32_t y) const
    {
        const int32_t e = entry(x, y);
        if (e < 0)
            return true;
        const uint8_t edges = m_plan.corridor[size_t(e)].edges;
        const int32_t lx = x % kS;
        const int32_t ly = y % kS;
        if (((edges & _corridorentry::kTop) && ly < 2) || ((edges & _corridorentry::kBottom) && ly >= kS - 2) ||
            ((edges & _corridorentry::kLeft) && lx < 2) || ((edges & _corridorentry::kRight) && lx >= kS - 2))
            return true;
        for (const _rect& r : m_plan.layers.blocks) {
            if (x >= std::min(r.x0, r.x1) && x <= std::max(r.x0, r.x1) && y >= std::min(r.y0, r.y1) &&
                y <= std::max(r.y0, r.y1))
                return true;
        }
        return terrain(x, y);
    }
    bool recentFree(int32_t x, int32_t y) const
    {
        const std::vector<int32_t>& recent = m_plan.layers.recent;
        return x >= 0 && y >= 0 && x < m_level.width() && y < m_level.height() &&
               std::find(recent.begin(), recent.end(), y * m_level.width() + x) != recent.end() && !blocked(x, y);
    }
    bool obstacle(int32_t x, int32_t y) const { return m_obstacle[size_t((y + kPad) * m_span + x + kPad)] != 0; }
    bool cleared(int32_t x, int32_t y) const
    {
        const uint8_t edges = m_plan.corridor[size_t(entry(x, y))].edges;
        const int32_t deep = m_plan.layers.large ? 5 : 4;
        const int32_t lx = x % kS;
        const int32_t ly = y % kS;
        return ((edges & _corridorentry::kTop) && ly >= 2 && ly <= deep) ||
               ((edges & _corridorentry::kBottom) && ly >= kS - 1 - deep && ly <= kS - 3) ||
               ((edges & _corridorentry::kLeft) && lx >= 2 && lx <= deep) ||
               ((edges & _corridorentry::kRight) && lx >= kS - 1 - deep && lx <= kS - 3);
    }

    // Growth and band reach at most this far (growths up to 4 below).
    static constexpr int32_t kPad = 8;

    AsciiLevel& m_level;
    const Plan& m_plan;
    int32_t m_span = 0;
    std::vector<uint8_t> m_obstacle;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    std::vector<int32_t> m_entry;
};

// 88 x 72 cells (the last sector column and row partly outside the level): scattered walls and
// cells of the blocked terrain class, and a wall line with a gap.
std::vector<std::string> scatteredLevel(uint32_t seed)
{
    Lcg rng{seed};
    std::vector<std::string> rows(72, std::string(88, '.'));
    for (std::string& row : rows) {
        for (char& c : row) {
            const int32_t r = rng.next(100);
            c = r < 6 ? '#' : r < 10 ? 'c' : '.';
        }
    }
    for (int32_t x = 0; x < 88; ++x) {
        if (x < 40 || x > 43)
            rows[37][size_t(x)] = '#';
    }
    return rows;
}

Plan randomPlan(Lcg& rng, int32_t w, int32_t h)
{
    const int32_t columns = (w + kS - 1) / kS;
    const int32_t rows = (h + kS - 1) / kS;
    Plan plan;
    std::vector<uint8_t> in(size_t(columns * rows), 0);
    for (int32_t sy = 0; sy < rows; ++sy) {
        for (int32_t sx = 0; sx < columns; ++sx) {
            if (rng.next(100) < 60) {
                in[size_t(sy * columns + sx)] = 1;
                plan.corridor.push_back({int16_t(sx), int16_t(sy), 0});
            }
        }
    }
    if (plan.corridor.empty()) {
        in[0] = 1;
        plan.corridor.push_back({0, 0, 0});
    }
    const auto inCorridor = [&](int32_t sx, int32_t sy) {
        return sx >= 0 && sy >= 0 && sx < columns && sy < rows && in[size_t(sy * columns + sx)];
    };
    for (_corridorentry& e : plan.corridor) {
        e.edges = uint8_t((inCorridor(e.sx, e.sy - 1) ? 0 : _corridorentry::kTop) |
                          (inCorridor(e.sx, e.sy + 1) ? 0 : _corridorentry::kBottom) |
                          (inCorridor(e.sx - 1, e.sy) ? 0 : _corridorentry::kLeft) |
                          (inCorridor(e.sx + 1, e.sy) ? 0 : _corridorentry::kRight));
    }
    CRouteCostSectors::Layers& l = plan.layers;
    static constexpr int32_t kGrowths[] = {0, 0, 1, 2, 4};
    l.growBlocked = kGrowths[rng.next(5)];
    l.blockClass = rng.next(3) != 0;
    l.band = rng.next(4) != 0;
    l.large = rng.next(2) != 0;
    l.direct = rng.next(6) == 0;
    if (l.direct) {
        const int32_t x = rng.next(w);
        const int32_t y = rng.next(h);
        l.terrainWindows.push_back({x - 12, y - 12, x + 12, y + 12});
    }
    for (int32_t i = rng.next(4); i > 0; --i) {
        const int32_t x = rng.next(w);
        const int32_t y = rng.next(h);
        l.blocks.push_back({x, y, x + rng.next(5) - 2, y + rng.next(5) - 2});
    }
    for (int32_t i = rng.next(25); i > 0; --i)
        l.recent.push_back(rng.next(h) * w + rng.next(w));
    for (int32_t i = rng.next(40); i > 0; --i)
        l.reserved.push_back(rng.next(h) * w + rng.next(w));
    return plan;
}

// Works out the plan's sectors in a random order (by cells the search might read, inside the
// corridor and beside it) and compares every corridor cell with the reading. Answers the number of
// cells that differ (each one also reported).
int32_t planAndCompare(CRouteCostSectors& sectors, CAddMap& cost, AsciiLevel& level, const Plan& plan, Lcg& rng)
{
    const int32_t w = level.width();
    const int32_t h = level.height();
    sectors.begin(cost, level.attributes(), plan.corridor, plan.layers);
    for (int32_t i = 0; i < 12; ++i)
        sectors.prepare(rng.next(h) * w + rng.next(w));
    sectors.prepareAll();
    const Reading reading(level, plan);
    int32_t wrong = 0;
    for (const _corridorentry& e : plan.corridor) {
        for (int32_t y = e.sy * kS; y < std::min((e.sy + 1) * kS, h); ++y) {
            for (int32_t x = e.sx * kS; x < std::min((e.sx + 1) * kS, w); ++x) {
                const uint16_t expected = reading.cost(x, y);
                const uint16_t got = cost.data()[y * w + x];
                if (got != expected && ++wrong <= 5) {
                    ADD_FAILURE() << "cell " << x << ", " << y << ": " << got << " instead of " << expected
                                  << " (growth " << plan.layers.growBlocked << ", class " << plan.layers.blockClass
                                  << ", band " << plan.layers.band << ", direct " << plan.layers.direct << ")";
                }
            }
        }
    }
    return wrong;
}

}  // namespace

// Many plans of every unit size and terrain rule on one level, with the level's attributes
// changed between some of them in each way a grid is written (a cell, a rectangle, bits set or
// cleared, a level drawn anew): every plan's cells equal the reading.
TEST(RouteCostSectors, EveryPlanWorksOutTheCellsItsTerrainAndObstaclesMeanAlsoAfterTheLevelChanged)
{
    AsciiLevel level(scatteredLevel(7));
    CAddMap cost;
    cost.createMap(level.width(), level.height());
    CRouteCostSectors sectors;
    Lcg rng{2024};
    for (int32_t round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        switch (round % 10) {
        case 3: level.attributes().set(rng.next(level.width()), rng.next(level.height()), kAttribWall); break;
        case 5: {
            const int32_t x = rng.next(level.width() - 6);
            const int32_t y = rng.next(level.height() - 6);
            level.attributes().orRect(x, y, x + 5, y + 2, kAttribTerrainClass);
            break;
        }
        case 7: {
            const int32_t x = rng.next(level.width() - 8);
            const int32_t y = rng.next(level.height() - 8);
            level.attributes().andRect(x, y, x + 7, y + 7, ~(kAttribWall | kAttribTerrainClass));
            break;
        }
        case 9: level.draw(scatteredLevel(uint32_t(100 + round))); break;
        default: break;
        }
        const Plan plan = randomPlan(rng, level.width(), level.height());
        ASSERT_EQ(planAndCompare(sectors, cost, level, plan, rng), 0);
    }
}

// The terrain's share of a sector is worked out once per unit size: a second plan over the same
// sectors works out none, until a cell of the level changes; a change between the plan's start and
// a sector it works out later is seen by that sector.
TEST(RouteCostSectors, TheTerrainIsWorkedOutOncePerUnitSizeUntilTheLevelChanges)
{
    AsciiLevel level(scatteredLevel(11));
    CAddMap cost;
    cost.createMap(level.width(), level.height());
    CRouteCostSectors sectors;
    Plan plan;
    for (int16_t sy = 1; sy <= 2; ++sy) {
        for (int16_t sx = 1; sx <= 3; ++sx)
            plan.corridor.push_back({sx, sy, 0});
    }
    const auto run = [&](int32_t grow) {
        plan.layers.growBlocked = grow;
        sectors.begin(cost, level.attributes(), plan.corridor, plan.layers);
        sectors.prepareAll();
        return sectors.terrainSectorsWorkedOut();
    };
    EXPECT_EQ(run(0), 6);
    EXPECT_EQ(run(0), 6) << "kept";
    EXPECT_EQ(run(1), 12) << "another unit size";
    EXPECT_EQ(run(0), 12) << "both kept";

    // A wall in sector (2, 1), written after the plan began and before its sector is worked out.
    plan.layers.growBlocked = 0;
    sectors.begin(cost, level.attributes(), plan.corridor, plan.layers);
    sectors.prepare(20 * level.width() + 20);  // sector (1, 1)
    level.attributes().fillRect(40, 20, 41, 21, kAttribWall);
    sectors.prepareAll();
    EXPECT_GT(sectors.terrainSectorsWorkedOut(), 12);
    EXPECT_EQ(cost.data()[20 * level.width() + 40], kCostBlocked);
    Lcg rng{5};
    EXPECT_EQ(planAndCompare(sectors, cost, level, plan, rng), 0);

    sectors.forgetTerrain();
    EXPECT_EQ(run(0), 6) << "forgotten";
}
