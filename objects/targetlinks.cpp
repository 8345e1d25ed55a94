// Target links (first form: the reference is forgotten).
#include "objects/targetlinks.h"

namespace zq {

void releaseTargetLink(_OBJECT* object)
{
    if (!object)
        return;
    object->targetObject = _REFOBJ{};
    object->sTargetType = 0;
}

}  // namespace zq
