// Speed of path finding and movement: wavefront cells per ms against a binary-heap Dijkstra with
// the same weights and costs, both sector grids for 128 and 512 cells square, simplify and smooth
// of 100 and 1,000 points, and movement integration per object-tick for 8,192 objects.
#include "movement/movement.h"
#include "movement/pathpoints.h"
#include "movement/pathworld.h"
#include "movement/routemap.h"
#include "movement/routesearch.h"
#include "objects/messages/objectmessages.h"
#include "objects/motion/pathfollowing.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

using namespace zq;

namespace {

// The playable 256 cells plus a border on both sides; it is also the row stride in every y * kSide
// + x below.
constexpr int32_t kSide = 256 + 2 * kRouteBorder;

void quiet(const char*) {}

// A cost map of kSide cells: open, or a maze of walls every fourth row, each with a three-cell gap
// every 64 cells, the gaps of neighbouring walls 32 cells apart, and a few cost bands. (A single
// serpentine would run past the 16-bit distances the route map holds.)
void fillCosts(CAddMap& cost, bool maze)
{
    // For the open case the map stays as createMap leaves it.
    cost.createMap(kSide, kSide);
    if (!maze)
        return;
    for (int32_t y = 6; y < kSide - 4; y += 4) {
        // Alternates between 32 and 0: the wall at y = 6 has its gaps at x = 32 to 34, 96 to 98
        // and so on, the next at y = 10 at x = 64 to 66, 128 to 130.
        const int32_t shift = (y / 4) % 2 * 32;
        for (int32_t x = kRouteBorder; x < kSide - kRouteBorder; ++x) {
            if ((x + shift) % 64 >= 3)
                cost.data()[y * kSide + x] = kCostBlocked;
        }
        // The band lies two rows below the wall, midway to the next one, so it slows the corridor
        // without closing it. The loop's bound on y keeps y + 2 inside the map.
        for (int32_t x = 40; x < 60; ++x)
            cost.data()[(y + 2) * kSide + x] = 5;
    }
}

// fillRect covers the border too, so the border's own mark has to be written after it. The clip is
// reset first so that the fill reaches the whole map.
void prepareDistances(CRouteMap& route)
{
    route.resetClip();
    route.fillRect(0, 0, kSide - 1, kSide - 1, kDistUnreached);
    route.fillBorder(kRouteBorder, kDistQueued);
}

// Adds 1 for each cell whose distance has dropped below kDistUnreached, the value prepareDistances
// gave it.
int64_t reachedCells(const CRouteMap& route)
{
    int64_t n = 0;
    for (int32_t i = 0; i < kSide * kSide; ++i)
        n += route.data()[i] < kDistUnreached;
    return n;
}

// The search writes into the route map, so each iteration needs fresh distances. That reset and
// the counting run with the timer paused; seeding and searching are timed. The start cell (3, 3)
// is the one BM_Dijkstra uses.
void BM_Wavefront(benchmark::State& state)
{
    CAddMap cost;
    fillCosts(cost, state.range(0) != 0);
    CRouteMap route;
    route.createMap(kSide, kSide);
    auto search = std::make_unique<CRouteSearch>();
    int64_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepareDistances(route);
        state.ResumeTiming();
        search->seed(route, cost, 3, 3);
        benchmark::DoNotOptimize(search->search(route, cost, 3000000));
        state.PauseTiming();
        cells += reachedCells(route);
        state.ResumeTiming();
    }
    // A rate is per second, so dividing by 1000 makes it per ms: 5,000,000 cells in 2 s give 5000
    // / 2 = 2500.
    state.counters["cells_per_ms"] = benchmark::Counter(double(cells) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Wavefront)->Arg(0)->Arg(1)->ArgName("maze")->Unit(benchmark::kMillisecond);

// A plain Dijkstra with a binary heap: 2 and 3 per step plus the cost of the cell entered.
void BM_Dijkstra(benchmark::State& state)
{
    CAddMap cost;
    fillCosts(cost, state.range(0) != 0);
    std::vector<int32_t> dist(size_t(kSide * kSide));
    const uint16_t* c = cost.data();
    int64_t cells = 0;
    for (auto _ : state) {
        // -1 means not reached yet; real distances start at 1. Unlike the reset in BM_Wavefront,
        // this fill is part of the timed work.
        std::fill(dist.begin(), dist.end(), -1);
        using Item = std::pair<int32_t, int32_t>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        const int32_t start = 3 * kSide + 3;
        dist[size_t(start)] = 1;
        open.push({1, start});
        int64_t settled = 0;
        while (!open.empty()) {
            const auto [d, cell] = open.top();
            open.pop();
            // The heap cannot lower an entry, so a better distance is pushed as a second one. If a
            // cell was pushed with 9 and then 7, the 7 is settled first and the 9 is dropped here.
            // Only strictly smaller distances are pushed, so each cell is settled and counted
            // once.
            if (d != dist[size_t(cell)])
                continue;
            ++settled;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t n = cell + dy * kSide + dx;
                    if ((dx == 0 && dy == 0) || c[n] == kCostBlocked)
                        continue;
                    const bool diagonal = dx != 0 && dy != 0;
                    // A diagonal step needs both straight neighbours free, so paths cannot cut the
                    // corner of a wall.
                    if (diagonal && (c[cell + dx] == kCostBlocked || c[cell + dy * kSide] == kCostBlocked))
                        continue;
                    // For example, from distance 10 a diagonal step into a band cell of cost 5
                    // gives 10 + 3 + 5 = 18.
                    const int32_t nd = d + (diagonal ? 3 : 2) + c[n];
                    if (dist[size_t(n)] < 0 || nd < dist[size_t(n)]) {
                        dist[size_t(n)] = nd;
                        open.push({nd, n});
                    }
                }
            }
        }
        cells += settled;
    }
    state.counters["cells_per_ms"] = benchmark::Counter(double(cells) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Dijkstra)->Arg(0)->Arg(1)->ArgName("maze")->Unit(benchmark::kMillisecond);

