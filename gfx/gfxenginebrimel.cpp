/*
 * Holds the program's single engine object and its static settings at their defaults, and works
 * out from those settings how much texture memory the caches may fill.
 */
#include "gfx/gfxenginebrimel.h"

#include "zqgen_lib/dbglog.h"

#include <algorithm>

namespace zq {

float CGfxEngineBrimel::vidmemUsage = CGfxEngineBrimel::kDefaultVidmemUsage;
int32_t CGfxEngineBrimel::vidmemMax = CGfxEngineBrimel::kDefaultVidmemMax;
uint16_t CGfxEngineBrimel::shadowMinification = CGfxEngineBrimel::kDefaultShadowMinification;

CGfxEngineBrimel& g_gfxEngine = *new CGfxEngineBrimel;

char g_gfxFolderName[16] = "";

CGfxEngineBrimel::CGfxEngineBrimel(std::unique_ptr<zqgapi_common> device) : CGfxEngine(std::move(device)) {}

int64_t CGfxEngineBrimel::textureBudget(int64_t availableBytes)
{
    // Widened before multiplying, so a cap of 2048 MB or more does not overflow 32 bits.
    const int64_t cap = static_cast<int64_t>(vidmemMax) * kMegabyte;
    // A negative amount counts as 0; 100 MB available under the defaults gives 64 × 0.8, about 51
    // MB.
    const int64_t usable = std::max<int64_t>(0, std::min(availableBytes, cap));
    return static_cast<int64_t>(static_cast<double>(usable) * vidmemUsage);
}

void CGfxEngineBrimel::minimapCreate(int32_t mapWidth, int32_t mapHeight, float, float)
{
    dbgLog("(call) CGfxEngineBrimel::minimapCreate %d %d\n", int(mapWidth), int(mapHeight));
}

}  // namespace zq
