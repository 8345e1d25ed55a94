// The goal-directed search: seeding, settling cells from the open list, the estimate.
#include "movement/routegoalsearch.h"

#include <algorithm>
#include <cstdlib>

namespace zq {

namespace {

bool isBlocked(uint16_t cost)
{
    return cost == kCostBlocked;
}

}  // namespace

void CRouteGoalSearch::clearOpen()
{
    for (int32_t f = m_lowest; f <= m_highest; ++f)
        m_heads[size_t(f)] = -1;
    m_poolUsed = 0;
    m_lowest = 0;
    m_highest = -1;
    m_openCount = 0;
}

void CRouteGoalSearch::reset()
{
    clearOpen();
    m_goal = -1;
    m_lastExpanded = 0;
    m_reachedGoal = false;
    m_exhausted = false;
    m_done = true;
}

int32_t CRouteGoalSearch::estimate(int32_t x, int32_t y) const
{
    if (m_goal < 0)
        return 0;
    if (m_portalEstimate) {
        // Weighted a little above the portal estimate: the search runs more directly at the goal
        // and settles far fewer cells, for a path at most a thirty-second longer than the cheapest.
        const int32_t e = m_portalEstimate->estimateAt(x, y);
        return e + e / kEstimateLead;
    }
    const int32_t dx = std::abs(x - m_goalX);
    const int32_t dy = std::abs(y - m_goalY);
    return 2 * std::max(dx, dy) + std::min(dx, dy);
}

void CRouteGoalSearch::prepare(int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    if (m_cells.size() != size_t(w) * size_t(h)) {
        m_cells.assign(size_t(w) * size_t(h), Cell{});
        m_stamp = 0;
    }
    // Every distance is capped and every estimate is at most three per cell of the longer side.
    const size_t buckets = size_t(kDistLimit) + 3 * size_t(std::max(w, h)) + 4;
    if (m_heads.size() < buckets)
        m_heads.resize(buckets, -1);
    if (m_pool.size() < kPoolRoom)
        m_pool.resize(kPoolRoom);
}

void CRouteGoalSearch::seed(CRouteMap& route, const CAddMap& cost, int32_t startX, int32_t startY, int32_t goalX,
                            int32_t goalY)
{
    reset();
    const int32_t w = route.getWidth();
    const int32_t h = route.getHeight();
    if (!route.isInside(startX, startY) || cost.getWidth() != w || cost.getHeight() != h)
        return;
    m_width = w;
    m_widthInverse = 1.0 / double(w);
    prepare(w, h);
    // Three marks per seed: reached, settled, and opened again after settling.
    if (m_stamp > UINT32_MAX - 2 * kMarksPerSeed) {
        std::fill(m_cells.begin(), m_cells.end(), Cell{});
        m_stamp = 0;
    }
    m_stamp += kMarksPerSeed;
    if (route.isInside(goalX, goalY)) {
        m_goal = goalY * w + goalX;
        m_goalX = goalX;
        m_goalY = goalY;
    }
    const int32_t start = startY * w + startX;
    route.data()[start] = kDistStart;
    m_cells[size_t(start)] = {m_stamp + kOpen, estimate(startX, startY)};
    m_lowest = kDistStart + m_cells[size_t(start)].estimate;
    push(m_lowest, start);
    m_done = false;
}

CRouteGoalSearch::Result CRouteGoalSearch::search(CRouteMap& route, const CAddMap& cost, int32_t budget,
                                                  int32_t sectorWork)
{
    m_lastExpanded = 0;
    m_lastReopened = 0;
    m_lastSectors = 0;
    if (m_done)
        return Result::Finished;
    const int32_t w = m_width;
    uint16_t* dist = route.data();
    const uint16_t* costs = cost.data();
    // Neighbour offsets: up-left, up, up-right, left, right, down-left, down, down-right.
    const int32_t around[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
    Cell* cells = m_cells.data();
    const uint32_t stamp = m_stamp;
    const uint32_t settledMark = stamp + kSettled;
    int32_t expanded = 0;
    int32_t reopened = 0;
    int32_t sectors = 0;
    // The open list's bounds in locals while the loop runs (stores into the maps could alias them).
    int32_t* const heads = m_heads.data();
    const int32_t topBucket = int32_t(m_heads.size()) - 1;
    const double widthInverse = m_widthInverse;
    OpenEntry* pool = m_pool.data();
    int32_t poolUsed = m_poolUsed;
    int32_t lowest = m_lowest;
    int32_t highest = m_highest;
    int32_t openCount = m_openCount;
    while (expanded + reopened + sectors * sectorWork < budget) {
        if (openCount == 0) {
            m_exhausted = true;
            m_done = true;
            break;
        }
        while (heads[lowest] < 0)
            ++lowest;
        const int32_t top = heads[lowest];
        const OpenEntry taken = pool[top];
        heads[lowest] = taken.below;
        if (top == poolUsed - 1)
            --poolUsed;
        const int32_t c = taken.cell;
        --openCount;
        Cell& settling = cells[c];
        if (settling.mark == settledMark)
            continue;  // an older entry of a cell settled from a cheaper one already
        const int32_t g = dist[c];
        if (settling.mark == stamp + kReopened)
            ++reopened;
        else
            ++expanded;
        settling.mark = settledMark;
        if (c == m_goal) {
            m_reachedGoal = true;
            m_done = true;
            break;
        }
        // The neighbours' costs, read once; a sector not worked out yet is worked out first (rare:
        // the first cell the search reaches of it).
        const uint16_t* const at = costs + c;
        uint16_t around8[8] = {at[-w - 1], at[-w], at[-w + 1], at[-1], at[1], at[w - 1], at[w], at[w + 1]};
        bool unprepared = false;
        for (int32_t k = 0; k < 8; ++k)
            unprepared |= around8[k] == kCostUnprepared;
        if (unprepared && m_costs) {
            for (int32_t k = 0; k < 8; ++k) {
                if (costs[c + around[k]] == kCostUnprepared) {
                    const int32_t before = m_costs->preparedCount();
                    m_costs->prepare(c + around[k]);
                    sectors += m_costs->preparedCount() - before;
                }
            }
            for (int32_t k = 0; k < 8; ++k)
                around8[k] = costs[c + around[k]];
        }
        const bool up = !isBlocked(around8[1]);
        const bool down = !isBlocked(around8[6]);
        const bool left = !isBlocked(around8[3]);
        const bool right = !isBlocked(around8[4]);
        // The row by the inverse width: (c + 1/2) / w lies at least 1 / (2w) from a whole number,
        // far beyond the product's rounding.
        const int32_t cy = int32_t((double(c) + 0.5) * widthInverse);
        const int32_t cx = c - cy * w;
        // The neighbours whose distance fell, pushed once all are known.
        struct Reached {
            int32_t f;
            int32_t estimate;
            int32_t cell;
        };
        Reached reachedNow[8];
        int32_t reachedCount = 0;
        // One neighbour, step cost 2 straight or 3 diagonal, in the fixed order up-left, up,
        // up-right, left, right, down-left, down, down-right.
        const auto reach = [&](bool open, int32_t k, int32_t dx, int32_t dy, int32_t step) __attribute__((always_inline)) {
            if (!open)
                return;
            const int32_t n = c + dy * w + dx;
            const uint16_t cn = around8[k];
            if (isBlocked(cn))
                return;
            const uint16_t d = dist[n];
            if (d > kDistUnreached)
                return;  // the border
            // Every distance is capped below the unreached mark, so an unreached cell always takes it.
            static_assert(kDistLimit < kDistUnreached);
            const int32_t gn = std::min<int32_t>(g + step + cn, kDistLimit);
            if (gn >= d)
                return;
            dist[n] = uint16_t(gn);
            // A settled cell reached more cheaply opens again: the portal estimate is not quite
            // consistent, and a distance left too high would lengthen the path and every
            // distance behind it.
            // A cell of the unreached distance was not reached by this seed: its mark is written
            // without being read (the read is what would wait on memory).
            Cell& reached = cells[n];
            if (d == kDistUnreached || reached.mark < stamp) {
                reached = {stamp + kOpen, estimate(cx + dx, cy + dy)};
            } else if (reached.mark == settledMark) {
                reached.mark = stamp + kReopened;
            }
            // A distance held at the cap can give a neighbour an estimate a little below the
            // lowest.
            const int32_t f = std::clamp(gn + reached.estimate, lowest, topBucket);
            reachedNow[reachedCount++] = {f, reached.estimate, n};
        };
        reach(up && left, 0, -1, -1, 3);
        reach(up, 1, 0, -1, 2);
        reach(up && right, 2, 1, -1, 3);
        reach(left, 3, -1, 0, 2);
        reach(right, 4, 1, 0, 2);
        reach(down && left, 5, -1, 1, 3);
        reach(down, 6, 0, 1, 2);
        reach(down && right, 7, 1, 1, 3);
        // The open list takes the last cell pushed first among equal path lengths: pushed by
        // falling estimate, the one nearest the goal goes on first, and a search over open ground
        // runs straight at the goal instead of widening over all the cells of equal length.
        for (int32_t i = 1; i < reachedCount; ++i) {
            const Reached r = reachedNow[i];
            int32_t j = i - 1;
            for (; j >= 0 && reachedNow[j].estimate < r.estimate; --j)
                reachedNow[j + 1] = reachedNow[j];
            reachedNow[j + 1] = r;
        }
        if (poolUsed + reachedCount > int32_t(m_pool.size())) {
            m_poolUsed = poolUsed;
            roomFor(reachedCount);
            pool = m_pool.data();
        }
        for (int32_t i = 0; i < reachedCount; ++i) {
            const Reached& r = reachedNow[i];
            pool[poolUsed] = {r.cell, heads[r.f]};
            heads[r.f] = poolUsed++;
            highest = std::max(highest, r.f);
        }
        openCount += reachedCount;
    }
    m_lowest = lowest;
    m_highest = highest;
    m_openCount = openCount;
    m_poolUsed = poolUsed;
    m_lastExpanded = expanded;
    m_lastReopened = reopened;
    m_lastSectors = sectors;
    if (m_done)
        clearOpen();
    return m_done ? Result::Finished : Result::Unfinished;
}

}  // namespace zq
