// The names of the kinds of route work and what each unit of them is charged.
#include "movement/routework.h"

namespace zq {

const char* routeWorkName(int32_t kind)
{
    static constexpr const char* kNames[kRouteWorkKinds] = {
        "queued_step",    "step",       "plan",         "corridor_sector", "object",     "seed",
        "portal_point",   "settle",     "resettle",     "cost_sector",     "terrain_sector",
        "flood_node",     "goal",       "extract",      "extract_cell",    "straighten", "smooth",
        "smooth_point",   "send",       "send_point",
    };
    return kind >= 0 && kind < kRouteWorkKinds ? kNames[kind] : "?";
}

const RouteWorkCharges& defaultRouteWorkCharges()
{
    // bench_route's BM_RouteChargeFit on a quiet machine, cells per unit (the search's settled
    // cell = 1), rounded to 1/64; kinds whose fitted cost per call came out at or below zero
    // charge their units only.
    static const RouteWorkCharges charges = [] {
        RouteWorkCharges c{};
        c[kWorkQueuedStep] = 3;         // 0.053
        c[kWorkStep] = 138;             // 2.16
        c[kWorkPlan] = 5227;            // 81.7
        c[kWorkCorridorSector] = 156;   // 2.44
        c[kWorkObject] = 33;            // 0.522
        c[kWorkSeed] = 2578;            // 40.3
        c[kWorkPortalPoint] = 27;       // 0.417
        c[kWorkSettle] = kRouteWorkScale;
        c[kWorkResettle] = 41;          // 0.635
        c[kWorkCostSector] = 1420;      // 22.2
        c[kWorkTerrainSector] = 3368;   // 52.6
        c[kWorkFloodNode] = 32;         // 0.494
        c[kWorkGoal] = 98;              // 1.53
        c[kWorkExtract] = 314;          // 4.91
        c[kWorkExtractCell] = 52;       // 0.807
        c[kWorkStraighten] = 133;       // 2.08
        c[kWorkSmooth] = 82;            // 1.28
        c[kWorkSmoothPoint] = 397;      // 6.2
        c[kWorkSend] = 992;             // 15.5
        c[kWorkSendPoint] = 27;         // 0.425
        return c;
    }();
    return charges;
}

}  // namespace zq
