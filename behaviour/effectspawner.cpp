// The effect layer's entry point, logged until the effect objects exist.
#include "behaviour/effectspawner.h"

#include "zqgen_lib/dbglog.h"

namespace zq {

bool addOtao(int16_t x, int16_t y, uint16_t code, int32_t param)
{
    dbgLog("(call) addOtao 0x%04X %d %d %d\n", unsigned(code), int(x), int(y), int(param));
    return true;
}

}  // namespace zq
