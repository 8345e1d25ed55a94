#pragma once
// The wavefront search over the route map: seeded at the start cell, it pulls every queued cell's
// distance from its neighbours and queues its straight neighbours, cost-free ones on the cheap
// list, which is always drained before the next costly cell. The lists and their indices live
// here so that a search cut into budgets resumes where it stopped.

#include "movement/routemap.h"

#include <cstdint>
#include <vector>

namespace zq {

class CRouteSearch {
public:
    static constexpr int32_t kListSlots = 30000;
    // Appends must stay below this index.
    static constexpr int32_t kIndexLimit = 29999;

    enum class Result { Finished, Unfinished, Full };

    CRouteSearch();

    // Indices and flag to 0; a search without a new seed finds nothing to do.
    void reset();
    // The start cell gets distance 1; the free straight neighbours at the nearest ring that has
    // one become the seeds on the costly list (all four at ring 1, the first one found further
    // out). Cells are route-map cell coordinates; the start is expected inside the border.
    void seed(CRouteMap& route, const CAddMap& cost, int32_t startX, int32_t startY);
    // Expands at most budget cells.
    Result search(CRouteMap& route, const CAddMap& cost, int32_t budget);

    // Checks the lists against the cost map's clip rectangle; reports through the debug log
    // under "CheckBlock2Do" and answers false when an index or cell is out of place.
    bool checkBlock2Do(const CAddMap& cost) const;

    // The state as kept between calls (cells are cell indices y * width + x).
    const std::vector<int32_t>& cheapList() const { return m_cheap; }
    const std::vector<int32_t>& costlyList() const { return m_costly; }
    int32_t cheapRead() const { return m_cheapRead; }
    int32_t cheapWrite() const { return m_cheapWrite; }
    int32_t costlyRead() const { return m_costlyRead; }
    int32_t costlyWrite() const { return m_costlyWrite; }
    bool nextFromCheap() const { return m_fromCheap; }
    // Cells the last search call expanded.
    int32_t lastExpanded() const { return m_lastExpanded; }

private:
    // Moves the unread entries of both lists to their fronts.
    void compact();
    // Moves the entries from the read index on to the list's front.
    static void toFront(std::vector<int32_t>& list, int32_t& read, int32_t& write);
    // Appends at ++write; at the index limit the list first moves its unread entries to the front.
    // False when they alone fill it.
    static bool append(std::vector<int32_t>& list, int32_t& read, int32_t& write, int32_t cell);

    std::vector<int32_t> m_cheap;
    std::vector<int32_t> m_costly;
    int32_t m_cheapRead = 0;
    int32_t m_cheapWrite = 0;
    int32_t m_costlyRead = 0;
    int32_t m_costlyWrite = 0;
    bool m_fromCheap = false;
    int32_t m_lastExpanded = 0;
    // Set once a search finished (or had nothing to search); seeding clears it.
    bool m_done = true;
};

}  // namespace zq
