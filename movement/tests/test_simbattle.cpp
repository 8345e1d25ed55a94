// The battle-outcome estimate on small tables of squads: target choice, damage, unit losses, the
// end of a battle and the results it gives.
#include "movement/simbattle.h"
#include "objects/tests/objecttestworld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zq {
namespace {

// Plays small battles on a made-up type table and checks the squads and totals afterwards. SetUp
// loads the table; a test then adds squads, calls start, and either steps the battle with process
// or lets simBattleRun go on until it is over, stuck or out of steps. A step stands for 5 s, so
// one unit with the 10-per-second gun takes 50 strength per step, and the expected figures follow
// from that. Results 1 and 2 are the shares of starting strength lost by sides 0 and 1, results 3
// and 4 their damage per second.
constexpr int16_t kUnit = 5;        // maximum energy 100
constexpr int16_t kPreferred = 6;   // maximum energy 100, column 108: targeted first
constexpr int16_t kNoEnergy = 7;    // maximum energy 0
constexpr int16_t kReduced = 8;     // maximum energy 100, column 353: deals a quarter
constexpr int16_t kGun = 40;        // 10 per second, ground targets
constexpr int16_t kAirGun = 41;     // 10 per second, air targets only
constexpr int16_t kArmour = 42;     // full damage
constexpr int16_t kTinyGun = 43;    // 0.001 per second
constexpr int16_t kBigGun = 44;     // 30 per second

class SimBattleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::TypeTable table;
        for (int16_t type : {kUnit, kPreferred, kNoEnergy, kReduced})
            table.set(type, 1, {type == kNoEnergy ? 0 : 100}).set(type, 144, {kArmour});
        // In column 128 the first two values are damage and milliseconds: {10, 1000, 1} is 10 per
        // second, {1, 1000000, 1} is 0.001.
        table.set(kPreferred, 108, {1})
            .set(kReduced, 353, {1})
            .set(kGun, 98, {2})
            .set(kGun, 128, {10, 1000, 1})
            .set(kAirGun, 98, {2})
            .set(kAirGun, 128, {10, 1000, 1})
            .set(kAirGun, 469, {1})
            .set(kTinyGun, 98, {2})
            .set(kTinyGun, 128, {1, 1000000, 1})
            .set(kBigGun, 98, {2})
            .set(kBigGun, 128, {30, 1000, 1})
            .setFloat(kArmour, 145, 1.0f)
            .load();
    }

    _sbsquad* add(uint8_t side, int16_t type, int16_t units, float strength, int16_t weapon = kGun, bool flying = false)
    {
        auto* squad = new _sbsquad();
        squad->side = side;
        squad->type = type;
        squad->unitCount = units;
        squad->strength = strength;
        squad->weaponA = weapon;
        // The chosen flag is preset along with weapon A's, so a flyer is marked as one before a
        // step has picked its weapon.
        squad->weaponAFlag = squad->chosenWeaponFlag = flying ? 1 : 0;
        battle.addChild(squad);
        return squad;
    }

    _simBattle battle;
};

TEST_F(SimBattleTest, ABattleWithoutSquadsIsOverAtOnceAndEveryResultIsZero)
{
    battle.start();
    EXPECT_TRUE(battle.isOver());
    for (int32_t kind = 0; kind <= 5; ++kind)
        EXPECT_EQ(battle.getResult(kind), 0.0f) << kind;
    // No step is played, so the time returned is 0 and not one step.
    EXPECT_EQ(simBattleRun(battle), 0);
}

TEST_F(SimBattleTest, SquadsThatCannotHitEachOtherAreStuckAfterTheFirstStep)
{
    add(0, kUnit, 2, 200.0f, kAirGun, /*flying=*/true);  // a flyer that reaches flyers only
    add(1, kUnit, 2, 200.0f, kGun);                      // on the ground, reaches the ground only
    battle.start();
    EXPECT_FALSE(battle.isOver());
    // Being stuck shows only once a step has passed without damage, hence one step's time.
    EXPECT_EQ(simBattleRun(battle), kSimBattleStepMs);
    EXPECT_TRUE(battle.isStuck());
    EXPECT_EQ(battle.getResult(1), 0.0f);
    EXPECT_EQ(battle.getResult(2), 0.0f);
}

TEST_F(SimBattleTest, TheStrongerSideWinsAndTheDamageRatesAreKept)
{
    _sbsquad* ours = add(0, kUnit, 2, 200.0f);
    _sbsquad* theirs = add(1, kReduced, 1, 100.0f);
    battle.start();
    // One step settles it, and both sides hit in that step: the loser still deals its 12.5
    // although it dies, so a squad killed in a step must not lose its own shot.
    EXPECT_EQ(simBattleRun(battle), kSimBattleStepMs);
    // Ours deals 2 x 10 per second: 100 in 5 s. Theirs deals a quarter of 10: 12.5 in 5 s.
    EXPECT_EQ(theirs->alive, 0);
    EXPECT_EQ(theirs->strength, 0.0f);
    EXPECT_FLOAT_EQ(ours->strength, 187.5f);
    // 187.5 / 66 + 1 would give 3 units; the former count caps it at 2.
    EXPECT_EQ(ours->unitCount, 2);
    // 12.5 lost out of 200.
    EXPECT_FLOAT_EQ(battle.getResult(1), 0.0625f);
    EXPECT_EQ(battle.getResult(2), 1.0f);
    EXPECT_FLOAT_EQ(battle.getResult(3), 20.0f);
    EXPECT_FLOAT_EQ(battle.getResult(4), 2.5f);
    EXPECT_TRUE(battle.isOver());
}

