#pragma once
// Log lines that datagrams from outside cause (a malformed or unexpected datagram, a query from a
// stranger). Anyone can send any number of datagrams, so such lines are rate-limited: each kind (the
// line's format) gets a few lines per period and all kinds together a few more; what is left out is
// counted and told in one line per kind once its period is over. The log grows by a bounded number
// of lines per period whatever arrives.

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zq {

class TrafficLog {
public:
    using Clock = std::function<int32_t()>;
    using Sink = std::function<void(const char* text)>;

    static constexpr int32_t kLinesPerKind = 10;
    static constexpr int32_t kLinesInAll = 40;
    static constexpr int32_t kPeriodMs = 10000;

    // Null clock: the program's milliseconds; null sink: the debug log.
    TrafficLog(int32_t linesPerKind = kLinesPerKind, int32_t linesInAll = kLinesInAll, int32_t periodMs = kPeriodMs,
               Clock clock = {}, Sink sink = {});

    // The line unless its kind or the whole has used up this period's lines (then it is counted).
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void logV(const char* format, va_list args);
    // Tells the counts of the kinds whose period is over (also done by the next line of any kind).
    void flush();

private:
    struct Kind {
        int32_t lines = 0;
        int64_t leftOut = 0;
    };
    void rollOver(int32_t now);
    void emit(const char* text);

    int32_t m_linesPerKind;
    int32_t m_linesInAll;
    int32_t m_periodMs;
    Clock m_clock;
    Sink m_sink;
    std::mutex m_lock;
    bool m_started = false;
    int32_t m_periodStart = 0;
    int32_t m_linesThisPeriod = 0;
    std::map<std::string, Kind> m_kinds;  // by format; formats are the code's own, so few
};

// The program's log of outside traffic.
TrafficLog& trafficLog();

}  // namespace zq
