// Speed of the route server answering a burst of move requests: a 256 x 256-cell level of rooms
// whose walls have doorways placed from a seed, 1,000 units at free cells each with a move
// request, frames of 16.7 ms game time. Reports the game time until the last path was sent, the
// largest, the mean, the first and the 99th-percentile thread CPU time of one run and its frames,
// cells searched per ms, and the length and the CPU time per path against a plain A* (binary heap,
// octile heuristic, weights 2 and 3 plus the cell cost) over the same cost map and queries, timed
// in the same run. Arguments: the search budget in cells per elapsed ms (0: the server's default),
// and whether the requests keep the move request's frame breaks. BM_RouteChargeFit measures what
// each kind of route work costs in the budget's cells, to set the route server's charges by.
#include "bench/fixtures/benchclock.h"
#include "bench/fixtures/roomlevel.h"
#include "bench/fixtures/silentmessages.h"
#include "behaviour/party/party.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/random/random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <queue>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kCells = 256;
constexpr int32_t kUnits = 1000;

using namespace zq::bench;

void buildLevel(CMemRectBuffer& attributes, uint32_t seed)
{
    bench::buildRoomLevel(attributes, seed);
}

bool freeCell(CMemRectBuffer& attributes, int32_t x, int32_t y)
{
    return x >= 4 && y >= 4 && x < kCells - 4 && y < kCells - 4 && attributes.get(x, y) == 0;
}

// A* over the cost map: 2 per straight, 3 per diagonal step plus the cost of the cell entered,
// diagonals only between free straight cells; octile heuristic. Answers the path cost (-1 none)
// and the path length in map units.
struct AStarResult {
    int32_t cost = -1;
    double length = 0.0;
};

AStarResult aStar(const CAddMap& costMap, int32_t sx, int32_t sy, int32_t tx, int32_t ty)
{
    const int32_t w = costMap.getWidth();
    const int32_t h = costMap.getHeight();
    const uint16_t* cost = costMap.data();
    std::vector<int32_t> g(size_t(w * h), INT32_MAX);
    std::vector<int32_t> from(size_t(w * h), -1);
    using Item = std::pair<int32_t, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    const auto heuristic = [&](int32_t c) {
        const int32_t dx = std::abs(c % w - tx);
        const int32_t dy = std::abs(c / w - ty);
        return 2 * std::max(dx, dy) + std::min(dx, dy);
    };
    const auto blocked = [&](int32_t c) { return cost[c] == kCostBlocked; };
    const int32_t start = sy * w + sx;
    const int32_t goal = ty * w + tx;
    g[size_t(start)] = 0;
    open.push({heuristic(start), start});
    while (!open.empty()) {
        const auto [f, c] = open.top();
        open.pop();
        if (c == goal)
            break;
        if (f - heuristic(c) > g[size_t(c)])
            continue;
        const int32_t x = c % w;
        const int32_t y = c / w;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || x + dx < 0 || y + dy < 0 || x + dx >= w || y + dy >= h)
                    continue;
                const int32_t n = (y + dy) * w + x + dx;
                const bool diagonal = dx != 0 && dy != 0;
                if (blocked(n) || (diagonal && (blocked(y * w + x + dx) || blocked((y + dy) * w + x))))
                    continue;
                const int32_t ng = g[size_t(c)] + (diagonal ? 3 : 2) + cost[n];
                if (ng < g[size_t(n)]) {
                    g[size_t(n)] = ng;
                    from[size_t(n)] = c;
                    open.push({ng + heuristic(n), n});
                }
            }
        }
    }
    AStarResult r;
    if (g[size_t(goal)] == INT32_MAX)
        return r;
    r.cost = g[size_t(goal)];
    for (int32_t c = goal; from[size_t(c)] >= 0; c = from[size_t(c)]) {
        const int32_t p = from[size_t(c)];
        r.length += (c % w != p % w && c / w != p / w) ? 16.0 * std::sqrt(2.0) : 16.0;
    }
    return r;
}

double pathLength(const _OBJECT& unit)
{
    const std::vector<_vector2D> p = pathPointList(unit);
    if (p.empty())
        return -1.0;
    double length = std::hypot(p.back().x - unit.fSubX, p.back().y - unit.fSubY);
    for (size_t i = 1; i < p.size(); ++i)
        length += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    return length;
}

