// The rate-limited log of lines that datagrams from outside cause.
#include "net/trafficlog.h"

#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/perfcounter.h"

#include <cstdio>
#include <vector>

namespace zq {

TrafficLog::TrafficLog(int32_t linesPerKind, int32_t linesInAll, int32_t periodMs, Clock clock, Sink sink)
    : m_linesPerKind(linesPerKind), m_linesInAll(linesInAll), m_periodMs(periodMs > 0 ? periodMs : 1),
      m_clock(clock ? std::move(clock) : Clock(&GetTimeMs)), m_sink(std::move(sink))
{
}

void TrafficLog::emit(const char* text)
{
    if (m_sink)
        m_sink(text);
    else
        dbgLog("%s", text);
}

// Under the lock: ends the period when it is over, telling what each kind left out.
void TrafficLog::rollOver(int32_t now)
{
    if (!m_started) {
        m_started = true;
        m_periodStart = now;
        return;
    }
    // Subtracting as unsigned keeps the result right when the millisecond count wraps: from
    // 0x7FFFFFFF to 0x80000000 is 1 ms. A negative result, from a clock that was set back, ends
    // the period too.
    const int32_t elapsed = int32_t(uint32_t(now) - uint32_t(m_periodStart));
    if (elapsed >= 0 && elapsed < m_periodMs)
        return;
    for (auto& [format, kind] : m_kinds) {
        if (kind.leftOut > 0) {
            std::string shown = format.substr(0, format.find('\n'));
            char line[320];
            std::snprintf(line, sizeof line, "[log] %lld more lines like \"%.200s\" left out in the last %d s\n",
                          static_cast<long long>(kind.leftOut), shown.c_str(), int(elapsed / 1000));
            emit(line);
        }
    }
    // Forgetting the kinds gives each of them a fresh allowance and keeps a count from being told
    // twice.
    m_kinds.clear();
    m_linesThisPeriod = 0;
    m_periodStart = now;
}

void TrafficLog::logV(const char* format, va_list args)
{
    std::lock_guard lock(m_lock);
    rollOver(m_clock());
    // The key is the format text, not the finished line, so lines that differ only in an address
    // share one count.
    Kind& kind = m_kinds[format];
    // With the defaults, four kinds of 10 lines each use up all 40, and a fifth kind is then only
    // counted until the period ends.
    if (kind.lines >= m_linesPerKind || m_linesThisPeriod >= m_linesInAll) {
        ++kind.leftOut;
        return;
    }
    ++kind.lines;
    ++m_linesThisPeriod;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    emit(text);
}

void TrafficLog::log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logV(format, args);
    va_end(args);
}

void TrafficLog::flush()
{
    std::lock_guard lock(m_lock);
    rollOver(m_clock());
}

TrafficLog& trafficLog()
{
    // Never deleted, so it can still be used while other static objects are destroyed at exit.
    static TrafficLog& log = *new TrafficLog();
    return log;
}

}  // namespace zq
