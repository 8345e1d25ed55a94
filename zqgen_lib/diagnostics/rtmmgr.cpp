// The run-time measurement manager: the measurement tree, begin/end and frame brackets, and the
// graphs.

#include "zqgen_lib/diagnostics/rtmmgr.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/threads/clock.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/text/texthelpers.h"

namespace zq {

namespace {

// Times named intervals and stores them per frame in ring buffers, which are later turned into
// graph points. add builds the tree from paths, and the pointer it returns goes to begin and end.
// end adds the elapsed milliseconds to the slot at historyIndex; beginFrame zeroes that slot and
// endFrame moves on to the next, so the intervals have to lie inside a frame bracket for the
// histories to be per frame. The recursive search here compares full paths, not single path parts.
_rtmData* findIn(const std::vector<std::unique_ptr<_rtmData>>& list, const char* path)
{
    for (const auto& data : list) {
        if (equalsNoCase(data->name.c_str(), path))
            return data.get();
        if (_rtmData* found = findIn(data->children, path))
            return found;
    }
    return nullptr;
}

void forEach(std::vector<std::unique_ptr<_rtmData>>& list, const std::function<void(_rtmData&)>& action)
{
    for (auto& data : list) {
        action(*data);
        forEach(data->children, action);
    }
}


}  // namespace

_rtmMgr::_rtmMgr() = default;

_rtmMgr::~_rtmMgr() = default;

_rtmMgr& _rtmMgr::getInstance()
{
    static _rtmMgr instance;
    return instance;
}

// Missing parents come from a recursive call on the path before the last slash: for a/b/c in an
// empty tree it adds a/b, which first adds a.
_rtmData* _rtmMgr::add(const char* path)
{
    if (!path)
        return nullptr;
    if (find(path)) {
        _exception::raise(_string().format("_rtmMgr::add => %s already present...", path));
        return nullptr;
    }
    const char* slash = std::strrchr(path, '/');
    auto data = std::make_unique<_rtmData>(path, historyLength);
    // The node lives on the heap, so this pointer stays valid when the list that owns it grows.
    _rtmData* result = data.get();
    if (!slash) {
        measurements.push_back(std::move(data));
        return result;
    }
    const std::string parentPath(path, static_cast<size_t>(slash - path));
    _rtmData* parent = find(parentPath.c_str());
    if (!parent)
        parent = add(parentPath.c_str());
    if (!parent)
        return nullptr;
    parent->children.push_back(std::move(data));
    return result;
}

_rtmData* _rtmMgr::find(const char* path) const
{
    return path ? findIn(measurements, path) : nullptr;
}

void _rtmMgr::setHistoryLength()
{
    historyLength = kHistoryLength;
    for (auto& data : measurements)
        data->resizeHistory(historyLength);
}

void _rtmMgr::beginFrame()
{
    // Depth is counted even while paused, so the brackets stay balanced when pausing changes in
    // mid-frame.
    ++frameDepth;
    if (!enabled || frameDepth != 1)
        return;
    forEach(measurements, [](_rtmData& data) {
        if (data.timeHistory.empty())
            return;
        // The slot still holds the frame from one lap ago, and end only adds to it.
        data.timeHistory[static_cast<size_t>(data.historyIndex)] = 0.0f;
        data.countHistory[static_cast<size_t>(data.historyIndex)] = 0;
    });
}

void _rtmMgr::endFrame()
{
    frameDepth = static_cast<int16_t>(std::max(frameDepth - 1, 0));
    if (!enabled || frameDepth != 0)
        return;
    forEach(measurements, [](_rtmData& data) {
        const int32_t length = static_cast<int32_t>(data.timeHistory.size());
        // Afterwards the index is at the oldest slot, where the graphs start; with 200 slots, 199
        // goes to 0.
        if (length > 0)
            data.historyIndex = (data.historyIndex + 1) % length;
    });
}

void _rtmMgr::clearAll()
{
    for (auto& data : measurements)
        data->clear();
}

void _rtmMgr::begin(_rtmData* measurement)
{
    if (!enabled || !measurement)
        return;
    // Inner begins only raise the depth; the outermost one stamps the start.
    if (++measurement->openCount == 1)
        measurement->startCounter = readCounter();
}

void _rtmMgr::end(_rtmData* measurement)
{
    // Read first, so the bookkeeping below is not part of the interval.
    const int64_t now = readCounter();
    if (!enabled || !measurement)
        return;
    if (--measurement->openCount > 0)
        return;
    if (measurement->startCounter == 0 || measurement->openCount < 0) {
        // An unmatched end leaves the measurement closed, so the next begin opens a new interval.
        measurement->openCount = 0;
        _exception::raise(_string().format("_rtmMgr::end => %s already closed...", measurement->name.c_str()));
        return;
    }
    const int64_t ticksPerSecond = m_counter ? m_ticksPerSecond : platform::perfFrequency();
    // At 10,000,000 ticks per second a millisecond is 10,000 ticks, so 25,000 ticks give 2.5 ms.
    const double ticksPerMs = static_cast<double>(ticksPerSecond) / 1000.0;
    const float ms = static_cast<float>(static_cast<double>(now - measurement->startCounter) / ticksPerMs);
    measurement->startCounter = 0;

    measurement->maximum = std::max(measurement->maximum, ms);
    // The first interval replaces the initial 0, which would otherwise stay the minimum, so this
    // has to come before count is raised.
    measurement->minimum = measurement->count == 0 ? ms : std::min(measurement->minimum, ms);
    ++measurement->count;
    measurement->total += ms;
    if (!measurement->timeHistory.empty()) {
        const size_t slot = static_cast<size_t>(measurement->historyIndex);
        measurement->timeHistory[slot] += ms;
        measurement->countHistory[slot] += 1;
    }
}

namespace {

// x starts at 0 and grows by 1/length, stopping short of 1; y is 1 for a zero sample and 0 for one
// at scale or above. With a scale of 20, a sample of 5 gives 0.75. A scale of 0 or less gives a
// flat line at 1, yet the largest sample is still returned.
template <typename T>
float fillGraph(const _rtmData* data, const std::vector<T>& samples, float scale,
                std::vector<_rtmGraphPoint>& points)
{
    points.clear();
    if (!data || samples.empty())
        return 0.0f;
    const size_t length = samples.size();
    points.resize(length);
    const float step = 1.0f / static_cast<float>(length);
    float x = 0.0f;
    float largest = 0.0f;
    for (size_t i = 0; i < length; ++i) {
        const float sample = static_cast<float>(samples[(static_cast<size_t>(data->historyIndex) + i) % length]);
        largest = std::max(largest, sample);
        const float y = scale > 0.0f ? 1.0f - std::min(sample, scale) / scale : 1.0f;
        points[i] = {x, y};
        x += step;
    }
    return largest;
}

}  // namespace

float _rtmMgr::getIntGraph(const char* path, float scale, std::vector<_rtmGraphPoint>& points) const
{
    const _rtmData* data = find(path);
    return fillGraph(data, data ? data->countHistory : std::vector<int32_t>{}, scale, points);
}

float _rtmMgr::getFloatGraph(const char* path, float scale, std::vector<_rtmGraphPoint>& points) const
{
    const _rtmData* data = find(path);
    return fillGraph(data, data ? data->timeHistory : std::vector<float>{}, scale, points);
}

void _rtmMgr::setCounter(CounterSource counter, int64_t ticksPerSecond)
{
    // A frequency of 0 or less falls back to the platform's counter, since end divides by the
    // ticks per millisecond.
    m_counter = ticksPerSecond > 0 ? counter : nullptr;
    m_ticksPerSecond = ticksPerSecond;
}

int64_t _rtmMgr::readCounter() const
{
    return m_counter ? m_counter() : platform::perfCounter();
}

}  // namespace zq
