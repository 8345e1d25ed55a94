// Background objects.
#include "objects/placed/backgroundobjects.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

void initBgObject(_OBJECT& object)
{
    dbgLog("[objects] object %d of type %d is a background object\n", int(object.sObjNr), int(object.sGroup));
}

}  // namespace zq