// The move request's main path without its frame breaks: how fast the search alone could answer.
void queueWithoutBreaks(CRouteServer& server, const _OBJECT& unit, int32_t x, int32_t y)
{
    server.queueStep(unit, 0, RA_CMD_STEPBEGIN);
    server.queueStep(unit, 0, RA_CMD_IP_SETORIGIN_OBJPOS);
    server.queueStep2(unit, 0, RA_CMD_SETERRORHANDLING, 1, 1);
    server.queueStep(unit, 0, RA_CMD_IP_CLEAR);
    server.queueStep2(unit, 0, RA_CMD_IP_SETDESTINATION, x, y);
    server.queueStep(unit, 0, RA_CMD_IP_PREPAREMAPS);
    server.queueStep(unit, 0, RA_CMD_IP_FILLMAP);
    server.queueStep(unit, 0, RA_CMD_IP_GETDESTINATION);
    server.queueStep(unit, 0, uint16_t(RA_CMD_IP_FINDPATH | kRouteSixteenDirs));
    server.queueStep(unit, 0, RA_CMD_IP_SMOOTHPATH);
    server.queueStep(unit, 0, RA_CMD_IP_COPYPATH);
}

// CPU time of this thread in ms: the run's own cost, whatever else the machine does.
struct Query {
    int32_t sx, sy, tx, ty;
};

// The level, its path world and the queries of the burst, made once per benchmark.
struct BurstLevel {
    CMemRectBuffer attributes;
    std::unique_ptr<CPathWorld> paths;
    std::vector<Query> queries;

    BurstLevel()
    {
        buildLevel(attributes, 1234);
        paths = std::make_unique<CPathWorld>();
        paths->setClock([] { return 0; });
        paths->prepath(attributes, "bench");
        Lcg rng{99};
        while (int32_t(queries.size()) < kUnits) {
            Query q{int32_t(rng.next(kCells)), int32_t(rng.next(kCells)), int32_t(rng.next(kCells)),
                    int32_t(rng.next(kCells))};
            if (freeCell(attributes, q.sx, q.sy) && freeCell(attributes, q.tx, q.ty))
                queries.push_back(q);
        }
    }
};

// One burst: every unit's request queued at once, then frames of 16.7 ms game time (17, 17, 16)
// until the queue is empty.
struct BurstResult {
    double gameMs = 0.0;
    std::vector<double> runMs;  // thread CPU per frame, in frame order
    int64_t cells = 0;
    double searchMs = 0.0;
    int32_t budget = 0;
};

// With onGrid the units stand on their party's object grid, as a game's units do, and every plan
// looks at those around its corridor (the paths are the same: the units have no footprint).
BurstResult runBurst(BurstLevel& level, CObjectWorld& world, int32_t budgetPerMs, bool breaks,
                     std::vector<RouteStepSample>* log = nullptr, bool onGrid = false)
{
    constexpr int16_t kParty = 1;
    if (!world.psectors[kParty].built())
        world.createSectorGrids(kCells * 16, kCells * 16);
    sectorsClearCells(world.psectors[kParty]);
    g_parties[kParty].bActive = onGrid ? 1 : 0;
    auto server = std::make_unique<CRouteServer>();
    server->setLevel(level.paths.get(), &level.attributes);
    if (budgetPerMs > 0)
        server->setBudgetPerMs(budgetPerMs);
    server->setStepLog(log);
    BurstResult result;
    result.budget = server->budgetPerMs();
    for (int32_t i = 0; i < kUnits; ++i) {
        _OBJECT& unit = *world.mainObject(i);
        freeObjectPath(unit);
        std::memset(static_cast<void*>(&unit), 0, sizeof(unit));
        unit.sObjNr = int16_t(i);
        unit.lUniqueId = 70000 + i;
        unit.sOpsId = 100 + i;
        unit.sGroup = -1;
        unit.fSubX = float(level.queries[size_t(i)].sx * 16 + 8);
        unit.fSubY = float(level.queries[size_t(i)].sy * 16 + 8);
        if (onGrid) {
            unit.sParty = kParty;
            sectorsInsertObject(world.psectors[kParty], &unit);
        }
        MoveRequest r;
        r.targetX = level.queries[size_t(i)].tx * 16 + 8;
        r.targetY = level.queries[size_t(i)].ty * 16 + 8;
        r.levelWidth = r.levelHeight = kCells * 16;
        if (breaks)
            queueMoveRequest(*server, unit, r);
        else
            queueWithoutBreaks(*server, unit, r.targetX, r.targetY);
    }
    const int64_t before = server->cellsSearched();
    int32_t frame = 0;
    while (!server->isEmpty() && result.gameMs < 600000.0) {
        const int32_t ms = (frame++ % 3 == 2) ? 16 : 17;
        const double t0 = bench::threadMs();
        server->run(ms);
        const double spent = bench::threadMs() - t0;
        result.runMs.push_back(spent);
        result.searchMs += spent;
        result.gameMs += ms;
    }
    result.cells = server->cellsSearched() - before;
    return result;
}

