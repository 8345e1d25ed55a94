// The minimap of the game's engine: its two images over cell buffers, the terrain shading, the
// split image that image 1 is drawn through, and the texture window of a zoomed view.
#include "gfx/gameengine/gfxenginebrimel.h"

#include <algorithm>

#include "gfx/sprites/puregfxsplitimg.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/containers/fastmem.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

namespace {

// Keeps two images of the map, each a 16-bit sprite whose pixels are written through a cell buffer
// attached to its data. minimapCreate sizes both from the map and one scale each. Image 0 is cut
// into pieces by minimapUpload when m_minimapChanged is set, and minimapDraw draws those pieces;
// image 1 is filled from terrain heights and drawn whole by minimapDrawZoomed. While the engine
// records, shading, upload and draws only store a command, and the work is done when they run
// outside recording.
constexpr int32_t kMinimapPieceSize = 64;
constexpr uint16_t kOpaqueBit = 0x8000;

}  // namespace

uint16_t minimapSpriteFlags(int32_t layoutSelector)
{
    switch (layoutSelector) {
        case 1: return PGA_FORMAT16BIT | PGA_FORMAT0565;
        case 2: return PGA_FORMAT16BIT | PGA_FORMAT1555;
        default: return PGA_FORMAT16BIT | PGA_FORMAT0655;
    }
}

void CGfxEngineBrimel::minimapFree()
{
    m_minimapSplit.reset();
    for (int i = 0; i < 2; ++i) {
        // The cell buffer writes into the sprite's pixel data, so it goes before the sprite is
        // freed.
        m_minimapCells[i].reset();
        if (m_minimapSprites[i])
            gfxCachesForget(m_minimapSprites[i]);
        pureGfx_free(m_minimapSprites[i]);
        m_minimapWidth[i] = m_minimapHeight[i] = 0;
    }
}

CPureGfxSplitImg* CGfxEngineBrimel::minimapCreate(int32_t mapWidth, int32_t mapHeight, float scale1, float scale2)
{
    minimapFree();
    const float scales[2] = {scale1, scale2};
    for (int i = 0; i < 2; ++i) {
        // Clamped as a float before the conversion, because the size is later stored as int16_t: a
        // map 200 wide at scale 0.25 gives 50, and anything above 32767 stays at 32767.
        const auto w = int32_t(std::clamp(float(mapWidth) * scales[i], 0.0f, float(INT16_MAX)));
        const auto h = int32_t(std::clamp(float(mapHeight) * scales[i], 0.0f, float(INT16_MAX)));
        m_minimapScale[i] = scales[i];
        m_minimapWidth[i] = int16_t(w);
        m_minimapHeight[i] = int16_t(h);
        m_minimapCells[i] = std::make_unique<CMemRectBuffer>();
        // An image without area gets an empty cell buffer and no new sprite; the shading and the
        // zoomed draw test for the sprite.
        if (w <= 0 || h <= 0)
            continue;
        m_minimapSprites[i] = pureGfx_new(2, w, h);
        m_minimapSprites[i]->usFlags = minimapSpriteFlags(g_pixelLayout16.selector);
        m_minimapCells[i]->attach16(reinterpret_cast<uint16_t*>(m_minimapSprites[i]->pData), w, h);
    }
    m_minimapSplit = std::make_unique<CPureGfxSplitImg>();
    m_minimapChanged = false;
    return m_minimapSplit.get();
}

void CGfxEngineBrimel::minimapShadeTerrain(CMemRectBuffer* heights)
{
    if (!heights || !m_minimapSprites[1])
        return;
    if (isRecording()) {
        // Only the pointer is stored, so the heights must still exist when the command is run.
        record(GFXOP_MINIMAPSHADETERRAIN)->lParamA = CGfxPipeCmd::fromPtr(heights);
        return;
    }
    CMemRectBuffer& cells = *m_minimapCells[1];
    const uint16_t grey = g_pixelLayout16.greyUnit;
    auto at = [heights](int32_t i, int32_t j) { return int32_t(heights->get(i, j)); };
    for (int32_t j = 0; j < m_minimapHeight[1]; ++j) {
        for (int32_t i = 0; i < m_minimapWidth[1]; ++i) {
            // Each pixel averages the 2 x 2 heights starting one cell right and down, so the
            // height buffer is read up to index width + 1 and height + 1.
            const int32_t sum = at(i + 1, j + 1) + at(i + 2, j + 1) + at(i + 1, j + 2) + at(i + 2, j + 2);
            // Integer steps turn the average into a grey level: heights 80, 88, 96 and 104 sum to
            // 368, average 92, and give level 11 times the layout's grey unit.
            cells.set(i, j, uint16_t(sum / 4 / 8 * grey) | kOpaqueBit);
        }
    }
    gfxCachesForget(m_minimapSprites[1]);
}

