// The wavefront search: seeding, expansion with resumable lists, and the list check.
#include "movement/routesearch.h"

#include "zqgen_lib/diagnostics/dbglog.h"

#include <algorithm>

namespace zq {

namespace {

bool isBlocked(uint16_t cost)
{
    return cost == kCostBlocked;
}

}  // namespace

// Both lists get all their slots here and keep that size, because append writes by index and never
// grows a vector.
CRouteSearch::CRouteSearch() : m_cheap(kListSlots, 0), m_costly(kListSlots, 0) {}

void CRouteSearch::reset()
{
    m_cheapRead = m_cheapWrite = m_costlyRead = m_costlyWrite = 0;
    m_fromCheap = false;
    m_done = true;
}

// The entry under the read index moves along with the unread ones, since it is the cell search
// takes next. With read 5 and write 8, slots 5 to 8 land in 0 to 3 and the indices become 0 and 3.
void CRouteSearch::toFront(std::vector<int32_t>& list, int32_t& read, int32_t& write)
{
    if (read <= 0)
        return;
    std::copy(list.begin() + read, list.begin() + std::max(read, write) + 1, list.begin());
    write = std::max(write - read, 0);
    read = 0;
}

bool CRouteSearch::append(std::vector<int32_t>& list, int32_t& read, int32_t& write, int32_t cell)
{
    if (write + 1 >= kIndexLimit)
        toFront(list, read, write);  // room from the entries already read
    // Still true only when the read index was already 0, so that no slot could be won back.
    if (write + 1 >= kIndexLimit)
        return false;
    list[size_t(++write)] = cell;
    return true;
}

void CRouteSearch::seed(CRouteMap& route, const CAddMap& cost, int32_t startX, int32_t startY)
{
    reset();
    const int32_t w = route.getWidth();
    const int32_t h = route.getHeight();
    if (!route.isInside(startX, startY) || cost.getWidth() != w || cost.getHeight() != h)
        return;
    route.data()[startY * w + startX] = kDistStart;
    static constexpr int32_t kDx[4] = {0, 0, -1, 1};
    static constexpr int32_t kDy[4] = {-1, 1, 0, 0};
    const int32_t rings = std::max(w, h);
    // The loop ends after the first ring that yields a seed; reset left the write index at 0, so
    // that seed sits in slot 1.
    for (int32_t r = 1; r <= rings && m_costlyWrite == 0; ++r) {
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t x = startX + kDx[k] * r;
            const int32_t y = startY + kDy[k] * r;
            if (!route.isInside(x, y) || isBlocked(cost.data()[y * w + x]))
                continue;
            append(m_costly, m_costlyRead, m_costlyWrite, y * w + x);
            if (r >= 2)
                break;
        }
    }
    // With three free neighbours the seeds fill slots 1 to 3, read is 1 and write is 3. With none,
    // write stays 0 and search reports Finished at once.
    m_costlyRead = 1;
    m_fromCheap = false;
    m_done = m_costlyWrite == 0;
}

