// The battle estimate of two squads on a short battle simulation.
#include "behaviour/combat/battleestimate.h"

#include "behaviour/squads/squads.h"
#include "movement/simbattle.h"

#include <algorithm>

namespace zq {

namespace {

constexpr int16_t kAirborneHeight = 100;

_sbsquad* squadFor(const _OBJECT& object, uint8_t side)
{
    auto* squad = new _sbsquad();
    squad->type = do_squad_getMainType(&object);
    squad->unitCount = int16_t(std::clamp(do_squad_getSize(&object), 1, 32767));
    squad->strength = float(do_squad_getEnergy(&object));
    squad->alive = 1;
    // The weapon the object holds now, flying or not as it is now.
    squad->weaponA = object.sWeaponType;
    squad->weaponAFlag = object.sHeight > kAirborneHeight ? 1 : 0;
    squad->chosenWeaponFlag = squad->weaponAFlag;
    squad->side = side;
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
    // A battle in which neither side loses nor gets stuck ends after kSimBattleMaxSteps steps; the
    // loss shares reached then decide.
    simBattleRun(battle);
    return battle.getResult(2) >= battle.getResult(1);
}

}  // namespace zq
