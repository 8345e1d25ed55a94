// The battle-outcome estimate: target choice, damage steps, unit losses and results.
#include "movement/simbattle.h"

#include "behaviour/combat/energy.h"
#include "behaviour/weapons/weaponfigures.h"
#include "behaviour/weapons/weapons.h"
#include "objects/records/typeprops.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

constexpr int32_t kColPreferredTarget = 108;  // targets of such types score kPreferredBonus more
// Added to the weapon's damage in target scoring: a preferred type hit for 20 scores 1020 and is
// picked before an ordinary type hit for 900.
constexpr float kPreferredBonus = 1000.0f;
constexpr int32_t kColReducedDamage = 353;  // such shooters deal the battle's damage factor only
// The units a strength still covers: strength / (0.66 x the type's maximum energy), plus one.
constexpr double kUnitsPerStrength = 1.5151515151515151;


}  // namespace

float simBattleWeaponDamage(int32_t weapon, int32_t targetType)
{
    // The two value look-ups take weapon and target type in opposite order, and both are plain
    // integers, so a swap would compile unnoticed.
    return do_type_getWeaponAreaValue(weapon, targetType) +
           do_type_getWeaponValueB(targetType, weapon) * do_weapon_getValue(0, weapon);
}

_sbsquad::~_sbsquad() = default;

// Stand-alone form of the target choice. A battle step uses _simBattle::chooseTargetInStep
// instead, so a change to the scoring or tie rules has to be made in both. Without a _simBattle
// parent the target stays null.
void _sbsquad::process(int32_t)
{
    target = nullptr;
    auto* battle = dynamic_cast<_simBattle*>(getParent());
    if (!battle)
        return;
    float bestScore = 0.0f;
    for (int32_t i = battle->getChildCount() - 1; i >= 0; --i) {
        auto* other = dynamic_cast<_sbsquad*>(battle->getChild(i));
        if (!other || !other->alive || other->side == side)
            continue;
        const float bonus = typeHas(other->type, kColPreferredTarget) ? kPreferredBonus : 0.0f;
        const struct {
            int16_t weapon;
            uint8_t flag;
        } weapons[] = {{weaponA, weaponAFlag}, {weaponB, weaponBFlag}};
        for (const auto& w : weapons) {
            // The weapon reaches the target squad, flying or not as its chosen weapon makes it.
            if (w.weapon == 0 || !battle->weaponReaches(w.weapon, other->type, other->chosenWeaponFlag != 0))
                continue;
            const float score = battle->weaponDamage(w.weapon, other->type) + bonus;
            if (!target || score > bestScore || (score == bestScore && other->strength > target->strength)) {
                target = other;
                bestScore = score;
                chosenWeapon = w.weapon;
                chosenWeaponFlag = w.flag;
            }
        }
    }
}

_simBattle::_simBattle() = default;

_simBattle::WeaponFigures& _simBattle::figures(int16_t weapon, int16_t targetType)
{
    // The weapon fills the high 16 bits and the target type the low 16: weapon 5 against type 3
    // gives 0x00050003. The uint16_t casts stop a negative value from spreading its sign bits into
    // the other half.
    const uint32_t key = (uint32_t(uint16_t(weapon)) << 16) | uint16_t(targetType);
    auto [it, added] = m_figures.try_emplace(key);
    if (added)
        it->second.damage = simBattleWeaponDamage(weapon, targetType);
    return it->second;
}

float _simBattle::weaponDamage(int16_t weapon, int16_t targetType)
{
    return figures(weapon, targetType).damage;
}

bool _simBattle::reaches(WeaponFigures& known, int16_t weapon, int16_t targetType, bool flying)
{
    int8_t& reaches = known.reaches[flying ? 1 : 0];
    // Ground and flying are asked separately, each on first need, because a squad can change
    // between them as its chosen weapon changes.
    if (reaches < 0)
        reaches = do_type_getClassLong(flying, targetType, weapon) ? 1 : 0;
    return reaches != 0;
}

bool _simBattle::weaponReaches(int16_t weapon, int16_t targetType, bool flying)
{
    return reaches(figures(weapon, targetType), weapon, targetType, flying);
}

