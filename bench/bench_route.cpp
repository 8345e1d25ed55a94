// Speed of the route server answering a burst of move requests: a 256 x 256-cell level of rooms
// whose walls have doorways placed from a seed, 1,000 units at free cells each with a move
// request, frames of 16.7 ms game time. Reports the game time until the last path was sent, the
// largest, the mean, the first and the 99th-percentile thread CPU time of one run and its frames,
// cells searched per ms, and the length and the CPU time per path against a plain A* (binary heap,
// octile heuristic, weights 2 and 3 plus the cell cost) over the same cost map and queries, timed
// in the same run. Arguments: the search budget in cells per elapsed ms (0: the server's default),
// and whether the requests keep the move request's frame breaks.
#include "bench/roomlevel.h"
#include "bench/silentmessages.h"
#include "movement/routeserver.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/moverequest.h"
#include "objects/motion/pathfollowing.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/random/random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstring>
#include <memory>
#include <queue>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kCells = 256;
constexpr int32_t kUnits = 1000;

using bench::quiet;
using bench::SilentMessages;

using bench::Lcg;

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
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

struct Query {
    int32_t sx, sy, tx, ty;
};

void BM_RouteBurst(benchmark::State& state)
{
    setLogOutputHook(&quiet);
    SilentMessages messages;
    setObjectMessages(&messages);
    CRandom random{11};
    setRandom(&random);
    auto world = std::make_unique<CObjectWorld>();
    setObjectWorld(world.get());
    CMemRectBuffer attributes;
    buildLevel(attributes, 1234);
    auto paths = std::make_unique<CPathWorld>();
    paths->setClock([] { return 0; });
    paths->prepath(attributes, "bench");
    auto server = std::make_unique<CRouteServer>();
    server->setLevel(paths.get(), &attributes);
    if (state.range(0) > 0)
        server->setBudgetPerMs(int32_t(state.range(0)));

    Lcg rng{99};
    std::vector<Query> queries;
    while (int32_t(queries.size()) < kUnits) {
        Query q{int32_t(rng.next(kCells)), int32_t(rng.next(kCells)), int32_t(rng.next(kCells)),
                int32_t(rng.next(kCells))};
        if (freeCell(attributes, q.sx, q.sy) && freeCell(attributes, q.tx, q.ty))
            queries.push_back(q);
    }

    double gameMs = 0.0;
    std::vector<double> runMs;
    int64_t cells = 0;
    double searchMs = 0.0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kUnits; ++i) {
            _OBJECT& unit = *world->mainObject(i);
            std::memset(static_cast<void*>(&unit), 0, sizeof(unit));
            unit.sObjNr = int16_t(i);
            unit.lUniqueId = 70000 + i;
            unit.sOpsId = 100 + i;
            unit.sGroup = -1;
            unit.fSubX = float(queries[size_t(i)].sx * 16 + 8);
            unit.fSubY = float(queries[size_t(i)].sy * 16 + 8);
            MoveRequest r;
            r.targetX = queries[size_t(i)].tx * 16 + 8;
            r.targetY = queries[size_t(i)].ty * 16 + 8;
            r.levelWidth = r.levelHeight = kCells * 16;
            if (state.range(1))
                queueMoveRequest(*server, unit, r);
            else
                queueWithoutBreaks(*server, unit, r.targetX, r.targetY);
        }
        const int64_t before = server->cellsSearched();
        // 16.7 ms frames: 17, 17, 16.
        int32_t frame = 0;
        while (!server->isEmpty() && gameMs < 600000.0) {
            const int32_t ms = (frame++ % 3 == 2) ? 16 : 17;
            const double t0 = threadMs();
            server->run(ms);
            const double spent = threadMs() - t0;
            runMs.push_back(spent);
            searchMs += spent;
            gameMs += ms;
        }
        cells = server->cellsSearched() - before;
    }

    const size_t frames = runMs.size();
    const double firstFrameMs = runMs.empty() ? 0.0 : runMs.front();
    std::sort(runMs.begin(), runMs.end());
    CAddMap terrain;
    terrain.createMap(kCells, kCells);
    terrain.rebuildFromTerrain(attributes);
    terrain.fillBorder(kRouteBorder, kCostBlocked);
    // The plain A* over every query, timed alone.
    std::vector<AStarResult> plain(static_cast<size_t>(kUnits));
    const double a0 = threadMs();
    for (int32_t i = 0; i < kUnits; ++i) {
        const Query& q = queries[size_t(i)];
        plain[size_t(i)] = aStar(terrain, q.sx, q.sy, q.tx, q.ty);
    }
    const double aStarMs = threadMs() - a0;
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
    state.counters["budget"] = server->budgetPerMs();

    for (int32_t i = 0; i < kUnits; ++i)
        freeObjectPath(*world->mainObject(i));
    setObjectWorld(nullptr);
    setObjectMessages(nullptr);
    setRandom(nullptr);
}
BENCHMARK(BM_RouteBurst)
    ->ArgsProduct({{0, 150, 1000, 1500, 2000, 6000, 20000}, {1, 0}})
    ->ArgNames({"cells_per_ms", "breaks"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
