#pragma once
// _simBattle: a short battle simulation of squads on two sides (its squads are _sbsquad children).
// Each step, every squad that still stands deals its weapon's damage per second against the main
// type of the first standing squad of the other side, times its member count, for the step's
// time; both sides' losses of a step are taken together. A weapon that cannot engage the other
// squad (ground or air, column 469) or deals nothing does not count.

#include "zqgen_lib/containers/object.h"

#include <cstdint>

namespace zq {

class _sbsquad : public _object {
public:
    int16_t members = 0;
    float energy = 0.0f;
    uint8_t active = 1;
    int16_t mainType = 0;
    int16_t weapon = 0;
    uint8_t side = 0;      // 0 or 1
    uint8_t airborne = 0;
    // The energy at the battle's start.
    float startEnergy = 0.0f;

    bool standing() const { return active != 0 && energy > 0.0f; }
};

class _simBattle : public _object {
public:
    _simBattle() = default;
    ~_simBattle() override;

    // Sums the starting strength (energy) of each side.
    void start();
    // The share of side 1's (side 1) or side 2's (side 2) starting strength lost, 0..1; 1.0 for a
    // side that started without strength.
    float getResult(int32_t side) const;
    // No standing squad can harm a standing squad of the other side.
    bool isStuck() const;
    // Advances the battle by ms milliseconds.
    void process(int32_t ms) override;

    bool hasSquads() const { return getChildCount() > 0; }
    _sbsquad* squad(int32_t index) const;

private:
    float m_start[2] = {0.0f, 0.0f};
};

// The damage per second a squad of the shooter's weapon and members deals to the target squad.
float simBattleDamageRate(const _sbsquad& shooter, const _sbsquad& target);

}  // namespace zq
