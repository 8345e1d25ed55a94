#include "gfx/gfxenginebrimel.h"

#include <algorithm>

namespace zq {

uint32_t CGfxEngineBrimel::attributes = 0;
float CGfxEngineBrimel::ftu1Incr = 0.0f;
float CGfxEngineBrimel::ftv1Incr = 0.0f;
float CGfxEngineBrimel::ftu2Incr = 0.0f;
float CGfxEngineBrimel::ftv2Incr = 0.0f;
float CGfxEngineBrimel::vidmemUsage = CGfxEngineBrimel::kDefaultVidmemUsage;
int32_t CGfxEngineBrimel::vidmemMax = CGfxEngineBrimel::kDefaultVidmemMax;
uint16_t CGfxEngineBrimel::shadowMinification = CGfxEngineBrimel::kDefaultShadowMinification;

char g_gfxFolderName[16] = "";

int64_t CGfxEngineBrimel::textureBudget(int64_t availableBytes)
{
    const int64_t cap = static_cast<int64_t>(vidmemMax) * kMegabyte;
    const int64_t usable = std::max<int64_t>(0, std::min(availableBytes, cap));
    return static_cast<int64_t>(static_cast<double>(usable) * vidmemUsage);
}

}  // namespace zq
