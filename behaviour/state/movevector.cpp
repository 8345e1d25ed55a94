// The client's setter of an object's movement vector.
#include "behaviour/state/movevector.h"

namespace zq {

void do_obj_setMoveVector(_OBJECT* object, float x, float y)
{
    if (!object)
        return;
    writeRecordView<float>(*object, kMovementVectorX, x);
    writeRecordView<float>(*object, kMovementVectorY, y);
}

}  // namespace zq
