#pragma once
// _simulation: the base of step-wise simulations kept as object trees (the participants are the
// children). process(n) advances the simulation by n (milliseconds or steps, as the derived
// simulation defines it).

#include "zqgen_lib/containers/object.h"

namespace zq {

class _simulation : public _object {
public:
    _simulation();
    ~_simulation() override;

    void process(int32_t n) override = 0;
    virtual void start() = 0;
    virtual bool isOver() = 0;
    virtual bool isStuck() = 0;
    // A result value of the given kind (what the kinds mean is the derived simulation's).
    virtual float getResult(int32_t kind) = 0;
};

}  // namespace zq
