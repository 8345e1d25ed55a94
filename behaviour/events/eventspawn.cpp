// The spawn of an event-list line.
#include "behaviour/events/eventspawn.h"

#include "gfx/meshes/mesh.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/random/random.h"

namespace zq {

namespace {

constexpr int32_t kUnitClass = 3;

struct SpawnOffset {
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
};

// Gives a whole number from -range to range. With range 5 the remainder is taken by 11, so a draw
// of 13 gives 13 % 11 - 5 = -3. A range of zero or less gives 0 without drawing a random number.
int32_t jitter(int32_t range)
{
    if (range <= 0)
        return 0;
    return zq::rand() % (2 * range + 1) - range;
}

SpawnOffset spawnOffset(const _OBJECT& object, const CIDbCell* offsets)
{
    const int32_t count = offsets ? offsets->getCount() : 0;
    if (count != 3 && count != 5)
        return {};
    MeshPoint3D point{offsets->getFloat(0), offsets->getFloat(1), 0.0f};
    // Only class 3 turns its offset with the drive direction; for other classes the offset stays
    // along the map axes.
    if (g_itemDb.getLong(object.sGroup, kColClass, 0) == kUnitClass)
        rotatePoint2D(360 - int32_t(CDirection32::dirToAngle(object.sDriveDirection)), nullptr, point);
    // The halving has to follow the rotation, so that the turn is made on unsquashed coordinates.
    // The jitter comes later still and is neither turned nor halved: a cell of 40, 20, 5 on an
    // unturned object gives dx 40, dy 10, dz 5.
    point.y *= 0.5f;
    if (count == 5) {
        point.x += float(jitter(offsets->getLong(3)));
        point.y += float(jitter(offsets->getLong(4)));
    }
    return {point.x, point.y, offsets->getFloat(2)};
}

}  // namespace

_OBJECT* do_event_spawn(_OBJECT& object, int16_t type, const CIDbCell* offsets)
{
    if (type < 0 || type >= g_itemDb.itemCount)
        return nullptr;
    const SpawnOffset offset = spawnOffset(object, offsets);
    CObjectWorld& world = objectWorld();
    const int32_t announce = world.announce;
    world.announce = 1;
    _OBJECT* spawned = createMainObject(world, 0, type, int16_t(int32_t(objectMapX(object) + offset.dx)),
                                        int16_t(int32_t(objectMapY(object) + offset.dy)));
    // The caller's announce value is put back before the null test, so a failed creation leaves it
    // unchanged too.
    world.announce = announce;
    if (!spawned)
        return nullptr;
    spawned->sHeight = int16_t(int32_t(float(object.sHeight) + offset.dz));
    spawned->fHeight = float(spawned->sHeight);
    writeHostObjectMessage(*spawned, NetMsg<NETMSG_SETOBJHEIGHT>{spawned->sHeight});
    return spawned;
}

}  // namespace zq