namespace {

// Answers the value's position and appends it when absent: in {7, 3}, 3 gives 1, while 9 is added
// and gives 2.
int32_t indexIn(std::vector<int16_t>& list, int16_t value)
{
    const auto found = std::find(list.begin(), list.end(), value);
    if (found != list.end())
        return int32_t(found - list.begin());
    list.push_back(value);
    return int32_t(list.size()) - 1;
}

}  // namespace

void _simBattle::prepareStep()
{
    // Entry i stands for child i, also when that child is no squad; process relies on this to find
    // the other children by the same index.
    m_step.assign(size_t(getChildCount()), StepSquad{});
    m_stepTypes.clear();
    m_stepWeapons.clear();
    for (size_t i = 0; i < m_step.size(); ++i) {
        StepSquad& entry = m_step[i];
        entry.squad = dynamic_cast<_sbsquad*>(getChild(int32_t(i)));
        if (!entry.squad)
            continue;
        entry.typeIndex = indexIn(m_stepTypes, entry.squad->type);
        entry.bonus = typeHas(entry.squad->type, kColPreferredTarget) ? kPreferredBonus : 0.0f;
        const int16_t weapons[] = {entry.squad->weaponA, entry.squad->weaponB};
        // Weapon 0 means no weapon and gets index -1, which must not reach stepFigures;
        // chooseTargetInStep skips weapon 0 first.
        for (size_t w = 0; w < 2; ++w)
            entry.weaponIndex[w] = weapons[w] != 0 ? indexIn(m_stepWeapons, weapons[w]) : -1;
    }
    // Sized only now, since the loop above settles how many distinct weapons and types there are.
    // Clearing the slots each step is needed because the indexes are handed out anew.
    m_stepFigures.assign(m_stepWeapons.size() * m_stepTypes.size(), nullptr);
}

_simBattle::WeaponFigures& _simBattle::stepFigures(int32_t weaponIndex, int32_t typeIndex)
{
    // One row per weapon: with 4 types, weapon index 2 and type index 1 lead to slot 2 * 4 + 1 =
    // 9.
    WeaponFigures*& known = m_stepFigures[size_t(weaponIndex) * m_stepTypes.size() + size_t(typeIndex)];
    if (!known)
        known = &figures(m_stepWeapons[size_t(weaponIndex)], m_stepTypes[size_t(typeIndex)]);
    return *known;
}

// _sbsquad::process through the step's table: the same squads in the same order, the same figures.
void _simBattle::chooseTargetInStep(_sbsquad& squad, const StepSquad& own)
{
    squad.target = nullptr;
    float bestScore = 0.0f;
    const int16_t weapons[] = {squad.weaponA, squad.weaponB};
    const uint8_t flags[] = {squad.weaponAFlag, squad.weaponBFlag};
    // The test comes before the decrement, so the unsigned index runs from the last child down to
    // 0 and an empty list is skipped.
    for (size_t i = m_step.size(); i-- > 0;) {
        const StepSquad& entry = m_step[i];
        _sbsquad* other = entry.squad;
        if (!other || !other->alive || other->side == squad.side)
            continue;
        for (size_t w = 0; w < 2; ++w) {
            if (weapons[w] == 0)
                continue;
            WeaponFigures& known = stepFigures(own.weaponIndex[w], entry.typeIndex);
            if (!reaches(known, weapons[w], other->type, other->chosenWeaponFlag != 0))
                continue;
            const float score = known.damage + entry.bonus;
            // The first reachable target is taken whatever its score. On equal scores only a
            // strictly stronger squad replaces it, so a full tie keeps the later child, and weapon
            // A against the same target.
            if (!squad.target || score > bestScore || (score == bestScore && other->strength > squad.target->strength)) {
                squad.target = other;
                bestScore = score;
                squad.chosenWeapon = weapons[w];
                squad.chosenWeaponFlag = flags[w];
            }
        }
    }
}

_simBattle::~_simBattle() = default;

_sbsquad* _simBattle::squad(int32_t index) const
{
    return dynamic_cast<_sbsquad*>(getChild(index));
}

// Call once the squads are in place: these sums are the divisors of the loss shares in getResult.
void _simBattle::start()
{
    m_startA = m_startB = 0.0f;
    for (int32_t i = 0; i < getChildCount(); ++i) {
        if (const _sbsquad* s = squad(i))
            (s->side == 0 ? m_startA : m_startB) += s->strength;
    }
    m_firstStep = 1;
}

