#pragma once
// A value that moves from one number to another over a duration along a transfer curve,
// driven by the frame time in milliseconds.

#include <cstdint>

namespace zq {

class _transition {
public:
    static constexpr uint8_t kRunning = 0;
    static constexpr uint8_t kEndReached = 10;  // the last advance reached the end
    static constexpr uint8_t kFinished = 11;

    _transition() = default;
    _transition(int32_t delay, int32_t duration, int16_t curve, float from, float to);
    virtual ~_transition() = default;

    void start(int32_t delay, int32_t duration, int16_t curve, float from, float to);

    // Advances by `ms` milliseconds; answers the change of the value during this step.
    float advance(int32_t ms);

    float getValue() const { return value; }
    bool isRunning() const { return elapsed >= 0 && state != kFinished; }
    bool isFinished() const { return state == kFinished; }

    float value = 0.0f;
    float from = 0.0f;
    float to = 0.0f;
    int32_t elapsed = 0;   // negative during the start delay
    int32_t duration = 0;
    int16_t curve = 0;
    uint8_t state = kRunning;
};

}  // namespace zq
