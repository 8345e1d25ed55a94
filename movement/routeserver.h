#pragma once
// The route server: route requests as sequences of small steps in one time-sorted queue, run once
// per frame within a search budget, turning start and target into a corridor of path sectors, a
// prepared route map, a search toward the goal cell, the goal and a path given to the owner and
// sent to the peers; and the reserved cells of recently planned paths.

#include "movement/pathworld.h"
#include "movement/routecostsectors.h"
#include "movement/routegoalsearch.h"
#include "movement/routeportalestimate.h"
#include "movement/routestep.h"
#include "movement/routework.h"
#include "objects/records/object.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace zq {

// A point of a planned path that other requests avoid until its life runs out.
struct _RESERVEDPOINT {
    int16_t cellX = 0;
    int16_t cellY = 0;
    int32_t sOpsId = 0;
    int32_t life = 0;  // ms
};

// What a save keeps of the route server: the queued steps (the request under way from its first
// step on, so that a load plans it again whole), the reserved points, the recent path points and
// the timers.
struct RouteServerState {
    std::vector<_ROUTESTEP> steps;
    std::vector<_RESERVEDPOINT> reserved;
    std::vector<_curvepoint> recent;
    int16_t recentIndex = 0;
    int32_t expiryElapsed = 0;
    bool cold = true;
};

class CRouteServer {
public:
    static constexpr int32_t kFlush = INT32_MIN;
    // Budget cells per elapsed ms: about 23,300 in a frame of 16.7 ms, at most about 2 ms of route
    // work on a busy machine (every kind of route work is charged as the searched cells of about
    // the same CPU time, so frames fill evenly up to it).
    static constexpr int32_t kDefaultBudgetPerMs = 1400;
    static constexpr int32_t kFlushBudget = 3000000;
    static constexpr int32_t kExpiryPeriod = 10000;
    static constexpr int32_t kReservedLife = 10000;
    static constexpr int32_t kRecentPoints = 50;
    static constexpr int32_t kPathCapacity = CRouteMap::kPointCapacity;
    static constexpr int32_t kObjectSlots = 8192;
    static constexpr int32_t kSpiralTurns = 25;
    static constexpr int32_t kTerrainWindow = 20;  // cells each way: 41 x 41
    static constexpr int32_t kObstacleMargin = 512;

    // Places the door's tile controls ("c_opendoor" or "c_closedoor") while the route map is built.
    using DoorControls = std::function<void(_OBJECT& door, const char* control)>;

    CRouteServer();
    virtual ~CRouteServer() = default;
    CRouteServer(const CRouteServer&) = delete;
    CRouteServer& operator=(const CRouteServer&) = delete;

    // Level start: the grids the requests run on and the level's 32-bit cell attributes (not owned).
    void setLevel(CPathWorld* world, CMemRectBuffer* attributes);
    void setDoorControls(DoorControls controls) { m_doorControls = std::move(controls); }
    // Budget cells per elapsed ms: a cell the search settles counts one, every other kind of route
    // work (movement/routework.h) what it costs beside it.
    // Planning and search steps wait for the next frame once the frame's budget is spent, and so
    // does the rest of a request at its break step.
    void setBudgetPerMs(int32_t cells) { m_budgetPerMs = cells > 0 ? cells : 1; }
    // The object under the debug cursor, whose sent paths the debug log notes (-1 none).
    void setDebugObject(int16_t objNr) { m_debugObject = objNr; }
    // Checks the search indices; an index above 29,999 reports "CRouteServer::checkBlock2Do" and
    // answers false.
    bool checkBlock2Do() const;
    int32_t budgetPerMs() const { return m_budgetPerMs; }
    // The objects a probe plans for: they stand where the probe starts, so the obstacle marking
    // leaves them out while set (empty: none).
    void setProbeSubjects(std::vector<const _OBJECT*> subjects) { m_probeSubjects = std::move(subjects); }

