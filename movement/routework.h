#pragma once
// The kinds of work the route server does, each counted in a unit of its own, and what each unit
// is charged against a frame's budget. The budget is counted in searched cells: a cell the search
// settles costs one, every other kind of work is charged as the searched cells of about the same
// CPU time, so that a frame's budget stands for the same time whatever work fills it, and the
// frames (and so the answers) are the same on every machine.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zq {

enum RouteWork : int32_t {
    kWorkQueuedStep,      // a queued step the run looks over (ages, checks)
    kWorkStep,            // a step run (any kind: taking it from the queue, its owner's look-up)
    kWorkPlan,            // a plan: the corridor's flood over the path nodes, the cost map's layers
    kWorkCorridorSector,  // a sector of a plan's corridor: its route cells cleared
    kWorkObject,          // an object of the box around a plan's corridor looked at
    kWorkSeed,            // a search seeded: the goal's spiral, the open list
    kWorkPortalPoint,     // a point of the plan's portal graph
    kWorkSettle,          // a cell the search settles
    kWorkResettle,        // a settled cell settled again (reached more cheaply later)
    kWorkCostSector,      // the cost cells of one sector worked out
    kWorkTerrainSector,   // the terrain's share of a sector worked out (once per level and unit size)
    kWorkFloodNode,       // a path node flooded from a start not flooded before
    kWorkGoal,            // the goal's spiral after the search
    kWorkExtract,         // a path extracted from the route map
    kWorkExtractCell,     // a cell the extraction walks
    kWorkStraighten,      // a path straightened
    kWorkSmooth,          // a path smoothed
    kWorkSmoothPoint,     // a point of the path before smoothing
    kWorkSend,            // a path given to its owner and sent
    kWorkSendPoint,       // a point of the sent path
    kRouteWorkKinds
};

// What a run's steps did, in units of each kind.
using RouteWorkCounts = std::array<int32_t, kRouteWorkKinds>;

// A kind's name in measurement tables ("settle", "cost_sector", ...).
const char* routeWorkName(int32_t kind);

// Charges are counted in 1/kRouteWorkScale of a searched cell.
constexpr int32_t kRouteWorkScale = 64;
using RouteWorkCharges = std::array<int32_t, kRouteWorkKinds>;

// The charges, measured on the burst benchmark's room level (bench_route's fit; see there how to
// refit them after a change of the route code).
const RouteWorkCharges& defaultRouteWorkCharges();

// The work of the counts in 1/kRouteWorkScale of a searched cell.
inline int64_t chargeOf(const RouteWorkCounts& counts, const RouteWorkCharges& charges)
{
    int64_t sum = 0;
    for (int32_t k = 0; k < kRouteWorkKinds; ++k)
        sum += int64_t(counts[std::size_t(k)]) * charges[std::size_t(k)];
    return sum;
}

// One step of a run as measured, for fitting the charges: the step's command (route command
// kind, or kRouteRunLook for the run's own look over the queue), the frame it ran in, its wall
// time and what it did.
struct RouteStepSample {
    static constexpr uint16_t kRouteRunLook = 0xFFFF;
    uint16_t command = 0;
    int32_t frame = 0;
    int64_t ns = 0;
    RouteWorkCounts counts{};
};

}  // namespace zq
