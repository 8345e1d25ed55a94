// Building-complex geometry asked by the object store (first form: no offset, diamond size 1) and
// the build-effect step (logged).
#include "behaviour/buildings/complexes.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

void getComplexSnapOffset(int32_t, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
}

int32_t getComplexDiamondSize(int32_t)
{
    return 1;
}

void do_obj_addBuildEffect(_OBJECT* object, int16_t value, bool flag)
{
    if (object)
        dbgLog("(call) addBuildEffect %d %d %d\n", int(object->sObjNr), int(value), flag ? 1 : 0);
}

}  // namespace zq
