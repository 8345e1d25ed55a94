#pragma once
// How the C library's allocator hands memory back to the system.

namespace zq::platform {

// Large blocks the process frees stay in the process for the next request of their size: by default
// the allocator maps a block of 128 KiB or more afresh for each request and unmaps it when freed,
// and gives the top of the heap back once 128 KiB of it are free. The software renderer fills and
// frees such a buffer every frame, which then page-faults in anew every frame (for a standing map
// view ten times the work of the draw itself, and only in some processes, depending on where the
// block happens to lie). Called first thing at start-up; later it applies to later requests.
void retainFreedHeapMemory();

}  // namespace zq::platform
