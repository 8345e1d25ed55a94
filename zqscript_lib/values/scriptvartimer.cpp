// The "timer" class: intervals passed on the game clock.

#include "zqscript_lib/values/scriptvartimer.h"

#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/time/perfcounter.h"

namespace zq {

namespace {

// Clock arithmetic wraps like the clock itself: script-given offsets may be any 32-bit value.
int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

bool CScriptVarTimer::save(_datastream& stream)
{
    stream << startMs << intervalMs << hits << looped;
    return !stream.hasFailed();
}

bool CScriptVarTimer::load(_datastream& stream)
{
    stream >> startMs >> intervalMs >> hits >> looped;
    return !stream.hasFailed();
}

void CScriptVarTimer::init(int32_t interval, bool loop)
{
    intervalMs = interval;
    startMs = GetTimeMs();
    hits = 0;
    looped = loop ? 1 : 0;
}

void CScriptVarTimer::accumulate(int32_t now)
{
    const int32_t elapsed = wrapSub(now, startMs);
    // Also keeps a zero interval out of the divisions below.
    if (intervalMs <= 0 || elapsed < 0)
        return;
    // Whole intervals become hits and the remainder is carried over: start 1000, interval 300 and
    // now 1950 add 3 hits and move the start to 1900.
    hits = wrapAdd(hits, elapsed / intervalMs);
    startMs = wrapSub(now, elapsed % intervalMs);
}

bool CScriptVarTimer::process(int32_t tix)
{
    startMs = wrapSub(startMs, tix);
    if (intervalMs <= 0)
        return false;
    const int32_t now = GetTimeMs();
    bool elapsed = false;
    if (wrapSub(now, startMs) >= intervalMs) {
        elapsed = true;
        // A one-shot timer switches itself off: with the interval at 0, further calls return false
        // while getHits still gives 1.
        if (!looped) {
            intervalMs = 0;
            hits = 1;
            return true;
        }
    }
    // Before a full interval has passed, this adds no hits and leaves the start unchanged.
    accumulate(now);
    return elapsed;
}

int32_t CScriptVarTimer::getHits()
{
    // Counts a looping timer's intervals without waiting for process. The start moves too, so
    // intervals counted here no longer make process return true.
    if (looped && intervalMs > 0)
        accumulate(GetTimeMs());
    return hits;
}

}  // namespace zq
