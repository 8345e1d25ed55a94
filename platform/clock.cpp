/*
 * Each clock reading comes from a replaceable source when one is set, and from the system clock
 * otherwise. Counter ticks are nanoseconds, and the millisecond clock is derived from them, so a
 * replaced counter drives both and must count in nanoseconds too. Local time has a source of its
 * own.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace zq::platform {

namespace {

std::atomic<CounterSource> g_counterSource{nullptr};
std::atomic<LocalTimeSource> g_localTimeSource{nullptr};

int64_t systemCounter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

LocalTime systemLocalTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t seconds = ts.tv_sec;
    tm parts{};
    localtime_r(&seconds, &parts);

    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = int32_t(ts.tv_nsec / 1000000);
    return t;
}

}  // namespace

int64_t perfCounter()
{
    const CounterSource source = g_counterSource.load(std::memory_order_relaxed);
    return source ? source() : systemCounter();
}

int64_t perfFrequency()
{
    return 1000000000;
}

uint32_t monotonicMs()
{
    // The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days; compare times
    // by unsigned difference.
    return uint32_t(perfCounter() / 1000000);
}

void setCounterSource(CounterSource source)
{
    g_counterSource.store(source);
}

LocalTime localTimeNow()
{
    const LocalTimeSource source = g_localTimeSource.load(std::memory_order_relaxed);
    return source ? source() : systemLocalTime();
}

void setLocalTimeSource(LocalTimeSource source)
{
    g_localTimeSource.store(source);
}

}  // namespace zq::platform
