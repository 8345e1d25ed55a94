// The interpreter's map check of GROUPCMD_CHECKMAPTHERE: whether the ground at the members'
// formation positions of a destination is free of blocking attribute cells.
#include "behaviour/orders/commandinterpreter.h"

#include "behaviour/squads/squadleader.h"
#include "map/level/currentlevel.h"
#include "objects/records/objext.h"
#include "zqgen_lib/geometry/geometry.h"

#include <cmath>

namespace zq {

namespace {

constexpr int32_t kAttributeCell = 16;
constexpr int32_t kNearOffsets = 8;
constexpr float kSideDistance = 64.0f;
constexpr uint32_t kBlockingAttributes = (1u << 25) | (1u << 31);

// The attribute cell under a map point; outside the grid (or without one) the grid's default 0.
uint32_t attributeUnder(int32_t x, int32_t y)
{
    CMemRectBuffer* grid = currentAttributeGrid();
    if (!grid || x < 0 || y < 0)
        return 0;
    const int32_t column = x / kAttributeCell;
    const int32_t row = y / kAttributeCell;
    return grid->isInside(column, row) ? grid->get(column, row) : 0;
}

bool blockedAround(int32_t x, int32_t y)
{
    for (int32_t i = 0; i < kNearOffsets; ++i) {
        const int16_t* offset = getSpiralOffsets(i);
        if (attributeUnder(x + offset[0] * kAttributeCell, y + offset[1] * kAttributeCell) & kBlockingAttributes)
            return true;
    }
    return false;
}

// The cells 64 units to either side of the point across the way from the member to it.
bool blockedAtSides(const _OBJECT& member, int32_t x, int32_t y)
{
    const float dx = float(x) - objectMapX(member);
    const float dy = float(y) - objectMapY(member);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f)
        return false;
    const int32_t sideX = int32_t(-dy / length * kSideDistance);
    const int32_t sideY = int32_t(dx / length * kSideDistance);
    return (attributeUnder(x + sideX, y + sideY) & kBlockingAttributes) ||
           (attributeUnder(x - sideX, y - sideY) & kBlockingAttributes);
}

}  // namespace

bool checkMapAtDestination(_OBJECT& object, const _GROUPCMD& cmd)
{
    object.sCmdState = kCmdStateFalse;
    object.lObjAttribs2 |= kAttr2CmdDone;
    const int32_t destX = int16_t(cmd.lDestX);
    const int32_t destY = int16_t(cmd.lDestY);
    const bool inSquad = squadListOf(&object) != nullptr;
    for (_OBJECT* member : squadMembersOrSelf(&object)) {
        int32_t x = destX;
        int32_t y = destY;
        if (inSquad)
            do_squad_getFormationPos(member, destX, destY, x, y);
        if (blockedAround(x, y) || blockedAtSides(*member, x, y)) {
            object.sCmdState = kCmdStateFailed;
            return false;
        }
    }
    return false;
}

}  // namespace zq
