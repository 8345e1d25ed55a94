#pragma once
// The run-time measurement manager: a small profiler of named, nested measurements with a
// per-frame history that a debug overlay draws as a graph.
//
// Paths name the tree: "script/labelGet" is the child "labelGet" of the top-level "script".
// Nested begin/end brackets of one measurement count as one interval, nested frame brackets as
// one frame. A process-wide manager comes from getInstance(); tests may create their own.

#include <cstdint>
#include <memory>
#include <vector>

#include "zqgen_lib/diagnostics/rtmdata.h"

namespace zq {

struct _rtmGraphPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class _rtmMgr {
public:
    static constexpr int32_t kHistoryLength = 200;

    using CounterSource = int64_t (*)();

    _rtmMgr();
    _rtmMgr(const _rtmMgr&) = delete;
    _rtmMgr& operator=(const _rtmMgr&) = delete;
    virtual ~_rtmMgr();

    static _rtmMgr& getInstance();

    // Creates the measurement of `path` (and any missing parents); raises
    // "_rtmMgr::add => %s already present..." and answers null when it exists.
    _rtmData* add(const char* path);
    // Depth-first, each node before its children, names compared without regard to case.
    _rtmData* find(const char* path) const;

    void setHistoryLength();
    void setPaused(bool paused) { enabled = !paused; }
    void beginFrame();
    void endFrame();
    void clearAll();

    void begin(_rtmData* measurement);
    void end(_rtmData* measurement);

    // Fill `points` with the history of `path` from the current slot on, wrapping; answer the
    // largest sample (0 when the path is unknown).
    float getIntGraph(const char* path, float scale, std::vector<_rtmGraphPoint>& points) const;
    float getFloatGraph(const char* path, float scale, std::vector<_rtmGraphPoint>& points) const;

    // The performance counter the measurements read (tests install a fake one); null restores
    // the platform's counter. The frequency is in ticks per second.
    void setCounter(CounterSource counter, int64_t ticksPerSecond);

    std::vector<std::unique_ptr<_rtmData>> measurements;
    int16_t frameDepth = 0;
    bool enabled = true;
    int32_t historyLength = kHistoryLength;

private:
    int64_t readCounter() const;

    CounterSource m_counter = nullptr;
    int64_t m_ticksPerSecond = 0;
};

}  // namespace zq
