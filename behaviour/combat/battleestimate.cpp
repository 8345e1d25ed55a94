// The battle estimate of two squads on a short battle simulation.
#include "behaviour/combat/battleestimate.h"

#include "behaviour/squads/squads.h"
#include "movement/simbattle.h"

#include <algorithm>

namespace zq {

namespace {

constexpr int32_t kStepMs = 5000;
constexpr int16_t kAirborneHeight = 100;

_sbsquad* squadFor(const _OBJECT& object, uint8_t side)
{
    auto* squad = new _sbsquad();
    squad->mainType = do_squad_getMainType(&object);
    squad->members = int16_t(std::clamp(do_squad_getSize(&object), 1, 32767));
    squad->energy = float(do_squad_getEnergy(&object));
    squad->active = 1;
    squad->weapon = object.sWeaponType;
    squad->side = side;
    squad->airborne = object.sHeight > kAirborneHeight ? 1 : 0;
    return squad;
}

}  // namespace

bool do_squad_estimateBattle(_OBJECT* object, _OBJECT* other)
{
    if (!object || !other)
        return false;
    _simBattle battle;
    battle.addChild(squadFor(*object, 0));
    battle.addChild(squadFor(*other, 1));
    battle.start();
    // A battle in which neither side loses nor gets stuck ends after this many steps; the loss
    // shares reached then decide.
    for (int32_t step = 0; step < kBattleEstimateSteps && battle.hasSquads(); ++step) {
        if (battle.getResult(1) >= 1.0f || battle.getResult(2) >= 1.0f || battle.isStuck())
            break;
        battle.process(kStepMs);
    }
    return battle.getResult(2) >= battle.getResult(1);
}

}  // namespace zq
