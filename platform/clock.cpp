#include "platform/clock.h"

#include <ctime>

namespace zq::platform {

int64_t perfCounter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t perfFrequency()
{
    return 1000000000;
}

uint32_t monotonicMs()
{
    return uint32_t(perfCounter() / 1000000);
}

}  // namespace zq::platform
