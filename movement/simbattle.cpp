// The least battle simulation: strengths that fall by the other side's damage per second.
#include "movement/simbattle.h"

#include "behaviour/weapons/weaponfigures.h"
#include "objects/records/typeprops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zq {

namespace {

constexpr int16_t kColEngages = 469;  // 0 ground, 1 air, 2 both

bool engages(int32_t weapon, bool airborne)
{
    switch (typeLong(weapon, kColEngages)) {
    case 0: return !airborne;
    case 1: return airborne;
    case 2: return true;
    default: return false;
    }
}

}  // namespace

float simBattleDamageRate(const _sbsquad& shooter, const _sbsquad& target)
{
    if (shooter.weapon <= 0 || !engages(shooter.weapon, target.airborne != 0))
        return 0.0f;
    const float rate = do_weapon_getDamagePerSecond(shooter.weapon, target.mainType) * float(shooter.members);
    return std::isfinite(rate) && rate > 0.0f ? rate : 0.0f;
}

_simBattle::~_simBattle() = default;

_sbsquad* _simBattle::squad(int32_t index) const
{
    return dynamic_cast<_sbsquad*>(getChild(index));
}

void _simBattle::start()
{
    m_start[0] = m_start[1] = 0.0f;
    for (int32_t i = 0; i < getChildCount(); ++i) {
        if (_sbsquad* s = squad(i)) {
            s->startEnergy = std::max(0.0f, s->energy);
            m_start[s->side ? 1 : 0] += s->startEnergy;
        }
    }
}

float _simBattle::getResult(int32_t side) const
{
    const int32_t index = side == 2 ? 1 : 0;
    if (m_start[index] <= 0.0f)
        return 1.0f;
    float now = 0.0f;
    for (int32_t i = 0; i < getChildCount(); ++i) {
        if (const _sbsquad* s = squad(i); s && (s->side ? 1 : 0) == index && s->standing())
            now += s->energy;
    }
    return std::clamp(1.0f - now / m_start[index], 0.0f, 1.0f);
}

bool _simBattle::isStuck() const
{
    for (int32_t i = 0; i < getChildCount(); ++i) {
        const _sbsquad* a = squad(i);
        if (!a || !a->standing())
            continue;
        for (int32_t j = 0; j < getChildCount(); ++j) {
            const _sbsquad* b = squad(j);
            if (b && b->side != a->side && b->standing() && simBattleDamageRate(*a, *b) > 0.0f)
                return false;
        }
    }
    return true;
}

void _simBattle::process(int32_t ms)
{
    const float seconds = float(std::max(0, ms)) / 1000.0f;
    std::vector<float> damage(size_t(getChildCount()), 0.0f);
    for (int32_t i = 0; i < getChildCount(); ++i) {
        const _sbsquad* a = squad(i);
        if (!a || !a->standing())
            continue;
        // The first standing squad of the other side that the weapon can harm.
        for (int32_t j = 0; j < getChildCount(); ++j) {
            const _sbsquad* b = squad(j);
            if (!b || b->side == a->side || !b->standing())
                continue;
            const float rate = simBattleDamageRate(*a, *b);
            if (rate > 0.0f) {
                damage[size_t(j)] += rate * seconds;
                break;
            }
        }
    }
    for (int32_t i = 0; i < getChildCount(); ++i) {
        if (_sbsquad* s = squad(i))
            s->energy = std::max(0.0f, s->energy - damage[size_t(i)]);
    }
}

}  // namespace zq
