// _rtmData: one measurement's totals, extremes and per-frame history.

#include "zqgen_lib/diagnostics/rtmdata.h"

#include <algorithm>

namespace zq {

// Keeps one node of the measurement tree. Its two histories have equal length and share
// historyIndex as the slot of the current frame, and clearing or resizing recurses through the
// children.
_rtmData::_rtmData(const char* path, int32_t historyLength) : name(path ? path : "")
{
    const size_t length = static_cast<size_t>(std::max(historyLength, 0));
    timeHistory.assign(length, 0.0f);
    countHistory.assign(length, 0);
}

_rtmData::~_rtmData() = default;

// Leaves startCounter and openCount alone, so an interval that is open now still closes and counts
// afterwards.
void _rtmData::clear()
{
    maximum = 0.0f;
    minimum = 0.0f;
    total = 0.0f;
    count = 0;
    std::fill(timeHistory.begin(), timeHistory.end(), 0.0f);
    std::fill(countHistory.begin(), countHistory.end(), 0);
    for (auto& child : children)
        child->clear();
}

int32_t* _rtmData::lastFrameCount()
{
    if (countHistory.empty())
        return nullptr;
    const int32_t length = static_cast<int32_t>(countHistory.size());
    // Adding length before the modulo keeps the result from going negative: index 0 of 200 gives
    // 199.
    const int32_t previous = (historyIndex + length - 1) % length;
    return &countHistory[static_cast<size_t>(previous)];
}

void _rtmData::resizeHistory(int32_t length)
{
    const size_t size = static_cast<size_t>(std::max(length, 0));
    timeHistory.assign(size, 0.0f);
    countHistory.assign(size, 0);
    // The old index could lie past the end of a shorter history.
    historyIndex = 0;
    for (auto& child : children)
        child->resizeHistory(length);
}

}  // namespace zq
