// The local time and date as texts in per-thread buffers.

#include "zqgen_lib/time/timetext.h"

#include "platform/threads/clock.h"

#include <cstdio>

namespace zq {

namespace {

// Wide enough for any int values the formats can meet.
constexpr size_t kTextSize = 64;

}  // namespace

const char* getTimeText()
{
    thread_local char text[kTextSize];
    const platform::LocalTime t = platform::localTimeNow();
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(t.hour), int(t.minute), int(t.second));
    return text;
}

const char* getTimeTextMs()
{
    thread_local char text[kTextSize];
    const platform::LocalTime t = platform::localTimeNow();
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%04d", int(t.hour), int(t.minute), int(t.second),
                  int(t.millisecond));
    return text;
}

const char* getDateTextIso()
{
    thread_local char text[kTextSize];
    const platform::LocalTime t = platform::localTimeNow();
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(t.year), int(t.month), int(t.day));
    return text;
}

}  // namespace zq