// The objects, messages and random numbers the route server reaches, for one benchmark.
struct BurstWorld {
    SilentMessages messages;
    CRandom random{11};
    std::unique_ptr<CObjectWorld> world = std::make_unique<CObjectWorld>();

    BurstWorld()
    {
        setLogOutputHook(&quiet);
        setObjectMessages(&messages);
        setRandom(&random);
        setObjectWorld(world.get());
    }
    ~BurstWorld()
    {
        for (CPartyObjectSectors& grid : world->psectors) {
            if (grid.built())
                sectorsClearCells(grid);
        }
        for (_PARTY& party : g_parties)
            party.bActive = 0;
        for (int32_t i = 0; i < kUnits; ++i)
            freeObjectPath(*world->mainObject(i));
        setObjectWorld(nullptr);
        setObjectMessages(nullptr);
        setRandom(nullptr);
    }
};

void BM_RouteBurst(benchmark::State& state)
{
    BurstWorld bw;
    BurstLevel level;
    BurstResult burst;
    for (auto _ : state)
        burst = runBurst(level, *bw.world, int32_t(state.range(0)), state.range(1) != 0);

    const double gameMs = burst.gameMs;
    std::vector<double> runMs = burst.runMs;
    const int64_t cells = burst.cells;
    const double searchMs = burst.searchMs;
    const std::vector<Query>& queries = level.queries;
    const CMemRectBuffer& attributes = level.attributes;
    CObjectWorld* world = bw.world.get();

    const size_t frames = runMs.size();
    const double firstFrameMs = runMs.empty() ? 0.0 : runMs.front();
    std::sort(runMs.begin(), runMs.end());
    CAddMap terrain;
    terrain.createMap(kCells, kCells);
    terrain.rebuildFromTerrain(attributes);
    terrain.fillBorder(kRouteBorder, kCostBlocked);
    // The plain A* over every query, timed alone.
    std::vector<AStarResult> plain(static_cast<size_t>(kUnits));
    const double a0 = bench::threadMs();
    for (int32_t i = 0; i < kUnits; ++i) {
        const Query& q = queries[size_t(i)];
        plain[size_t(i)] = aStar(terrain, q.sx, q.sy, q.tx, q.ty);
    }
    const double aStarMs = bench::threadMs() - a0;
    double ratio = 0.0;
    double worst = 0.0;
    int32_t compared = 0;
    int32_t answered = 0;
    for (int32_t i = 0; i < kUnits; ++i) {
        const _OBJECT& unit = *world->mainObject(i);
        const double length = pathLength(unit);
        if (length < 0.0)
            continue;
        ++answered;
        const AStarResult& a = plain[size_t(i)];
        if (a.cost > 0 && a.length > 0.0) {
            ratio += length / a.length;
            worst = std::max(worst, length / a.length);
            ++compared;
        }
    }
    state.counters["game_ms_to_last_path"] = gameMs;
    state.counters["run_ms_max"] = runMs.empty() ? 0.0 : runMs.back();
    state.counters["run_ms_mean"] = frames ? searchMs / double(frames) : 0.0;
    state.counters["run_ms_first"] = firstFrameMs;
    state.counters["frames"] = double(frames);
    state.counters["run_ms_p99"] = runMs.empty() ? 0.0 : runMs[size_t(double(runMs.size() - 1) * 0.99)];
    state.counters["cells_per_ms"] = searchMs > 0.0 ? double(cells) / searchMs : 0.0;
    state.counters["answered"] = answered;
    state.counters["cells_total"] = double(cells);
    state.counters["length_vs_astar"] = compared ? ratio / compared : 0.0;
    state.counters["length_vs_astar_max"] = worst;
    state.counters["us_per_path"] = answered ? searchMs * 1000.0 / answered : 0.0;
    state.counters["astar_us_per_path"] = aStarMs * 1000.0 / kUnits;
    state.counters["cpu_vs_astar"] = answered && aStarMs > 0.0 ? (searchMs / answered) / (aStarMs / kUnits) : 0.0;
    state.counters["budget"] = burst.budget;
}
// Least squares: the costs c minimising the sum over rows of (y - x . c)^2, over the columns that
// are not all zero (the others answer 0).
std::vector<double> leastSquares(const std::vector<std::array<double, kRouteWorkKinds>>& x, const std::vector<double>& y)
{
    constexpr int32_t n = kRouteWorkKinds;
    std::vector<int32_t> cols;
    for (int32_t k = 0; k < n; ++k) {
        bool any = false;
        for (const auto& row : x)
            any = any || row[size_t(k)] != 0.0;
        if (any)
            cols.push_back(k);
    }
    const size_t m = cols.size();
    std::vector<double> a(m * (m + 1), 0.0);  // the normal equations, augmented
    for (size_t r = 0; r < x.size(); ++r) {
        for (size_t i = 0; i < m; ++i) {
            const double xi = x[r][size_t(cols[i])];
            if (xi == 0.0)
                continue;
            for (size_t j = 0; j < m; ++j)
                a[i * (m + 1) + j] += xi * x[r][size_t(cols[j])];
            a[i * (m + 1) + m] += xi * y[r];
        }
    }
    for (size_t i = 0; i < m; ++i) {
        size_t pivot = i;
        for (size_t r = i + 1; r < m; ++r) {
            if (std::abs(a[r * (m + 1) + i]) > std::abs(a[pivot * (m + 1) + i]))
                pivot = r;
        }
        for (size_t j = 0; j <= m; ++j)
            std::swap(a[i * (m + 1) + j], a[pivot * (m + 1) + j]);
        const double d = a[i * (m + 1) + i];
        if (d == 0.0)
            continue;
        for (size_t r = 0; r < m; ++r) {
            if (r == i)
                continue;
            const double f = a[r * (m + 1) + i] / d;
            for (size_t j = i; j <= m; ++j)
                a[r * (m + 1) + j] -= f * a[i * (m + 1) + j];
        }
    }
    std::vector<double> c(size_t(n), 0.0);
    for (size_t i = 0; i < m; ++i) {
        const double d = a[i * (m + 1) + i];
        c[size_t(cols[i])] = d != 0.0 ? a[i * (m + 1) + m] / d : 0.0;
    }
    return c;
}