TEST_F(SimBattleTest, ASquadKeepsItsUnitsWhileItsStrengthCoversThem)
{
    // Three units of 100 energy: units = strength / 66 + 1, never more than before.
    const struct {
        float strength;
        int16_t units;
        uint8_t alive;
    } cases[] = {{300.0f, 3, 1}, {133.0f, 3, 1}, {131.0f, 2, 1}, {67.0f, 2, 1},
                 {65.0f, 1, 1},  {0.5f, 1, 1},   {0.0f, 1, 0},   {-5.0f, 0, 0}};
    for (const auto& c : cases) {
        battle.deleteChildren();
        // Without an enemy the step only recounts units. 133 / 66 is 2, plus 1 keeps 3; 131 / 66
        // is 1, plus 1 leaves 2; 300 would give 5 and is capped at 3. Strengths 0 and -5 are both
        // dead, but only the negative one ends with no units.
        _sbsquad* squad = add(0, kUnit, 3, c.strength, 0);
        battle.start();
        battle.process(kSimBattleStepMs);
        EXPECT_EQ(squad->unitCount, c.units) << c.strength;
        EXPECT_EQ(squad->alive, c.alive) << c.strength;
        EXPECT_GE(squad->strength, 0.0f) << c.strength;
    }
}

TEST_F(SimBattleTest, ATypeWithoutMaximumEnergyKeepsItsUnitsUntilItsStrengthIsGone)
{
    // A maximum energy of 0 cannot serve as divisor for the unit count. The first hit leaves 60 -
    // 50 = 10; the second overshoots, yet the loss is exactly 1, not 100 / 60.
    _sbsquad* target = add(0, kNoEnergy, 4, 60.0f, 0);
    add(1, kUnit, 1, 100.0f);
    battle.start();
    battle.process(kSimBattleStepMs);
    EXPECT_EQ(target->unitCount, 4);
    EXPECT_FLOAT_EQ(target->strength, 10.0f);
    EXPECT_EQ(target->alive, 1);
    EXPECT_FALSE(std::isnan(battle.getResult(1)));
    battle.process(kSimBattleStepMs);
    EXPECT_EQ(target->unitCount, 4);
    EXPECT_EQ(target->alive, 0);
    EXPECT_EQ(battle.getResult(1), 1.0f);
}

TEST_F(SimBattleTest, EqualScoresTargetTheStrongerSquadAndColumn108Comes1000Ahead)
{
    // Both orders of adding are tried, so that list order cannot pass for the tie-break by
    // strength.
    for (bool strongFirst : {false, true}) {
        battle.deleteChildren();
        _sbsquad* shooter = add(0, kUnit, 1, 100.0f, kGun);
        _sbsquad* weak = nullptr;
        _sbsquad* strong = nullptr;
        if (strongFirst) {
            strong = add(1, kUnit, 1, 200.0f, 0);
            weak = add(1, kUnit, 1, 100.0f, 0);
        } else {
            weak = add(1, kUnit, 1, 100.0f, 0);
            strong = add(1, kUnit, 1, 200.0f, 0);
        }
        battle.start();
        battle.process(kSimBattleStepMs);
        EXPECT_EQ(shooter->target, strong) << strongFirst;
        EXPECT_EQ(shooter->chosenWeapon, kGun);
        EXPECT_FLOAT_EQ(strong->strength, 150.0f);
        EXPECT_FLOAT_EQ(weak->strength, 100.0f);
        // A weaker target of a type with column 108 wins over the better score.
        _sbsquad* preferred = add(1, kPreferred, 1, 10.0f, 0);
        // The preferred squad joined after start and still counts in this step. Its 10 strength
        // falls to the 50 damage, but the shooter's target keeps pointing at it.
        battle.process(kSimBattleStepMs);
        EXPECT_EQ(shooter->target, preferred);
    }
}

TEST_F(SimBattleTest, TheBetterOfTwoWeaponsIsChosenWithItsFlag)
{
    _sbsquad* shooter = add(0, kUnit, 1, 100.0f, kGun);
    shooter->weaponB = kBigGun;
    shooter->weaponBFlag = 1;
    _sbsquad* target = add(1, kUnit, 1, 1000.0f, 0);
    battle.start();
    battle.process(kSimBattleStepMs);
    EXPECT_EQ(shooter->chosenWeapon, kBigGun);
    EXPECT_EQ(shooter->chosenWeaponFlag, 1);
    // 30 x 5 s is 150. The lesser gun would leave 950 and both together 800, so just the chosen
    // weapon fires.
    EXPECT_FLOAT_EQ(target->strength, 850.0f);
}

TEST_F(SimBattleTest, ABattleWhoseDamageNeverEndsItStopsAfterAThousandSteps)
{
    add(0, kUnit, 1, 900.0f, kTinyGun);
    add(1, kUnit, 1, 900.0f, kTinyGun);
    battle.start();
    // Each step takes about 0.005 from 900, so the battle is neither stuck nor over and the step
    // limit ends it, with roughly 5 of 900 lost on either side.
    EXPECT_EQ(simBattleRun(battle), kSimBattleMaxSteps * kSimBattleStepMs);
    EXPECT_GT(battle.getResult(1), 0.0f);
    EXPECT_LT(battle.getResult(1), 1.0f);
    EXPECT_FLOAT_EQ(battle.getResult(1), battle.getResult(2));
}

}  // namespace
}  // namespace zq
