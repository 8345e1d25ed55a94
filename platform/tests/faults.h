#pragma once
// Faults that tests provoke on purpose, in a child process (see childprocess.h). Shared by the
// test folders of every library:
//   #include "platform/tests/faults.h"

namespace zq::platform::test {

// Read at run time: never reached, so that the compiler cannot see the recursion is endless.
inline volatile int g_overflowDepthLimit = -1;

// Recurses until the thread's stack overflows.
__attribute__((noinline)) inline int overflowStack(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth == g_overflowDepthLimit)
        return frame[0];
    return overflowStack(depth + 1) + frame[0];
}

}  // namespace zq::platform::test