    // Queueing.
    void queueStep(const _OBJECT& owner, int32_t time, uint16_t command);
    void queueStep2(const _OBJECT& owner, int32_t time, uint16_t command, int32_t first, int32_t second);
    void queueStep4(const _OBJECT& owner, int32_t time, uint16_t command, int16_t a, int16_t b, int16_t c,
                    int16_t d);
    void queueStep3(const _OBJECT& owner, const _OBJECT* doorA, const _OBJECT* doorB, int32_t time,
                    uint16_t command);
    void insertStep(const _ROUTESTEP& step);

    // Runs the due steps; kFlush runs every due-now step with the flush budget. 0 does nothing.
    void run(int32_t elapsed);
    // Empties the queue, the pending counters and the reserved points.
    void clear();
    // The state a save keeps, and a load gives back (after clear; steps of objects that are gone
    // drop at the next run).
    RouteServerState savedState() const;
    void restoreState(const RouteServerState& state);
    // Removes the object's steps that are not due now.
    void cancelRouteRequests(const _OBJECT& object);
    int16_t pendingCount(int32_t objNr) const;
    bool isEmpty() const { return m_head >= m_steps.size(); }
    // "route server: %d steps, %d objects waiting, %d reserved points"
    std::string statusLine() const;

    // The queued steps from the head on.
    std::vector<_ROUTESTEP> queue() const;
    int32_t queueLength() const { return int32_t(m_steps.size() - m_head); }
    // The path buffer (index 0 the far end).
    const _curvepoint* pathBuffer() const { return m_path.data(); }
    int16_t pathCount() const { return m_pathCount; }
    // Replaces the path buffer (at most its capacity), for tools and tests.
    void setPathBuffer(const _curvepoint* points, int32_t n);
    const std::list<_RESERVEDPOINT>& reservedPoints() const { return m_reserved; }
    const std::vector<_corridorentry>& corridor() const { return m_corridor; }
    const CRouteMap* routeMap() const { return m_world ? &m_world->routeMap : nullptr; }
    // The level's path world (null before a level); a client's debug view writes into its maps.
    CPathWorld* pathWorld() { return m_world; }
    // The cost map of the last plan; its sectors the search never read are worked out first.
    const CAddMap* costMap() const
    {
        m_costSectors.prepareAll();
        return m_world ? &m_world->costMap : nullptr;
    }
    int32_t startX() const { return m_startX; }
    int32_t startY() const { return m_startY; }
    int32_t targetX() const { return m_targetX; }
    int32_t targetY() const { return m_targetY; }
    int32_t formationWidth() const { return m_formationWidth; }
    const _curvepoint& goal() const { return m_goal; }
    // Cells the last runs searched (for the status line and measurements).
    int64_t cellsSearched() const { return m_cellsSearched; }
    // Work the last run charged against its budget, in budget cells (its look over the queue and
    // its steps).
    int32_t lastRunWork() const { return m_runWork; }
    // While set, every run appends a sample per step it runs and one for its look over the queue:
    // what each did, by kind of work, and its wall time (for fitting the charges; null: none).
    void setStepLog(std::vector<RouteStepSample>* log) { m_stepLog = log; }

    // Step operations on the head step; the planning, goal and extraction steps answer success.
    bool planBetween(const _ROUTESTEP& step, _OBJECT& owner);
    bool findGoal(const _ROUTESTEP& step, _OBJECT& owner);
    bool extractPath(const _ROUTESTEP& step);
    void simplifyPath(const _ROUTESTEP& step);
    void splineSmooth(_OBJECT& owner);
    void sendPath(const _ROUTESTEP& step, _OBJECT& owner);
    void clearOwnerPath(_OBJECT& owner);
    void dropPathHead(const _ROUTESTEP& step);
    bool prependOffsetPoint(const _ROUTESTEP& step);
    void resamplePath(const _ROUTESTEP& step, _OBJECT& owner);
    void abortSteps();
    void dropDeadSteps();
    void expireTimed();

private:
    enum class Outcome { Done, DoneStop, Failed, Unfinished };

