// Path extraction over the distance map with 4, 8 or 16 directions.
#include "movement/pathextraction.h"

#include <array>

namespace zq {

// The order matters: the first eight entries reach the adjacent cells and the last eight are the
// two-by-one moves, so a count of 8 or 16 selects a direction set. kFourDirections and kOpposite
// refer to these positions and must change with them. The weight approximates the step's length,
// and the required cells are the ones the move passes between its ends.
const _pathstep kPathSteps[16] = {
    {-1, -1, 1.4f, {{0, -1}, {-1, 0}}, 2},
    {0, -1, 1.0f, {}, 0},
    {1, -1, 1.4f, {{0, -1}, {1, 0}}, 2},
    {-1, 0, 1.0f, {}, 0},
    {1, 0, 1.0f, {}, 0},
    {-1, 1, 1.4f, {{0, 1}, {-1, 0}}, 2},
    {0, 1, 1.0f, {}, 0},
    {1, 1, 1.4f, {{0, 1}, {1, 0}}, 2},
    {-1, -2, 2.2f, {{-1, -1}, {0, -1}, {0, -2}, {-1, 0}}, 4},
    {1, -2, 2.2f, {{1, -1}, {0, -1}, {0, -2}, {1, 0}}, 4},
    {-2, -1, 2.2f, {{-1, -1}, {-1, 0}, {-2, 0}, {0, -1}}, 4},
    {2, -1, 2.2f, {{1, -1}, {1, 0}, {2, 0}, {0, -1}}, 4},
    {-2, 1, 2.2f, {{-1, 1}, {-1, 0}, {-2, 0}, {0, 1}}, 4},
    {2, 1, 2.2f, {{1, 1}, {1, 0}, {2, 0}, {0, 1}}, 4},
    {-1, 2, 2.2f, {{-1, 1}, {0, 1}, {0, 2}, {-1, 0}}, 4},
    {1, 2, 2.2f, {{1, 1}, {0, 1}, {0, 2}, {1, 0}}, 4},
};

namespace {

constexpr int32_t kFourDirections[4] = {1, 3, 4, 6};
constexpr float kNoScore = 16383.0f;

// Reached for the extraction: inside the grid and not 0x4000.
bool isUsable(CRouteMap& route, int32_t x, int32_t y)
{
    // The bounds test must come first, as it guards the read of the cell.
    return route.isInside(x, y) && route.data()[y * route.getWidth() + x] != kDistUnreached;
}

bool qualifies(CRouteMap& route, int32_t x, int32_t y, const _pathstep& step)
{
    if (!isUsable(route, x + step.dx, y + step.dy))
        return false;
    for (int32_t r = 0; r < step.requiredCount; ++r) {
        if (!isUsable(route, x + step.required[r][0], y + step.required[r][1]))
            return false;
    }
    return true;
}

// A cell of the 5 x 5 square around a cell, as a bit.
constexpr uint32_t squareBit(int32_t dx, int32_t dy)
{
    // Bits run row by row from 0 at (-2, -2) through 12 at the centre to 24 at (2, 2). chooseStep
    // builds its mask with the same formula.
    return 1u << ((dy + 2) * 5 + dx + 2);
}

// Per direction, the cells of the square it needs reached: its own and its required ones.
const std::array<uint32_t, 16> kStepNeeds = [] {
    // Direction 0 needs (-1, -1), (0, -1) and (-1, 0), which are bits 6, 7 and 11, so its mask is
    // 0x8C0.
    std::array<uint32_t, 16> needs{};
    for (size_t k = 0; k < needs.size(); ++k) {
        const _pathstep& step = kPathSteps[k];
        needs[k] = squareBit(step.dx, step.dy);
        for (int32_t r = 0; r < step.requiredCount; ++r)
            needs[k] |= squareBit(step.required[r][0], step.required[r][1]);
    }
    return needs;
}();

// The best direction from (x, y), -1 when none qualifies.
int32_t chooseStep(CRouteMap& route, int32_t x, int32_t y, int32_t previous)
{
    const int32_t here = route.data()[y * route.getWidth() + x];
    const int32_t count = route.directions == 4 ? 4 : (route.directions == 16 ? 16 : 8);
    const int32_t w = route.getWidth();
    // No step reaches further than two cells, so with this margin the whole square can be read
    // without bounds checks.
    if (x >= 2 && y >= 2 && x < w - 2 && y < route.getHeight() - 2) {
        // Away from the grid's edge: which cells of the square are reached, read once.
        const uint16_t* at = route.data() + y * w + x;
        uint32_t reached = 0;
        for (int32_t dy = -2; dy <= 2; ++dy) {
            const uint16_t* row = at + dy * w;
            for (int32_t dx = -2; dx <= 2; ++dx)
                reached |= uint32_t(row[dx] != kDistUnreached) << ((dy + 2) * 5 + dx + 2);
        }
        const int32_t opposite = previous >= 0 ? oppositePathStep(previous) : -1;
        float bestScore = kNoScore;
        int32_t best = -1;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t index = route.directions == 4 ? kFourDirections[k] : k;
            // Turning straight back is barred, since the walk could otherwise swing between two
            // cells. At the goal opposite is -1, which matches no index.
            if (index == opposite || (reached & kStepNeeds[size_t(index)]) != kStepNeeds[size_t(index)])
                continue;
            const _pathstep& step = kPathSteps[index];
            const int32_t there = at[step.dy * w + step.dx];
            // The score is the change of distance per unit of length, lowest best. From 20, a
            // diagonal step to 17 scores about -2.14 and beats a straight step to 18 at -2. On a
            // tie the earlier direction stays.
            const float score = float(there - here) / step.weight;
            if (score < bestScore) {
                bestScore = score;
                best = index;
            }
        }
        return best;
    }
    // Near the edge the same choice is made with a bounds check per cell. Order, scoring and tie
    // rule must match the loop above, or paths would differ by position.
    float bestScore = kNoScore;
    int32_t best = -1;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t index = route.directions == 4 ? kFourDirections[k] : k;
        if (previous >= 0 && index == oppositePathStep(previous))
            continue;
        const _pathstep& step = kPathSteps[index];
        if (!qualifies(route, x, y, step))
            continue;
        const int32_t there = route.data()[(y + step.dy) * route.getWidth() + x + step.dx];
        const float score = float(there - here) / step.weight;
        if (score < bestScore) {
            bestScore = score;
            best = index;
        }
    }
    return best;
}

