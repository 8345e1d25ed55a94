#pragma once
// The goal-directed search over the route map: A* from the start cell toward one goal cell with
// the route map's own step costs (2 straight, 3 diagonal between free straight cells, plus the cost
// of the cell entered) and an octile estimate, writing path distances into the route map as the
// wavefront does. It stops when the goal is settled; without a goal, or when the goal cannot be
// reached, it settles every reachable cell. Its open list lives here so that a search cut into
// budgets resumes where it stopped.

#include "movement/routecostsectors.h"
#include "movement/routemap.h"
#include "movement/routeportalestimate.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zq {

class CRouteGoalSearch {
public:
    enum class Result { Finished, Unfinished };

    // Nothing to search until the next seed.
    void reset();
    // Sizes the marks and the open list for a route map of w x h cells (level start), so that the
    // first searches need not.
    void prepare(int32_t w, int32_t h);
    // What the next seeds use besides the straight-line estimate and a finished cost map (null:
    // none): a plan's portal estimate toward the goal, and its cost sectors, which the search
    // prepares before it reads a cell of theirs.
    void guide(const CRoutePortalEstimate* estimate, CRouteCostSectors* costs)
    {
        m_portalEstimate = estimate;
        m_costs = costs;
    }
    // The start cell gets distance 1 (kDistStart). A goal outside the route map (e.g. -1) means
    // none: the search then settles every reachable cell. Cells are route-map cell coordinates.
    void seed(CRouteMap& route, const CAddMap& cost, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY);
    // Settles cells while the call's work stays below budget cells: each cell settled counts one,
    // each cost sector the call works out counts sectorWork.
    Result search(CRouteMap& route, const CAddMap& cost, int32_t budget, int32_t sectorWork = 0);

    // Cells the last search call settled for the first time.
    int32_t lastExpanded() const { return m_lastExpanded; }
    // Settled cells the last search call settled again, reached more cheaply after settling (the
    // portal estimate is nearly but not quite consistent); they count toward the budget.
    int32_t lastReopened() const { return m_lastReopened; }
    // Cost sectors the last search call worked out.
    int32_t lastSectors() const { return m_lastSectors; }
    // The goal was settled (its distance is final).
    bool reachedGoal() const { return m_reachedGoal; }
    // Every reachable cell was settled: an unreached cell of the route map cannot be reached.
    bool exhausted() const { return m_exhausted; }
    int32_t goalCell() const { return m_goal; }

private:
    static constexpr size_t kPoolRoom = 8192;
    // The portal estimate is raised by its share 1/kEstimateLead.
    static constexpr int32_t kEstimateLead = 32;

    // The estimate of the route cell (x, y).
    int32_t estimate(int32_t x, int32_t y) const;
    void push(int32_t f, int32_t cell)
    {
        // A distance held at the cap can give a neighbour an estimate a little below the lowest.
        f = std::clamp(f, m_lowest, int32_t(m_heads.size()) - 1);
        roomFor(1);
        m_pool[size_t(m_poolUsed)] = {cell, m_heads[size_t(f)]};
        m_heads[size_t(f)] = m_poolUsed++;
        m_highest = std::max(m_highest, f);
        ++m_openCount;
    }
    // Room in the pool for n more entries.
    void roomFor(int32_t n)
    {
        if (m_poolUsed + n > int32_t(m_pool.size()))
            m_pool.resize(std::max(m_pool.size() * 2, size_t(m_poolUsed + n)));
    }
    // Empties the buckets still holding cells.
    void clearOpen();

    // The open list: one bucket of cells per estimated path length, each taken last in first out
    // (a settled cell's neighbours go on by falling estimate, so among equal lengths the cell
    // nearest the goal comes first).
    // The straight-line estimate is consistent, so the smallest one never falls and the scan only
    // moves on; the portal estimate nearly is, and a cell it puts below the scan joins the lowest
    // bucket.
    // A bucket is a stack of entries threaded through one pool: its top entry's index (-1 when
    // empty), each entry the index of the one below. An entry taken from the pool's end is given
    // back to it at once.
    struct OpenEntry {
        int32_t cell;
        int32_t below;
    };
    std::vector<int32_t> m_heads;
    std::vector<OpenEntry> m_pool;
    int32_t m_poolUsed = 0;
    int32_t m_lowest = 0;    // no cell sits in a bucket below it
    int32_t m_highest = -1;  // nor above it
    int32_t m_openCount = 0;
    // By cell, what this seed knows of it: its mark (below m_stamp: not reached yet; m_stamp +
    // kOpen, kSettled or kReopened) and, once reached, its estimate, worked out once per seed.
    // Both side by side, so a neighbour's look-up touches one cache line besides the maps.
    static constexpr uint32_t kOpen = 0;
    static constexpr uint32_t kSettled = 1;
    static constexpr uint32_t kReopened = 2;
    static constexpr uint32_t kMarksPerSeed = 3;
    struct Cell {
        uint32_t mark = 0;
        int32_t estimate = 0;
    };
    std::vector<Cell> m_cells;
    uint32_t m_stamp = 0;
    int32_t m_width = 0;
    // 1 / m_width: a cell's row without a division.
    double m_widthInverse = 0.0;
    int32_t m_goal = -1;
    int32_t m_goalX = 0;
    int32_t m_goalY = 0;
    int32_t m_lastExpanded = 0;
    int32_t m_lastReopened = 0;
    int32_t m_lastSectors = 0;
    bool m_reachedGoal = false;
    bool m_exhausted = false;
    bool m_done = true;
    const CRoutePortalEstimate* m_portalEstimate = nullptr;
    CRouteCostSectors* m_costs = nullptr;
};

}  // namespace zq