    Outcome runStep(_ROUTESTEP& step, _OBJECT& owner, bool flush, int64_t budget);
    Outcome fillMap(const _ROUTESTEP& step, _OBJECT& owner, int64_t budget);
    // The goal step that follows the head step for its owner (null when another step comes first).
    const _ROUTESTEP* nextGoalStep(const _ROUTESTEP& step) const;
    // The goal cell of the spiral around the target; with reached, only cells the search reached
    // count, else every cell it may reach.
    bool spiralGoal(int32_t grid, const _OBJECT& owner, bool reached, int32_t& gx, int32_t& gy) const;
    void removeHead();
    void compactQueue();
    // In 1/kRouteWorkScale of a searched cell.
    int64_t runBudget(int32_t elapsed, bool flush) const;
    void countDown(const _ROUTESTEP& step);
    void ageAll(int32_t elapsed);
    CPathSectors& sectorsFor(const _OBJECT& owner);
    bool buildCorridor(const _ROUTESTEP& step, _OBJECT& owner, int32_t sx, int32_t sy, int32_t tx, int32_t ty);
    void addCorridorBlock(int32_t sx, int32_t sy);
    void prepareCostMap(const _ROUTESTEP& step, _OBJECT& owner);
    void markObjects(const _ROUTESTEP& step, _OBJECT& owner, CRouteCostSectors::Layers& layers);
    void markReservedPaths(const _OBJECT& owner, CRouteCostSectors::Layers& layers);
    // Answers whether a door was operated.
    bool operateDoors(const _ROUTESTEP& step, _OBJECT& owner, const char* control, int32_t request);
    void setClipToSector(CMemRectBuffer& map, const _corridorentry& e) const;
    bool sectorInCorridor(int32_t sx, int32_t sy) const;

    std::vector<_ROUTESTEP> m_steps;
    size_t m_head = 0;  // steps before it are done
    // The steps of the head's owner done since its request began (a save queues them again).
    std::vector<_ROUTESTEP> m_begun;
    std::array<_curvepoint, kPathCapacity> m_path{};
    int16_t m_pathCount = 0;
    CPathWorld* m_world = nullptr;
    CMemRectBuffer* m_attributes = nullptr;
    CPathSectors* m_sectors = nullptr;
    DoorControls m_doorControls;
    int32_t m_budgetPerMs = kDefaultBudgetPerMs;
    int16_t m_debugObject = -1;
    bool m_running = false;
    bool m_cold = true;  // the last run left the queue empty
    int32_t m_startX = 0;
    int32_t m_startY = 0;
    int32_t m_targetX = 0;
    int32_t m_targetY = 0;
    int16_t m_secondaryX = 0;
    int16_t m_secondaryY = 0;
    int16_t m_failureCount = 0;
    int16_t m_failureLimit = 0;
    int32_t m_expiryElapsed = 0;
    int32_t m_formationWidth = 0;
    int16_t m_recentIndex = 0;
    std::array<_curvepoint, kRecentPoints> m_recent{};
    _curvepoint m_goal{};
    std::vector<_corridorentry> m_corridor;
    CMemRectBuffer m_corridorMap;
    std::array<int16_t, kObjectSlots> m_pending{};
    std::list<_RESERVEDPOINT> m_reserved;
    int64_t m_cellsSearched = 0;
    // The search of the current plan, seeded with its goal by the first fill step.
    CRouteGoalSearch m_goalSearch;
    bool m_seedPending = false;
    int32_t m_seedX = 0;
    int32_t m_seedY = 0;
    int32_t m_runWork = 0;
    // What the current step did, by kind of work.
    RouteWorkCounts m_stepCounts{};
    std::vector<RouteStepSample>* m_stepLog = nullptr;
    int32_t m_runCount = 0;
    std::vector<const _OBJECT*> m_probeSubjects;
    // The cost map of the current plan, worked out sector by sector as the search reaches it
    // (also when only looked at).
    mutable CRouteCostSectors m_costSectors;
    CRoutePortalEstimate m_portalEstimate;
    CPathNodeFlood m_nodeFlood;
    // The current plan opened doors for its cost map.
    bool m_throughDoors = false;
};

// The game's route server.
CRouteServer& routeServer();

}  // namespace zq
