// Party visibility of objects (first form: a party sees its own objects).
#include "objects/visibility.h"

namespace zq {

void updateObjectVisibility(_OBJECT* object, int32_t party)
{
    if (object && party >= 0 && party < 9)
        object->partyVisibility[party] = 1;
}

}  // namespace zq
