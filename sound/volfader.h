#pragma once
// A volume fader: moves a volume toward a target at a rate in volume units per millisecond.

#include <cstdint>

namespace zq {

class volFader {
public:
    virtual ~volFader() = default;

    // Moves v toward the target by rate × ms without passing it; idle (rate 0 or less) leaves v
    // alone. At the target the fader becomes idle. True when v changed.
    bool step(float& v, int32_t ms);
    // Fades to `target` so that a full swing of 1.0 takes `ms` milliseconds (0: at the next step).
    void fadeTo(float target, int32_t ms);
    bool idle() const { return rate <= 0.0f; }

    float target = 0.0f;
    float rate = 0.0f;
};

}  // namespace zq
