// The least formation position of a squad member: its slot offset turned by the squad's angle.
#include "behaviour/squadformationpos.h"

#include "movement/formation.h"
#include "objects/objext.h"

namespace zq {

void do_squad_getFormationPos(_OBJECT* object, int32_t centreX, int32_t centreY, int32_t& x, int32_t& y)
{
    x = centreX;
    y = centreY;
    if (!object)
        return;
    int32_t dx = 0;
    int32_t dy = 0;
    rotateFormationOffset(objExtGetAngle(objExtOf(object)), object->sFormationX, object->sFormationY,
                          CFormation::kSpacing, dx, dy);
    x += dx;
    y += dy;
}

}  // namespace zq
