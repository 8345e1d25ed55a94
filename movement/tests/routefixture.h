#pragma once
// A route map over a test level: the cost map from the level's text, the distance map prepared as
// for a search (unreached inside the border), and a reference Dijkstra over the same rules.

#include "asciilevel.h"
#include "movement/routemap.h"
#include "movement/routesearch.h"

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace zq::test {

struct RouteFixture {
    CRouteMap route;
    CAddMap cost;
    CRouteSearch search;

    explicit RouteFixture(const AsciiLevel& level)
    {
        route.createMap(level.width(), level.height());
        cost.createMap(level.width(), level.height());
        level.fillCostMap(cost);
        prepare();
    }

    // Unreached inside the border, the border queued.
    void prepare()
    {
        route.resetClip();
        route.fillRect(0, 0, route.getWidth() - 1, route.getHeight() - 1, kDistUnreached);
        route.fillBorder(kRouteBorder, kDistQueued);
    }

    uint16_t dist(int32_t x, int32_t y) const { return route.data()[y * route.getWidth() + x]; }
    void setCost(int32_t x, int32_t y, uint16_t v) { cost.data()[y * cost.getWidth() + x] = v; }

    CRouteSearch::Result run(int32_t sx, int32_t sy, int32_t budget = 1 << 30)
    {
        prepare();
        search.seed(route, cost, sx, sy);
        CRouteSearch::Result result;
        do {
            result = search.search(route, cost, budget);
        } while (result == CRouteSearch::Result::Unfinished);
        return result;
    }

    // Plain Dijkstra: 2 per straight and 3 per diagonal step plus the cost of the cell entered;
    // a diagonal only when both straight cells beside it are free. Unreached cells hold -1.
    std::vector<int32_t> reference(int32_t sx, int32_t sy) const
    {
        const int32_t w = cost.getWidth();
        const int32_t h = cost.getHeight();
        std::vector<int32_t> d(size_t(w * h), -1);
        using Item = std::pair<int32_t, int32_t>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        auto blocked = [&](int32_t x, int32_t y) { return cost.data()[y * w + x] == kCostBlocked; };
        d[size_t(sy * w + sx)] = 1;
        open.push({1, sy * w + sx});
        while (!open.empty()) {
            const auto [dc, c] = open.top();
            open.pop();
            if (dc != d[size_t(c)])
                continue;
            const int32_t x = c % w;
            const int32_t y = c / w;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || blocked(x + dx, y + dy))
                        continue;
                    const bool diagonal = dx != 0 && dy != 0;
                    if (diagonal && (blocked(x + dx, y) || blocked(x, y + dy)))
                        continue;
                    const int32_t n = (y + dy) * w + x + dx;
                    const int32_t nd = dc + (diagonal ? 3 : 2) + cost.data()[n];
                    if (d[size_t(n)] < 0 || nd < d[size_t(n)]) {
                        d[size_t(n)] = nd;
                        open.push({nd, n});
                    }
                }
            }
        }
        return d;
    }
};

}  // namespace zq::test
