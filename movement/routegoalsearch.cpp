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
        m_buckets[size_t(f)].clear();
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

int32_t CRouteGoalSearch::estimate(int32_t cell) const
{
    if (m_goal < 0)
        return 0;
    if (m_portalEstimate)
        return m_portalEstimate->estimate(cell);
    const int32_t dx = std::abs(cell % m_width - m_goalX);
    const int32_t dy = std::abs(cell / m_width - m_goalY);
    return 2 * std::max(dx, dy) + std::min(dx, dy);
}

void CRouteGoalSearch::push(int32_t f, int32_t cell)
{
    // A distance held at the cap can give a neighbour an estimate a little below the lowest.
    f = std::clamp(f, m_lowest, int32_t(m_buckets.size()) - 1);
    m_buckets[size_t(f)].push_back(cell);
    m_highest = std::max(m_highest, f);
    ++m_openCount;
}

void CRouteGoalSearch::prepare(int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    if (m_settled.size() != size_t(w) * size_t(h)) {
        m_settled.assign(size_t(w) * size_t(h), 0);
        m_stamp = 0;
    }
    // Every distance is capped and every estimate is at most three per cell of the longer side.
    const size_t buckets = size_t(kDistLimit) + 3 * size_t(std::max(w, h)) + 4;
    if (m_buckets.size() < buckets) {
        m_buckets.resize(buckets);
        // The buckets of the path lengths a level holds, each with room for a few cells.
        const size_t common = std::min(buckets, 8 * size_t(std::max(w, h)));
        for (size_t f = 0; f < common; ++f)
            m_buckets[f].reserve(kBucketRoom);
    }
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
    prepare(w, h);
    // Two marks per seed: settled, and opened again after settling.
    m_stamp += 2;
    if (m_stamp < 2) {
        std::fill(m_settled.begin(), m_settled.end(), 0);
        m_stamp = 2;
    }
    if (route.isInside(goalX, goalY)) {
        m_goal = goalY * w + goalX;
        m_goalX = goalX;
        m_goalY = goalY;
    }
    const int32_t start = startY * w + startX;
    route.data()[start] = kDistStart;
    m_lowest = kDistStart + estimate(start);
    push(m_lowest, start);
    m_done = false;
}

CRouteGoalSearch::Result CRouteGoalSearch::search(CRouteMap& route, const CAddMap& cost, int32_t budget)
{
    m_lastExpanded = 0;
    m_lastReopened = 0;
    if (m_done)
        return Result::Finished;
    const int32_t w = m_width;
    uint16_t* dist = route.data();
    const uint16_t* costs = cost.data();
    // Neighbour offsets: up-left, up, up-right, left, right, down-left, down, down-right.
    const int32_t around[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
    int32_t expanded = 0;
    int32_t reopened = 0;
    while (expanded + reopened < budget) {
        if (m_openCount == 0) {
            m_exhausted = true;
            m_done = true;
            break;
        }
        while (m_buckets[size_t(m_lowest)].empty())
            ++m_lowest;
        std::vector<int32_t>& bucket = m_buckets[size_t(m_lowest)];
        const int32_t c = bucket.back();
        bucket.pop_back();
        --m_openCount;
        if (settled(c))
            continue;  // an older entry of a cell settled from a cheaper one already
        const int32_t g = dist[c];
        if (m_settled[size_t(c)] == m_stamp + 1)
            ++reopened;
        else
            ++expanded;
        m_settled[size_t(c)] = m_stamp;
        if (c == m_goal) {
            m_reachedGoal = true;
            m_done = true;
            break;
        }
        if (m_costs) {
            for (int32_t k = 0; k < 8; ++k) {
                if (costs[c + around[k]] == kCostUnprepared)
                    m_costs->prepare(c + around[k]);
            }
        }
        const bool up = !isBlocked(costs[c - w]);
        const bool down = !isBlocked(costs[c + w]);
        const bool left = !isBlocked(costs[c - 1]);
        const bool right = !isBlocked(costs[c + 1]);
        const bool open[8] = {up && left, up, up && right, left, right, down && left, down, down && right};
        for (int32_t k = 0; k < 8; ++k) {
            if (!open[k])
                continue;
            const int32_t n = c + around[k];
            // A settled cell reached more cheaply opens again: the portal estimate is not quite
            // consistent, and a distance left too high would lengthen the path and every
            // distance behind it.
            if (isBlocked(costs[n]))
                continue;
            const uint16_t d = dist[n];
            if (d > kDistUnreached)
                continue;  // the border
            const bool diagonal = k == 0 || k == 2 || k == 5 || k == 7;
            const int32_t gn = std::min<int32_t>(g + (diagonal ? 3 : 2) + costs[n], kDistLimit);
            if (d != kDistUnreached && gn >= d)
                continue;
            dist[n] = uint16_t(gn);
            if (settled(n))
                m_settled[size_t(n)] = m_stamp + 1;
            push(gn + estimate(n), n);
        }
    }
    m_lastExpanded = expanded;
    m_lastReopened = reopened;
    if (m_done)
        clearOpen();
    return m_done ? Result::Finished : Result::Unfinished;
}

}  // namespace zq
