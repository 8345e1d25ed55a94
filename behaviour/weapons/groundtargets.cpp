// Ground targets and ground lines of squads.
#include "behaviour/weapons/groundtargets.h"

#include "objects/records/objext.h"
#include "objects/records/replicatedviews.h"

namespace zq {

namespace {

void storeForSquad(_OBJECT* object, size_t view, const GroundPoint& point)
{
    if (!object)
        return;
    for (_OBJECT* member : squadMembersOrSelf(object))
        writeRecordView(*member, view, point);
}

}  // namespace

void do_obj_setGroundTarget(int16_t radius, _OBJECT* object, int16_t x, int16_t y, bool)
{
    storeForSquad(object, kGroundTargetView, GroundPoint{x, y, radius});
}

void do_obj_setGroundLine(int16_t value, _OBJECT* object, int16_t x, int16_t y, bool)
{
    storeForSquad(object, kGroundLineView, GroundPoint{x, y, value});
}

}  // namespace zq