void _simBattle::process(int32_t ms)
{
    // 1. Every squad chooses its target, in child order (a choice reads the flags of the choices
    // made before it); other children process as the base class has them.
    prepareStep();
    for (size_t i = 0; i < m_step.size(); ++i) {
        if (m_step[i].squad)
            chooseTargetInStep(*m_step[i].squad, m_step[i]);
        else if (_object* child = getChild(int32_t(i)))
            child->process(ms);
    }
    // 2. The damage of the step.
    for (const StepSquad& entry : m_step) {
        _sbsquad* s = entry.squad;
        if (!s || !s->alive || !s->target || !s->target->alive)
            continue;
        float d = weaponDamage(s->chosenWeapon, s->target->type);
        if (typeHas(s->type, kColReducedDamage))
            d *= m_damageFactor;
        float& maxRate = s->side == 0 ? m_maxRateA : m_maxRateB;
        const float rate = d * float(s->unitCount);
        maxRate = std::max(maxRate, rate);
        // Strength falls here, but unit counts and alive flags wait for the next loop, so squads
        // hit earlier in this loop still strike at full count and both sides act at once. 4 units
        // at 10 damage per second take 200 in a 5000 ms step.
        s->target->strength -= rate * float(ms) / 1000.0f;
    }
    // 3. Units lost with the strength; a squad without strength is out.
    for (const StepSquad& entry : m_step) {
        _sbsquad* s = entry.squad;
        if (!s || !s->alive)
            continue;
        const int32_t maxEnergy = do_type_getMaxEnergy(s->type);
        if (maxEnergy > 0) {
            const double covered = double(s->strength) * kUnitsPerStrength / double(maxEnergy) + 1.0;
            // The minimum keeps the count from growing. With maximum energy 100 and strength 150,
            // covered is about 3.27, so 5 units become 3.
            s->unitCount = int16_t(std::trunc(std::min(double(s->unitCount), covered)));
        }
        // Clamping to exactly zero matters to getResult: a leftover of -50 from a start of 200
        // would give a loss share of 1.25, and the tests for 1.0f would miss the defeat.
        if (s->strength <= 0.0f) {
            s->strength = 0.0f;
            s->alive = 0;
        }
    }
}

bool _simBattle::isOver()
{
    return !hasSquads() || getResult(1) == 1.0f || getResult(2) == 1.0f;
}

bool _simBattle::isStuck()
{
    // The first call after start uses up this flag, since no targets have been chosen yet. The
    // call therefore changes state: ask once per step, before process.
    if (m_firstStep) {
        m_firstStep = 0;
        return false;
    }
    for (int32_t i = 0; i < getChildCount(); ++i) {
        if (const _sbsquad* s = squad(i); s && s->alive && s->target)
            return false;
    }
    return true;
}

float _simBattle::getResult(int32_t kind)
{
    if (!hasSquads())
        return 0.0f;
    if (kind == 1 || kind == 2) {
        const uint8_t side = kind == 1 ? 0 : 1;
        const float startStrength = side == 0 ? m_startA : m_startB;
        // Avoids dividing by zero. A side that began with nothing does not count as beaten; such a
        // battle ends through isStuck, as the other side finds no target.
        if (startStrength == 0.0f)
            return 0.0f;
        float remaining = 0.0f;
        for (int32_t i = 0; i < getChildCount(); ++i) {
            if (const _sbsquad* s = squad(i); s && s->side == side)
                remaining += s->strength;
        }
        // A side that started with 200 and has 50 left gives 0.75.
        return 1.0f - remaining / startStrength;
    }
    if (kind == 3)
        return m_maxRateA;
    if (kind == 4)
        return m_maxRateB;
    return 0.0f;
}

// Needs start to have been called first. A battle without squads answers 0, and the step limit
// caps the answer at 1000 * 5000 = 5,000,000 ms.
int32_t simBattleRun(_simBattle& battle)
{
    int32_t elapsed = 0;
    for (int32_t step = 0; step < kSimBattleMaxSteps && battle.hasSquads(); ++step) {
        // isStuck stands last so that it is asked at most once per step, just before process.
        if (battle.getResult(1) == 1.0f || battle.getResult(2) == 1.0f || battle.isStuck())
            break;
        battle.process(kSimBattleStepMs);
        elapsed += kSimBattleStepMs;
    }
    return elapsed;
}

}  // namespace zq
