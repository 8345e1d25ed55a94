#pragma once
// The route server's count of outstanding route requests per main-pool object. Until the route
// server queues requests, the counts change only through these setters.

#include <cstdint>

namespace zq {

// Outstanding requests of the object number; 0 outside 0..8191.
int16_t routePendingCount(int32_t objnr);
void setRoutePendingCount(int32_t objnr, int16_t count);
// Every count back to 0 (level start).
void clearRoutePendingCounts();

}  // namespace zq
