// Emitter slots of item-database columns, and the running test of effects (first form: none run).
#include "behaviour/effects/emitters.h"

namespace zq {

namespace {

constexpr int32_t kEmitterColumns[kEmitters] = {283, 284, 285, 286, 287, 288, 289, 290, 291, 282, 461, 462};
constexpr int32_t kParticleEmitterColumns[kParticleEmitters] = {511, 515, 519, 543, 544};

template <size_t N>
int32_t slotOf(const int32_t (&columns)[N], int32_t column)
{
    for (size_t slot = 0; slot < N; ++slot)
        if (columns[slot] == column)
            return int32_t(slot);
    return -1;
}

}  // namespace

int32_t emitterSlotOf(int32_t column)
{
    return slotOf(kEmitterColumns, column);
}

int32_t particleEmitterSlotOf(int32_t column)
{
    return slotOf(kParticleEmitterColumns, column);
}

bool do_fx_isRunning(const _OBJECT*, int32_t)
{
    return false;
}

void do_obj_stepEmitters(_OBJECT*, int32_t) {}
void do_obj_stepParticleEmitters(_OBJECT*, int32_t) {}

}  // namespace zq
