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
        c[kWorkQueuedStep] = 4;         // 0.057
        c[kWorkStep] = 145;             // 2.26
        c[kWorkPlan] = 4693;            // 73.3
        c[kWorkCorridorSector] = 150;   // 2.34
        c[kWorkObject] = 32;            // 0.496
        c[kWorkSeed] = 1980;            // 30.9
        c[kWorkPortalPoint] = 32;       // 0.502
        c[kWorkSettle] = kRouteWorkScale;
        c[kWorkResettle] = 41;          // 0.64
        c[kWorkCostSector] = 1501;      // 23.5
        c[kWorkTerrainSector] = 3119;   // 48.7
        c[kWorkFloodNode] = 30;         // 0.471
        c[kWorkGoal] = 71;              // 1.11
        c[kWorkExtract] = 237;          // 3.7
        c[kWorkExtractCell] = 54;       // 0.841
        c[kWorkStraighten] = 140;       // 2.19
        c[kWorkSmooth] = 0;             // -1.52
        c[kWorkSmoothPoint] = 655;      // 10.2
        c[kWorkSend] = 861;             // 13.4
        c[kWorkSendPoint] = 20;         // 0.305
        return c;
    }();
    return charges;
}

}  // namespace zq
