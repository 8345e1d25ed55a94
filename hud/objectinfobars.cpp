// Info bars of objects (first form: nothing drawn, no selection made).
#include "hud/objectinfobars.h"

#include <climits>

namespace zq {

void drawObjectInfoBars(_OBJECT*, float, float)
{
}

int32_t getLastSelectionTime()
{
    return INT_MIN / 2;
}

}  // namespace zq
