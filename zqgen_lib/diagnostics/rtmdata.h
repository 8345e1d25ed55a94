#pragma once
// One run-time measurement: times the intervals between begin and end marks with the
// performance counter and keeps totals, extremes and a per-frame history. Measurements form a
// tree by path ("parent/child"); the manager _rtmMgr owns them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class _rtmData {
public:
    _rtmData(const char* path, int32_t historyLength);
    _rtmData(const _rtmData&) = delete;
    _rtmData& operator=(const _rtmData&) = delete;
    virtual ~_rtmData();

    // Zeroes the totals, the extremes and both histories, recursively for the children.
    void clear();
    // The count-history slot of the previous frame; null without history.
    int32_t* lastFrameCount();

    // Gives this measurement and its children new zeroed histories of `length` frames.
    void resizeHistory(int32_t length);

    std::string name;          // full path
    float maximum = 0.0f;      // milliseconds
    float minimum = 0.0f;
    float total = 0.0f;
    int32_t count = 0;         // closed intervals
    int64_t startCounter = 0;  // counter at the open begin mark; 0 when not open
    std::vector<float> timeHistory;
    std::vector<int32_t> countHistory;
    int32_t historyIndex = 0;
    int16_t openCount = 0;
    std::vector<std::unique_ptr<_rtmData>> children;
};

}  // namespace zq