CRouteSearch::Result CRouteSearch::search(CRouteMap& route, const CAddMap& cost, int32_t budget)
{
    m_lastExpanded = 0;
    if (m_done)
        return Result::Finished;
    const int32_t w = route.getWidth();
    uint16_t* dist = route.data();
    const uint16_t* costs = cost.data();
    // Neighbour offsets: up-left, up, up-right, left, right, down-left, down, down-right.
    const int32_t around[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
    Result result = Result::Unfinished;
    const int32_t given = budget;
    while (budget > 0) {
        // The cell under the read index is still to be expanded. Its neighbours are read without a
        // bounds test, so no cell on the map's outermost ring may be queued.
        const int32_t c = m_fromCheap ? m_cheap[size_t(m_cheapRead)] : m_costly[size_t(m_costlyRead)];
        const bool up = !isBlocked(costs[c - w]);
        const bool down = !isBlocked(costs[c + w]);
        const bool left = !isBlocked(costs[c - 1]);
        const bool right = !isBlocked(costs[c + 1]);
        // A diagonal counts only when both straight cells beside it are free, which keeps routes
        // from cutting blocked corners.
        const bool diagonalOk[8] = {up && left, true, up && right, true, true, down && left, true, down && right};
        int32_t best = kDistLimit;
        for (int32_t k = 0; k < 8; ++k) {
            const bool diagonal = k == 0 || k == 2 || k == 5 || k == 7;
            if (diagonal && !diagonalOk[k])
                continue;
            const int32_t candidate = int32_t(int16_t(dist[c + around[k]])) + (diagonal ? 3 : 2);
            if (candidate <= best)
                best = candidate;
        }
        bool full = false;
        if (best == kDistLimit) {
            dist[c] = kDistUnreached;
        } else {
            // Capped: a sum of exactly 0x4000 would read as unreached.
            const int32_t d = std::min<int32_t>(best + costs[c], kDistLimit);
            // With a straight neighbour at 10 and a diagonal one at 8, the candidates are 12 and
            // 11; a cell cost of 4 makes the distance 15.
            dist[c] = uint16_t(d);
            const int32_t straight[4] = {c - w, c + w, c - 1, c + 1};
            for (int32_t n : straight) {
                if (isBlocked(costs[n]) || dist[n] == kDistQueued)
                    continue;
                if (dist[n] == kDistUnreached) {
                    full = costs[n] == 0 ? !append(m_cheap, m_cheapRead, m_cheapWrite, n) : !append(m_costly, m_costlyRead, m_costlyWrite, n);
                } else if (d + 2 + costs[n] < dist[n]) {
                    // A cell that already has a distance is queued again only for a real gain:
                    // from d 15, a free cell at 20 improves to 17, while one at 17 is left alone.
                    full = !append(m_cheap, m_cheapRead, m_cheapWrite, n);
                } else {
                    continue;
                }
                // Leaves before the neighbour is marked as queued, as it is in no list. The
                // current cell stays under the read index and is expanded again by the next call,
                // which skips the neighbours already marked.
                if (full)
                    break;
                dist[n] = kDistQueued;
            }
        }
        if (full) {
            result = Result::Full;
            break;
        }
        --budget;
        if (m_cheapWrite > m_cheapRead) {
            ++m_cheapRead;
            m_fromCheap = true;
        } else if (m_costlyWrite > m_costlyRead) {
            ++m_costlyRead;
            m_fromCheap = false;
        } else {
            result = Result::Finished;
            break;
        }
    }
    // Slot 0 of the current list now holds the cell the next call starts with.
    compact();
    m_done = result == Result::Finished;
    m_lastExpanded = given - budget;
    return result;
}

void CRouteSearch::compact()
{
    toFront(m_cheap, m_cheapRead, m_cheapWrite);
    toFront(m_costly, m_costlyRead, m_costlyWrite);
}

bool CRouteSearch::checkBlock2Do(const CAddMap& cost) const
{
    const _rect& clip = cost.getClip();
    const int32_t w = cost.getWidth();
    auto check = [&](const std::vector<int32_t>& list, int32_t read, int32_t write, const char* name) {
        if (read >= kListSlots || write >= kListSlots || read < 0 || write < 0) {
            dbgLog("CheckBlock2Do: %s list index out of range (%d, %d)\n", name, read, write);
            return false;
        }
        // Starts behind the read index, so the cell under it is not checked.
        for (int32_t i = read + 1; i <= write; ++i) {
            const int32_t cell = list[size_t(i)];
            const int32_t x = w > 0 ? cell % w : -1;
            const int32_t y = w > 0 ? cell / w : -1;
            if (cell == -1 || x < clip.x0 || x > clip.x1 || y < clip.y0 || y > clip.y1) {
                dbgLog("CheckBlock2Do: %s list cell %d outside the clip rectangle\n", name, cell);
                return false;
            }
        }
        return true;
    };
    return check(m_cheap, m_cheapRead, m_cheapWrite, "cheap") && check(m_costly, m_costlyRead, m_costlyWrite, "costly");
}

}  // namespace zq
