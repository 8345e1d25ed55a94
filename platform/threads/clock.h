#pragma once
// Monotonic time: the high-resolution performance counter of the game and a millisecond clock;
// the local wall-clock time for dated texts. Both sources can be replaced by tests.

#include <cstdint>

namespace zq::platform {

// Ticks of the performance counter (CLOCK_MONOTONIC, nanoseconds).
int64_t perfCounter();

// Ticks per second of perfCounter().
int64_t perfFrequency();

// Milliseconds since an arbitrary fixed point, monotonic.
uint32_t monotonicMs();

// Replaces the source of perfCounter() (its frequency stays perfFrequency()); null restores
// CLOCK_MONOTONIC. For tests that step time by hand.
using CounterSource = int64_t (*)();
void setCounterSource(CounterSource source);

// A raw tick count that is cheap to read and runs at a constant rate (the invariant time-stamp
// counter of x86-64), for loops that look at the clock before every step. Only meaningful while
// fastCounterRate() is above 0.
inline uint64_t fastCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return 0;
#endif
}

// fastCounter() ticks per perfCounter() tick; 0 when the fast counter cannot stand in for
// perfCounter(): a replaced source is in use, or the CPU has no invariant time-stamp counter. The
// rate is measured against CLOCK_MONOTONIC once (a short wait on the first call) and refined on
// later calls over the time passed since.
double fastCounterRate();

// The local date and time of day, as the calendar shows it.
struct LocalTime {
    int32_t year = 0;         // four digits
    int32_t month = 0;        // 1 to 12
    int32_t day = 0;          // 1 to 31
    int32_t hour = 0;         // 0 to 23
    int32_t minute = 0;       // 0 to 59
    int32_t second = 0;       // 0 to 60
    int32_t millisecond = 0;  // 0 to 999
};

LocalTime localTimeNow();

// Replaces the source of localTimeNow(); null restores the system clock.
using LocalTimeSource = LocalTime (*)();
void setLocalTimeSource(LocalTimeSource source);

}  // namespace zq::platform
