// Background objects.
#include "objects/backgroundobjects.h"

#include "zqgen_lib/dbglog.h"

namespace zq {

// Only logs the object's number and type; the object itself is left unchanged.
void initBgObject(_OBJECT& object)
{
    dbgLog("[objects] object %d of type %d is a background object\n", int(object.sObjNr), int(object.sGroup));
}

}  // namespace zq
