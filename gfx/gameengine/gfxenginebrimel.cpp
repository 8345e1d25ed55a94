// The game's graphics engine: its settings, the texture caches of the texture budget, the minimap.
#include "gfx/gameengine/gfxenginebrimel.h"

#include "gfx/engine/gfxcache.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <algorithm>
#include <cstdint>

namespace zq {

// Builds the game's texture setup on top of the base engine and runs the render pipe's game
// commands. init opens the device, then printTextureStats turns the static vidmem settings into a
// byte budget and creates the sprite and min-tile caches from it, so the settings have to be
// written before init. free undoes this and hands over to the base class last. executeCommand
// offers a command to the base engine first and unpacks it for a drawing method only when the base
// does not take it.
float CGfxEngineBrimel::vidmemUsage = CGfxEngineBrimel::kDefaultVidmemUsage;
int32_t CGfxEngineBrimel::vidmemMax = CGfxEngineBrimel::kDefaultVidmemMax;
uint16_t CGfxEngineBrimel::shadowMinification = CGfxEngineBrimel::kDefaultShadowMinification;

// Bound during dynamic initialisation, so static initialisers in other source files must not rely
// on it yet.
CGfxEngineBrimel& g_gfxEngine = *new CGfxEngineBrimel;

// Room for 15 characters and the terminating zero.
char g_gfxFolderName[16] = "";

CGfxEngineBrimel::CGfxEngineBrimel(std::unique_ptr<zqgapi_common> device) : CGfxEngine(std::move(device)) {}

CGfxEngineBrimel::~CGfxEngineBrimel()
{
    // Must run here: m_minimapSprites holds raw pointers, which no member destructor would
    // release.
    minimapFree();
}

// With 64 megabytes or more available, the defaults give 67108864 * 0.8f = 53687092 bytes. A
// negative amount or cap counts as 0.
int64_t CGfxEngineBrimel::textureBudget(int64_t availableBytes)
{
    // Widened before multiplying, because a cap of 2048 megabytes already exceeds int32_t.
    const int64_t cap = static_cast<int64_t>(vidmemMax) * kMegabyte;
    const int64_t usable = std::max<int64_t>(0, std::min(availableBytes, cap));
    return static_cast<int64_t>(static_cast<double>(usable) * vidmemUsage);
}

int32_t CGfxEngineBrimel::init(void* window, bool fullscreen, int32_t rx, int32_t ry, int32_t fskip, int32_t rrate,
                               bool vsync, int32_t bbdepth, int32_t bbcount)
{
    // The grid's textures belong to the device that is about to be opened again.
    m_groundGrid.free();
    // The effect callback the start-up installed stays across mode changes.
    const GfxEffectCallback callback = effectCallback();
    // On failure the code is returned before any grid or cache is made, but the ground grid is
    // already freed.
    const int32_t result = CGfxEngine::init(window, fullscreen, rx, ry, fskip, rrate, vsync, bbdepth, bbcount);
    if (result != 0)
        return result;
    setEffectCallback(callback);
    // Rounds to the next multiple of 32 above the size, even when it already is one: 800 x 600
    // gives 832 x 608.
    m_groundGrid.create(int16_t((rx / 32 + 1) * 32), int16_t((ry / 32 + 1) * 32));
    printTextureStats();
    createMinTileGrid((rx + 64) / 32 + 1, (ry + 64) / 32 + 1);
    return 0;
}

int32_t CGfxEngineBrimel::free()
{
    setAttr(GFXF_PRIMARY);
    gfxCachesMinTileClear();
    // Both cache tables and the ground grid go before the base class releases the device.
    gfxCachesClear();
    gfxCachesDestroy();
    gfxCachesMinTileDestroy();
    m_groundGrid.free();
    m_minimapSplit.reset();
    return CGfxEngine::free();
}

// Can run again at any time the device is open, since it starts by destroying the old caches. A
// third of the budget goes to min-tiles: 53687092 bytes at 131072 per texture give 136 min-tile
// and 273 sprite textures.
void CGfxEngineBrimel::printTextureStats()
{
    gfxCachesDestroy();
    gfxCachesMinTileDestroy();
    const int64_t budget = textureBudget(int64_t(api().gpu_getMem()));
    const int64_t minTileShare = budget / 3;
    const int64_t minTileBytes = int64_t(kMinTileTextureSize) * kMinTileTextureSize * 2;
    const int64_t pureGfxBytes = int64_t(kPureGfxTextureSize) * kPureGfxTextureSize * 2;
    // A small or missing budget still gets a few caches of each kind.
    const int64_t minTileCount = std::max<int64_t>(minTileShare / minTileBytes, kMinMinTileTextures);
    // Min-tile textures are split 2:2:1 and the remainder dropped, so 136 gives 54, 54 and 27. The
    // limit of INT16_MAX / 2 keeps fifth * 2 within int16_t.
    const int16_t fifth = int16_t(std::min<int64_t>(minTileCount / 5, INT16_MAX / 2));
    const int64_t pureGfxCount = (budget - minTileShare) / pureGfxBytes;
    constexpr int16_t kAlpha4444 = 16;
    constexpr int16_t kAlpha8888 = 20;
    // The alpha caches have fixed counts and normal sprites take what is left: 273 - 16 - 20 =
    // 237. The lower bound also catches a negative remainder.
    const int16_t normal =
        int16_t(std::clamp<int64_t>(pureGfxCount - kAlpha4444 - kAlpha8888, kMinNormalPureGfxTextures, INT16_MAX));

    const char* dashes = "-------------------------------------\n";
    dbgLog("%s", dashes);
    dbgLog("creating %d/%d textures:\n", int(kPureGfxTextureSize), int(kPureGfxTextureSize));
    dbgLog(". puregfx CT_NORMAL: %d\n", int(normal));
    dbgLog(". puregfx CT_ALPHA4444: %d\n", int(kAlpha4444));
    dbgLog(". puregfx CT_ALPHA8888: %d\n", int(kAlpha8888));
    dbgLog("%s", dashes);
    dbgLog("creating %d/%d textures:\n", int(kMinTileTextureSize), int(kMinTileTextureSize));
    dbgLog(". mintile CT_NORMAL: %d\n", int(fifth * 2));
    dbgLog(". mintile CT_ALPHA1555: %d\n", int(fifth * 2));
    dbgLog(". mintile CT_ALPHA4444: %d\n", int(fifth));
    dbgLog("%s", dashes);

    gfxCachesCreate(normal, GFXCACHE_NORMAL, kPureGfxTextureSize, kPureGfxTextureSize);
    gfxCachesCreate(kAlpha4444, GFXCACHE_A4444, kPureGfxTextureSize, kPureGfxTextureSize);
    gfxCachesCreate(kAlpha8888, GFXCACHE_A8888, kPureGfxTextureSize, kPureGfxTextureSize);
    gfxCachesMinTileCreate(int16_t(fifth * 2), GFXCACHE_NORMAL, kMinTileTextureSize, kMinTileTextureSize);
    gfxCachesMinTileCreate(int16_t(fifth * 2), GFXCACHE_A1555, kMinTileTextureSize, kMinTileTextureSize);
    gfxCachesMinTileCreate(fifth, GFXCACHE_A4444, kMinTileTextureSize, kMinTileTextureSize);
}

// A false result does not mean that the command was unknown, as the game's own opcodes return it
// too.
bool CGfxEngineBrimel::executeCommand(const CGfxPipeCmd* cmd)
{
    if (!cmd)
        return false;
    if (CGfxEngine::executeCommand(cmd))
        return true;
    switch (cmd->sOpcode) {
        case GFXOP_DRAWFOW:
            // The field layout must match what drawFow records. drawFow must not be recording now,
            // or it would record the command again instead of drawing.
            drawFow(CGfxPipeCmd::asPtr<CMemRectBuffer>(cmd->lParamA), cmd->fX, cmd->fY, cmd->sX, cmd->sY);
            break;
        case GFXOP_MINIMAPSHADETERRAIN: minimapShadeTerrain(CGfxPipeCmd::asPtr<CMemRectBuffer>(cmd->lParamA)); break;
        case GFXOP_MINIMAPUPLOAD: minimapUpload(); break;
        case GFXOP_DRAWSHAPEMESH:
            drawShapeMesh(CGfxPipeCmd::asPtr<C3DShape>(cmd->pParamB), cmd->sX, cmd->sY,
                          CGfxPipeCmd::asInt(cmd->lParamA));
            break;
        case GFXOP_DRAWPUREGFXALONGLINE:
        case GFXOP_DRAWPUREGFXRING:
        case GFXOP_DRAWPUREGFXTILEDLINE: executeBand(cmd); break;
        case GFXOP_DRAWSPLITIMGBLENDED:
            drawSplitImgBlended(CGfxPipeCmd::asPtr<CPureGfxSplitImg>(cmd->pParamB), cmd->sX + viewX(),
                                cmd->sY + viewY(), (cmd->lParamA & 0xFF) != 0);
            break;
        case GFXOP_MINIMAPDRAW:
        case GFXOP_MINIMAPDRAWZOOMED: {
            // The block holds k, wx and wy in that order and has to stay valid until the command
            // runs.
            const float* block = CGfxPipeCmd::asPtr<const float>(cmd->pParamB);
            if (!block)
                break;
            if (cmd->sOpcode == GFXOP_MINIMAPDRAW)
                minimapDraw(cmd->sX, cmd->sY, block[0], block[1], block[2]);
            else
                minimapDrawZoomed(cmd->sX, cmd->sY, block[0], block[1], block[2]);
            break;
        }
        default:
            break;  // unknown opcodes do nothing
    }
    // Reached by unknown opcodes and skipped draws too, but not by commands the base engine took.
    if (m_flags & GFXF_SHOWDRAWRECTS)
        drawCommandRect(cmd);
    return false;
}

void disableMaskBuffer()
{
    g_gfxEngine.setMaskBufferEnabled(false);
}


}  // namespace zq