// The fit of the charges, to run again after a change of the route code: the burst at the
// default budget, its steps logged, a few times with the units off the object grids (as in
// BM_RouteBurst) and as many with them on their party's grid (as in a game, where every plan looks
// at the objects around its corridor); within each the steps and frames are the same in every run.
// Per step the median of its wall times over the runs; the cost of a unit of each kind of work by
// least squares over the steps of both. Prints each kind's cost in ns and in searched cells (the
// charge to set in movement/routework.cpp, in 1/64 cells) beside its charge now, its units and
// share of the bursts; then, per frame, how well the charges and the fitted costs foresee the
// frame's time: the largest frame over the mean measured, and as both would charge it; and each
// run's largest frames. Argument: the runs of each.
void BM_RouteChargeFit(benchmark::State& state)
{
    BurstWorld bw;
    BurstLevel level;
    const int32_t runs = int32_t(std::max<int64_t>(state.range(0), 1));
    struct Scenario {
        const char* name;
        bool onGrid;
        std::vector<std::vector<RouteStepSample>> logs;
        std::vector<BurstResult> bursts;
        std::vector<double> y;  // per step, the median wall time less the logging
    };
    Scenario scenarios[2] = {{"units off the grids", false, {}, {}, {}}, {"units on their grid", true, {}, {}, {}}};
    for (Scenario& sc : scenarios) {
        sc.logs.resize(static_cast<size_t>(runs));
        sc.bursts.resize(static_cast<size_t>(runs));
        for (auto& log : sc.logs)
            log.reserve(1u << 16);  // no copy of a grown log within a frame
    }
    for (auto _ : state) {
        for (int32_t r = 0; r < runs; ++r) {
            for (Scenario& sc : scenarios)
                sc.bursts[size_t(r)] = runBurst(level, *bw.world, 0, true, &sc.logs[size_t(r)], sc.onGrid);
        }
    }
    for (const Scenario& sc : scenarios) {
        for (const auto& log : sc.logs) {
            if (log.size() != sc.logs.front().size()) {
                state.SkipWithError("the runs ran different steps");
                return;
            }
        }
    }
    // Each sample holds one reading of the clock and its own logging: taken off every step.
    double logNs = 0.0;
    {
        std::vector<RouteStepSample> scratch;
        scratch.reserve(1u << 16);
        const auto t0 = std::chrono::steady_clock::now();
        auto last = t0;
        for (int32_t i = 0; i < (1 << 16); ++i) {
            const auto t = std::chrono::steady_clock::now();
            scratch.push_back({0, i, std::chrono::duration_cast<std::chrono::nanoseconds>(t - last).count(), {}});
            last = t;
        }
        logNs = double(std::chrono::duration_cast<std::chrono::nanoseconds>(last - t0).count()) / double(1 << 16);
        benchmark::DoNotOptimize(scratch.data());
    }
    std::vector<std::array<double, kRouteWorkKinds>> x;
    std::vector<double> y;
    std::vector<double> times(static_cast<size_t>(runs));
    for (Scenario& sc : scenarios) {
        const std::vector<RouteStepSample>& steps = sc.logs.front();
        for (size_t i = 0; i < steps.size(); ++i) {
            for (int32_t r = 0; r < runs; ++r)
                times[size_t(r)] = double(sc.logs[size_t(r)][i].ns);
            std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
            sc.y.push_back(std::max(times[size_t(runs / 2)] - logNs, 0.0));
            y.push_back(sc.y.back());
            std::array<double, kRouteWorkKinds> row{};
            for (int32_t k = 0; k < kRouteWorkKinds; ++k)
                row[size_t(k)] = double(steps[i].counts[size_t(k)]);
            x.push_back(row);
        }
    }
    const std::vector<double> cost = leastSquares(x, y);
    const double cell = cost[kWorkSettle] > 0.0 ? cost[kWorkSettle] : 1.0;
    const RouteWorkCharges& charges = defaultRouteWorkCharges();
    std::array<double, kRouteWorkKinds> units{};
    double total = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        total += y[i];
        for (int32_t k = 0; k < kRouteWorkKinds; ++k)
            units[size_t(k)] += x[i][size_t(k)];
    }
    std::printf("\nroute work fitted over %zu steps of two bursts, %d runs each, %.1f ms of wall time (median "
                "steps, less %.0f ns of logging each)\n",
                x.size(), int(runs), total / 1.0e6, logNs);
    std::printf("%-16s %12s %10s %12s %12s %8s\n", "kind", "units", "ns/unit", "cells/unit", "charge now",
                "share");
    for (int32_t k = 0; k < kRouteWorkKinds; ++k) {
        std::printf("%-16s %12.0f %10.2f %12.3f %12.3f %7.1f%%\n", routeWorkName(k), units[size_t(k)],
                    cost[size_t(k)], cost[size_t(k)] / cell, double(charges[size_t(k)]) / kRouteWorkScale,
                    total > 0.0 ? 100.0 * units[size_t(k)] * cost[size_t(k)] / total : 0.0);
    }
    for (const Scenario& sc : scenarios) {
        const std::vector<RouteStepSample>& steps = sc.logs.front();
        // Per frame: measured (the median steps), foreseen by the fit, charged.
        const int32_t frames = steps.empty() ? 0 : steps.back().frame - steps.front().frame + 1;
        std::vector<double> measured(static_cast<size_t>(frames), 0.0);
        std::vector<double> fitted(static_cast<size_t>(frames), 0.0);
        std::vector<double> charged(static_cast<size_t>(frames), 0.0);
        for (size_t i = 0; i < steps.size(); ++i) {
            const size_t f = size_t(steps[i].frame - steps.front().frame);
            measured[f] += sc.y[i];
            for (int32_t k = 0; k < kRouteWorkKinds; ++k) {
                fitted[f] += double(steps[i].counts[size_t(k)]) * cost[size_t(k)];
                charged[f] += double(steps[i].counts[size_t(k)]) * charges[size_t(k)];
            }
        }
        // The frames between the first and the last are the full ones.
        const auto summary = [&](const char* name, const std::vector<double>& v, double scale) {
            double sum = 0.0;
            double top = 0.0;
            size_t n = 0;
            for (size_t f = 1; f + 1 < v.size(); ++f) {
                sum += v[f];
                top = std::max(top, v[f]);
                ++n;
            }
            const double mean = n ? sum / double(n) : 0.0;
            std::printf("  %-26s mean %8.3f, first %.2fx the mean, largest %.2fx\n", name, mean * scale,
                        v.empty() || mean <= 0.0 ? 0.0 : v.front() / mean, mean > 0.0 ? top / mean : 0.0);
            return mean > 0.0 ? top / mean : 0.0;
        };
        std::printf("%s: %d frames; per full frame (between the first and the last):\n", sc.name, frames);
        const double spreadMeasured = summary("measured, ms", measured, 1.0e-6);
        const double spreadCharged = summary("charged now, cells", charged, 1.0 / kRouteWorkScale);
        summary("foreseen by the fit, ms", fitted, 1.0e-6);
        // The measured time per charged unit: how evenly the charges fill the frames.
        std::vector<double> perCharge(static_cast<size_t>(frames), 0.0);
        for (int32_t f = 0; f < frames; ++f)
            perCharge[size_t(f)] = charged[size_t(f)] > 0.0 ? measured[size_t(f)] / charged[size_t(f)] : 0.0;
        const double spreadPerCharge = summary("measured per charged cell, ns", perCharge, kRouteWorkScale);
        // Each run's largest frames (thread CPU, which a busy machine's other threads do not
        // stretch) beside the same frames' median steps: a frame that is large in every run has work
        // the charges miss, one large in one run only met the machine's noise.
        for (int32_t r = 0; r < runs; ++r) {
            const std::vector<double>& own = sc.bursts[size_t(r)].runMs;
            std::vector<std::pair<double, int32_t>> top;
            for (int32_t f = 0; f < frames && f < int32_t(own.size()); ++f)
                top.push_back({own[size_t(f)], f});
            std::sort(top.rbegin(), top.rend());
            std::printf("  run %d, largest frames' CPU in ms (beside their median steps):", int(r));
            for (size_t j = 0; j < 4 && j < top.size(); ++j)
                std::printf(" #%d %.2f (%.2f)", top[j].second, top[j].first, measured[size_t(top[j].second)] / 1.0e6);
            std::printf("\n");
        }
        const std::string tag = sc.onGrid ? "_on_grid" : "";
        state.counters["frames" + tag] = frames;
        state.counters["frame_max_vs_mean" + tag] = spreadMeasured;
        state.counters["charge_max_vs_mean" + tag] = spreadCharged;
        state.counters["per_charge_max_vs_mean" + tag] = spreadPerCharge;
    }
    for (int32_t k = 0; k < kRouteWorkKinds; ++k)
        state.counters[std::string("cells_") + routeWorkName(k)] = cost[size_t(k)] / cell;
    state.counters["settle_ns"] = cost[kWorkSettle];
}
BENCHMARK(BM_RouteChargeFit)->Arg(5)->ArgNames({"runs"})->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RouteBurst)
    ->ArgsProduct({{0, 150, 700, 800, 900, 950, 1000, 1050, 1100, 1200, 1300, 1400, 1450, 1500, 1550, 1600, 2000, 6000, 20000}, {1, 0}})
    ->ArgNames({"cells_per_ms", "breaks"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