void record(CRouteMap& route, int32_t x, int32_t y, std::vector<int32_t>* cells)
{
    // A cell is 16 map units wide, so cell (3, 5) gives the point (48, 80).
    route.points[route.pointCount++] = {float(x * 16), float(y * 16), 0.0f};
    if (cells)
        cells->push_back(y * route.getWidth() + x);
}

}  // namespace

int32_t oppositePathStep(int32_t index)
{
    static constexpr int8_t kOpposite[16] = {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8};
    return index >= 0 && index < 16 ? kOpposite[index] : -1;
}

bool extractPath(CRouteMap& route, int32_t goalX, int32_t goalY, std::vector<int32_t>* cells)
{
    // The count is cleared before the checks, but a walk that fails later leaves its partial
    // points, so only the result tells whether they form a path. Entries in cells are appended to
    // what the caller passed.
    route.pointCount = 0;
    if (!route.hasCells() || route.getCellSize() != 2 || !isUsable(route, goalX, goalY))
        return false;
    int32_t x = goalX;
    int32_t y = goalY;
    int32_t previous = -1;
    // Every step that does not record a point keeps its direction, so a walk longer than the grid
    // can only run in a straight line, which the grid's extent ends.
    const int64_t stepLimit = int64_t(route.getWidth()) * route.getHeight() + 1;
    for (int64_t steps = 0; steps < stepLimit; ++steps) {
        // The walk runs from the goal back to the start, so the points are in that order. A goal
        // on the start cell gives a single point.
        if (route.data()[y * route.getWidth() + x] == kDistStart) {
            record(route, x, y, cells);
            return true;
        }
        const int32_t chosen = chooseStep(route, x, y, previous);
        if (chosen < 0)
            return false;
        // Only cells where the direction changes are recorded. As previous begins at -1, the goal
        // is the first of them.
        if (chosen != previous) {
            record(route, x, y, cells);
            // The limit is tested after the write, so points needs room for kMaxTurningPoints + 1
            // entries.
            if (route.pointCount > kMaxTurningPoints)
                return false;
        }
        previous = chosen;
        x += kPathSteps[chosen].dx;
        y += kPathSteps[chosen].dy;
    }
    return false;
}

}  // namespace zq
