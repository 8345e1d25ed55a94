// The allocator's return of freed memory to the system.
#include "platform/process/heapretention.h"

#include <malloc.h>

namespace zq::platform {

namespace {

// Blocks below this size come from the heap and go back to it; above, from a mapping of their own.
constexpr int kMapThresholdBytes = 32 << 20;  // the largest the allocator takes
// Free memory at the top of the heap above this is handed back to the system.
constexpr int kTrimThresholdBytes = 256 << 20;

}  // namespace

void retainFreedHeapMemory()
{
    // Setting either turns the allocator's own moving thresholds off, so both are set.
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
}

}  // namespace zq::platform
