#pragma once
// _simBattle: the battle-outcome estimate. Each side's squads are reduced to a unit count, a type,
// two weapons and a strength (their total energy); in steps of time every squad picks the target
// it scores best against, deals its chosen weapon's damage per second times its unit count, and
// loses units as its strength falls. The battle is over when a side has lost everything, stuck
// when no living squad has a target. The squads are the battle's _sbsquad children.

#include "zqgen_lib/containers/simulation.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zq {

class _sbsquad final : public _object {
public:
    _sbsquad() = default;
    ~_sbsquad() override;

    // Chooses the target: of the parent battle's living squads of the other side, from the last to
    // the first, the one the squad scores best against with a usable weapon (ties: the stronger).
    void process(int32_t ms) override;

    int16_t unitCount = 0;
    int16_t chosenWeapon = 0;  // the weapon type picked for the current target
    _sbsquad* target = nullptr;
    float strength = 0.0f;  // remaining total energy
    uint8_t alive = 1;
    uint8_t chosenWeaponFlag = 0;  // the chosen weapon's flag: the squad flies while it uses it
    int16_t type = 0;
    int16_t weaponA = 0;
    int16_t weaponB = 0;
    uint8_t side = 0;  // 0 side A, 1 side B
    uint8_t weaponAFlag = 0;
    uint8_t weaponBFlag = 0;
};

class _simBattle : public _simulation {
public:
    _simBattle();
    ~_simBattle() override;

    // One time step of ms milliseconds: every squad chooses its target, deals its damage, and the
    // living squads lose the units their strength no longer covers.
    void process(int32_t ms) override;
    // The starting strength of each side := the sum of its squads' strengths.
    void start() override;
    // No squads, or a side has lost everything.
    bool isOver() override;
    // False on the first call after start; afterwards true when no living squad has a target.
    bool isStuck() override;
    // 1: side A's loss share (1 - remaining / starting strength, 0 without starting strength);
    // 2: side B's; 3 and 4: the highest damage rate side A / B dealt; 0 for other kinds and for a
    // battle without squads.
    float getResult(int32_t kind) override;

    void setDamageFactor(float factor) { m_damageFactor = factor; }
    // The damage per second of one unit with the weapon against the type (simBattleWeaponDamage),
    // and whether the weapon reaches the type flying or not; both kept for the battle's life, so
    // the item database is read once per weapon and target kind.
    float weaponDamage(int16_t weapon, int16_t targetType);
    bool weaponReaches(int16_t weapon, int16_t targetType, bool flying);
    bool hasSquads() const { return getChildCount() > 0; }
    _sbsquad* squad(int32_t index) const;

private:
    struct WeaponFigures {
        float damage = 0.0f;
        int8_t reaches[2] = {-1, -1};  // ground, flying: -1 not yet asked
    };
    WeaponFigures& figures(int16_t weapon, int16_t targetType);
    bool reaches(WeaponFigures& figures, int16_t weapon, int16_t targetType, bool flying);

    // What a step reads of a child over and over, gathered once per step: the squad (null for a
    // child of another kind), the index of its type among the step's types, its preferred-target
    // bonus, and the indexes of its two weapons among the step's weapons.
    struct StepSquad {
        _sbsquad* squad = nullptr;
        int32_t typeIndex = 0;
        int32_t weaponIndex[2] = {-1, -1};
        float bonus = 0.0f;
    };
    void prepareStep();
    WeaponFigures& stepFigures(int32_t weaponIndex, int32_t typeIndex);
    void chooseTargetInStep(_sbsquad& squad, const StepSquad& own);

    std::unordered_map<uint32_t, WeaponFigures> m_figures;  // the elements stay where they are
    std::vector<StepSquad> m_step;
    std::vector<int16_t> m_stepTypes;
    std::vector<int16_t> m_stepWeapons;
    std::vector<WeaponFigures*> m_stepFigures;  // weapon index x type index; null: not looked up yet
    float m_damageFactor = 0.25f;  // applied to squads of types with column 353
    float m_startA = 0.0f;
    float m_startB = 0.0f;
    uint8_t m_firstStep = 1;
    float m_maxRateA = 0.0f;
    float m_maxRateB = 0.0f;
};

// The step of a battle run, in simulated milliseconds.
inline constexpr int32_t kSimBattleStepMs = 5000;
// The most steps a run takes: data whose damage never ends the fight stops there and the loss
// shares reached decide, as for a stuck battle.
inline constexpr int32_t kSimBattleMaxSteps = 1000;

// Runs a started battle in steps of kSimBattleStepMs until a side has lost everything, it is
// stuck or kSimBattleMaxSteps steps were taken; answers the simulated milliseconds.
int32_t simBattleRun(_simBattle& battle);

// The damage per second of one unit of the shooter's squad with the weapon against the target
// type: the weapon's area value plus its value against the type times its figure.
float simBattleWeaponDamage(int32_t weapon, int32_t targetType);

}  // namespace zq
