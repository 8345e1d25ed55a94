// The attachment points of part-table channels. First form: no part tables are read, so every
// point is the object's own and every channel 0.
#include "behaviour/drawing/attachpoint.h"

namespace zq {

AttachPoint do_obj_getAttachPoint(int32_t channel, int32_t direction, const _OBJECT* object)
{
    (void)channel;
    (void)direction;
    (void)object;
    return {};
}

int32_t do_obj_getDriveAttachChannel(const _OBJECT* object)
{
    (void)object;
    return 0;
}

int32_t do_obj_getAimAttachChannel(const _OBJECT* object)
{
    (void)object;
    return 0;
}

}  // namespace zq
