#pragma once
// Interval counter driven by the frame time in milliseconds: reports how many periods have
// passed. A plain record without virtual operations; owners keep it as a member.

#include <cstdint>

namespace zq {

struct _ticker {
    int32_t period = 0;     // milliseconds; <= 0 means no period
    int32_t elapsed = -1;   // milliseconds into the current period; -1 means stopped
    bool repeat = false;    // a repeating ticker starts a new period each time one completes
    bool paused = false;
    int16_t ticks = 0;      // periods completed by the last advance

    void reset();
    void start(int32_t periodMs, bool repeating);
    void restart() { elapsed = 0; }
    void pause() { paused = true; }
    void resume() { paused = false; }

    bool isRunning() const { return elapsed != -1 && period > 0; }
    bool isActive() const { return isRunning() && (repeat || elapsed < period); }
    bool isPaused() const { return isRunning() && paused; }
    bool hasExpired() const { return !repeat && elapsed >= period; }
    float getProgress() const;
    int16_t getTicks() const { return ticks; }

    // Advances by `ms` milliseconds; answers the number of periods completed.
    int16_t advance(int32_t ms);
};

}  // namespace zq
