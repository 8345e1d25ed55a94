// The route server's pending-request counts.
#include "movement/routepending.h"

#include <array>
#include <cstddef>

namespace zq {

namespace {

// Keeps one 16-bit count per object number in a single shared table; numbers outside it read as 0
// and writes to them are dropped.
constexpr int32_t kCountedObjects = 8192;

std::array<int16_t, kCountedObjects>& counts()
{
    // Starts zeroed, so a read before any set gives 0.
    static std::array<int16_t, kCountedObjects> values{};
    return values;
}

bool counted(int32_t objnr)
{
    return objnr >= 0 && objnr < kCountedObjects;
}

}  // namespace

int16_t routePendingCount(int32_t objnr)
{
    return counted(objnr) ? counts()[size_t(objnr)] : int16_t(0);
}

void setRoutePendingCount(int32_t objnr, int16_t count)
{
    if (counted(objnr))
        counts()[size_t(objnr)] = count;
}

void clearRoutePendingCounts()
{
    counts().fill(0);
}

}  // namespace zq
