// The hit test at a position: a reusable probe object stands for a possible target.
#include "behaviour/weapons/weapons.h"

#include "objects/motion/aiming.h"
#include "objects/processing/objectprocessing.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"

#include <cstring>

namespace zq {

namespace {

constexpr int16_t kProbeType = 13;
constexpr int16_t kProbeFlyingHeight = 128;
constexpr uint32_t kProbeBits = kAttr4WeaponOff | kAttr4NoSupply;

// The probe of the world in use. The level teardown deletes it with every other object; a
// reference that no longer names a handler-less type-13 probe is forgotten.
struct ProbeRef {
    const CObjectWorld* world = nullptr;
    _REFOBJ ref;
};
ProbeRef g_probe;

_OBJECT* knownProbe(const CObjectWorld& world)
{
    if (g_probe.world != &world)
        return nullptr;
    _OBJECT* probe = getRefObjectLive(g_probe.ref);
    if (probe && probe->sGroup == kProbeType && probe->hProcess == 0 &&
        (probe->lObjAttribs4 & kProbeBits) == kProbeBits)
        return probe;
    g_probe = ProbeRef{};
    return nullptr;
}

// The world's probe: made on first use without handlers, grid cells, supply or announcement.
_OBJECT* hitProbe(CObjectWorld& world)
{
    if (_OBJECT* probe = knownProbe(world))
        return probe;
    const int32_t announce = world.announce;
    const bool noGrid = world.noGrid;
    world.announce = 0;
    world.noGrid = true;  // whatever class the probe type's row gives it
    _OBJECT* probe = createObject(world, 0, kProbeType, 0, 0, 0, 0, kTypeValue, kTypeValue, kTypeValue,
                                  &world.mainUsed, &world.mainFree);
    world.announce = announce;
    world.noGrid = noGrid;
    if (!probe)
        return nullptr;
    probe->lObjAttribs4 |= kProbeBits;
    g_probe = ProbeRef{&world, _REFOBJ{probe->sObjNr, 0, probe->lUniqueId}};
    return probe;
}

}  // namespace

bool do_obj_checkHitAt(int32_t /*probeWord*/, bool flying, int16_t party, int32_t probeX, int32_t probeY,
                       _OBJECT* shooter, int32_t shooterX, int32_t shooterY)
{
    if (!shooter || shooter->bDestroyed)
        return false;
    CObjectWorld& world = objectWorld();
    _OBJECT* probe = hitProbe(world);
    if (!probe)
        return false;
    probe->sParty = party;
    probe->fSubX = float(probeX - probe->sAnchorX);
    probe->fSubY = float(probeY - probe->sAnchorY);
    const int16_t height = flying ? kProbeFlyingHeight : 0;
    probe->sHeight = probe->sHeightWanted = height;
    probe->fHeight = float(height);
    std::memset(probe->partyVisibility, 1, sizeof probe->partyVisibility);

    // The question changes nothing of the shooter: position, cells and aim come back as they were.
    const float x = shooter->fSubX;
    const float y = shooter->fSubY;
    float aim[3];
    std::memcpy(aim, shooter->fAim, sizeof aim);
    const float lineOfFire = shooter->fLineOfFire;
    const uint32_t attribs3 = shooter->lObjAttribs3;
    shooter->fSubX = float(shooterX - shooter->sAnchorX);
    shooter->fSubY = float(shooterY - shooter->sAnchorY);
    refileObject(world, shooter);
    const bool result = canAttack(shooter, probe);
    shooter->fSubX = x;
    shooter->fSubY = y;
    refileObject(world, shooter);
    std::memcpy(shooter->fAim, aim, sizeof aim);
    shooter->fLineOfFire = lineOfFire;
    shooter->lObjAttribs3 = attribs3;
    return result;
}

}  // namespace zq
