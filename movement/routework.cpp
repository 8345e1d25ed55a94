// The names of the kinds of route work and what each unit of them is charged.
#include "movement/routework.h"

namespace zq {

const char* routeWorkName(int32_t kind)
{
    static constexpr const char* kNames[kRouteWorkKinds] = {
        "queued_step", "step",   "plan",         "corridor_sector", "object",  "seed",
        "portal_point", "settle", "resettle",    "cost_sector",     "goal",    "extract",
        "extract_cell", "straighten", "smooth",  "smooth_point",    "send",    "send_point",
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
        c[kWorkQueuedStep] = 2;        // 0.032
        c[kWorkStep] = 73;             // 1.14
        c[kWorkPlan] = 8 * kRouteWorkScale;  // 8-10 with the units on their grid (the walk over
                                             // the object grid's cells), 0 without
        c[kWorkCorridorSector] = 282;  // 4.4
        c[kWorkObject] = 17;           // 0.27
        c[kWorkSeed] = 1088;           // 17
        c[kWorkPortalPoint] = 36;      // 0.57
        c[kWorkSettle] = kRouteWorkScale;
        c[kWorkResettle] = 23;         // 0.367
        c[kWorkCostSector] = 1472;     // 23
        c[kWorkGoal] = 0;              // -0.2
        c[kWorkExtract] = 166;         // 2.6
        c[kWorkExtractCell] = 33;      // 0.51
        c[kWorkStraighten] = 45;       // 0.7
        c[kWorkSmooth] = 0;            // -4.6 beside its points
        c[kWorkSmoothPoint] = 390;     // 6.1
        c[kWorkSend] = 461;            // 7.2
        c[kWorkSendPoint] = 8;         // 0.13
        return c;
    }();
    return charges;
}

}  // namespace zq