void BM_BuildGrids(benchmark::State& state)
{
    setLogOutputHook(&quiet);
    const int32_t n = int32_t(state.range(0));
    CMemRectBuffer attributes;
    attributes.create32(n, n);
    // Marks every fifth cell on every seventh row, with a start that shifts from row to row: row 7
    // begins at 91 % 11 = 3, row 14 at 182 % 11 = 6.
    for (int32_t y = 0; y < n; y += 7) {
        for (int32_t x = (y * 13) % 11; x < n; x += 5)
            attributes.set(x, y, 0x80000000u);
    }
    // One world serves all iterations, so each prepath after the first builds over the grids of
    // the one before.
    auto world = std::make_unique<CPathWorld>();
    for (auto _ : state)
        benchmark::DoNotOptimize(world->prepath(attributes, "bench"));
    setLogOutputHook(nullptr);
}
BENCHMARK(BM_BuildGrids)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

// Only the first n points are the path; the rest of the buffer is room for smoothing to grow into.
// For n = 1000 it holds 22016 points, which still fits the 16-bit count. Point 7 is (168, 39): 1 *
// 9 from i % 3 plus 30 from the odd group of five.
std::vector<_curvepoint> zigzag(int32_t n)
{
    std::vector<_curvepoint> points(size_t(n) * 22 + 16);
    for (int32_t i = 0; i < n; ++i)
        points[size_t(i)] = {float(i * 24), float((i % 3) * 9 + (i / 5 % 2) * 30), 0.0f};
    return points;
}

// Runs op(points, count) on a fresh copy of a zigzag path of range(0) points each iteration.
template <typename Op>
void onPathCopies(benchmark::State& state, Op op)
{
    fillDirectionTables();
    const int32_t n = int32_t(state.range(0));
    const std::vector<_curvepoint> source = zigzag(n);
    std::vector<_curvepoint> points;
    for (auto _ : state) {
        // The operations change points and count in place, so both are restored each time. The
        // copy is part of the measured time.
        points = source;
        int16_t count = int16_t(n);
        op(points, count);
        benchmark::DoNotOptimize(count);
    }
}

void BM_Simplify(benchmark::State& state)
{
    onPathCopies(state, [](std::vector<_curvepoint>& points, int16_t& count) {
        // Repeats until a pass returns false, so the figure covers the whole reduction of the path
        // and not a single pass.
        while (simplifyByTolerance(points.data(), count, 12.0f)) {
        }
    });
}
BENCHMARK(BM_Simplify)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Smooth(benchmark::State& state)
{
    onPathCopies(state, [](std::vector<_curvepoint>& points, int16_t& count) {
        // points.size() is the capacity of the whole buffer, not the length of the path, which is
        // in count.
        smoothPathBSpline(points.data(), count, int32_t(points.size()), 20, -1.0f, -1.0f, 0.4f, 60.0f);
    });
}
BENCHMARK(BM_Smooth)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Single play: every object moves along its own path with turning and speed-control marks.
void BM_MovementTick(benchmark::State& state)
{
    fillDirectionTables();
    constexpr int32_t kObjects = 8192;
    constexpr int32_t kTick = 40;
    std::vector<_OBJECT> objects(kObjects);
    for (int32_t i = 0; i < kObjects; ++i) {
        _OBJECT& o = objects[size_t(i)];
        // Starts every field at zero; those the movement needs otherwise are set below.
        std::memset(static_cast<void*>(&o), 0, sizeof(o));
        o.sObjNr = int16_t(i);
        o.fGpeSpeedFactor = 1.0f;
        o.sMovCmdCapacity = kMovCmdCapacity;
        o.sDriveTurnPeriod = 60;
        // Rows of 64 objects, 30 units apart: the last, i = 8191, stands at (1990, 3910).
        o.fSubX = float(100 + i % 64 * 30);
        o.fSubY = float(100 + i / 64 * 30);
        std::vector<_vector2D> path;
        // The points jump about within 300 units of the object, which keeps it turning. Point 0 is
        // its own position, point 9 lies at +33, +177.
        for (int32_t k = 0; k < 64; ++k)
            path.push_back({o.fSubX + float((k * 37) % 300), o.fSubY + float((k * 53) % 300)});
        setObjectPath(o, path);
        do_obj_popPathPoint(o, false);
        o.fWantedSpeed = 60.0f;
    }
    const MotionParams params{40.0f, 80.0f};
    int32_t now = 0;
    for (auto _ : state) {
        // All objects of an iteration see the same time, which moves on by one tick afterwards.
        // The paths are not renewed between iterations, so later ones continue from where the
        // objects have got to.
        for (_OBJECT& o : objects)
            updateObjectMovement(o, now, kTick, params);
        now += kTick;
    }
    // This counter flag multiplies by the iterations and divides by the time, giving object ticks
    // per second: at 2 ms an iteration, 8192 / 0.002 = 4,096,000.
    state.counters["object_ticks"] = benchmark::Counter(double(kObjects), benchmark::Counter::kIsIterationInvariantRate);
    // The paths given by setObjectPath are released here, before the vector holding the objects
    // goes.
    for (_OBJECT& o : objects)
        freeObjectPath(o);
}
BENCHMARK(BM_MovementTick)->Unit(benchmark::kMillisecond);

}  // namespace