void CGfxEngineBrimel::minimapUpload()
{
    if (!m_minimapChanged || !m_minimapSplit)
        return;
    // The changed flag stays set while recording, since the recorded upload tests it again when it
    // runs.
    if (isRecording()) {
        record(GFXOP_MINIMAPUPLOAD);
        return;
    }
    m_minimapSplit->setFromSprite(kMinimapPieceSize, m_minimapSprites[0]);
    m_minimapChanged = false;
}

void CGfxEngineBrimel::recordMinimapDraw(int16_t opcode, int32_t x, int32_t y, float k, float wx, float wy)
{
    CGfxPipeCmd* cmd = recordRect(opcode, x, y, 0, 0);
    // The command carries only a pointer to these three floats, so whoever runs it must read them
    // in the order k, wx, wy.
    auto* block = static_cast<float*>(m_pArena->alloc(int32_t(3 * sizeof(float))));
    block[0] = k;
    block[1] = wx;
    block[2] = wy;
    cmd->pParamB = CGfxPipeCmd::fromPtr(block);
}

void CGfxEngineBrimel::minimapDraw(int32_t x, int32_t y, float k, float wx, float wy)
{
    if (!m_minimapSplit)
        return;
    if (isRecording()) {
        recordMinimapDraw(GFXOP_MINIMAPDRAW, x, y, k, wx, wy);
        return;
    }
    // The pieces are cut when the upload runs, which may be in this very pipe: they enter the
    // texture caches here, where they are drawn, not when the draw was recorded.
    for (size_t i = 0; i < m_minimapSplit->size(); ++i)
        if (PUREGFX* piece = m_minimapSplit->getAt(i))
            cacheNow(piece);
    setScale(k, -1);
    setPivot(x, y);
    setColor(0xFFFFFFFF);
    setBlendFx(7);
    // Shifts the image so that map point (wx, wy) falls on (x, y): wx 100 at scale 0.5 puts the
    // left edge 50 pixels left of x.
    drawPureGfxSplitImg(m_minimapSplit.get(), float(x - int32_t(wx * m_minimapScale[0])),
                        float(y - int32_t(wy * m_minimapScale[0])), false);
    clearPivot();
    setScale(1, -1);
}

void CGfxEngineBrimel::minimapDrawZoomed(int32_t x, int32_t y, float k, float wx, float wy)
{
    if (!m_minimapSprites[1])
        return;
    if (isRecording()) {
        recordMinimapDraw(GFXOP_MINIMAPDRAWZOOMED, x, y, k, wx, wy);
        return;
    }
    cacheNow(m_minimapSprites[1]);
    setScale(k, -1);
    setPivot(x, y);
    const uint32_t topLeft = m_flags & GFXF_SCALETOPLEFT;
    m_flags |= GFXF_SCALETOPLEFT;
    setColor(0xFFFFFFFF);
    setBlendFx(2);
    drawPureGfx(m_minimapSprites[1], float(x) - wx * m_minimapScale[1], float(y) - wy * m_minimapScale[1], 0);
    // Puts back just this one bit, so changes the calls in between made to other flags survive.
    m_flags = (m_flags & ~GFXF_SCALETOPLEFT) | topLeft;
    clearPivot();
    setScale(1, -1);
}

void CGfxEngineBrimel::minimapTexCoords(float zoom, float x, float y, float& u0, float& v0, float& u1,
                                        float& v1) const
{
    // The window spans 1 / zoom of the texture, centred on the point and pushed back inside at the
    // edges. With zoom 4, x 100, scale 0.5 and width 200, the centre is 0.25 and u runs from 0.125
    // to 0.375. A zoom below 1 starts at 0 and ends beyond 1.
    const float e = zoom > 0 ? 1.0f / zoom : 1.0f;
    const float high = std::max(1.0f - e, 0.0f);
    const float w = m_minimapWidth[0] > 0 ? float(m_minimapWidth[0]) : 1.0f;
    const float h = m_minimapHeight[0] > 0 ? float(m_minimapHeight[0]) : 1.0f;
    u0 = std::clamp(x * m_minimapScale[0] / w - e / 2, 0.0f, high);
    v0 = std::clamp(y * m_minimapScale[0] / h - e / 2, 0.0f, high);
    u1 = u0 + e;
    v1 = v0 + e;
}

}  // namespace zq
