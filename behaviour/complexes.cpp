// Building-complex geometry asked by the object store (first form: no offset, diamond size 1).
#include "behaviour/complexes.h"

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

}  // namespace zq
