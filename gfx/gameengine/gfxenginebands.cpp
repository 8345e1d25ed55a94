// Sprites stretched along lines, rings and ground bands, and mesh sets, in the game's engine.
#include "gfx/gameengine/gfxenginebrimel.h"

#include <algorithm>
#include <cmath>

#include "gfx/engine/gfxcache.h"
#include "gfx/meshes/mesh.h"
#include "gfx/meshes/meshes.h"
#include "zqgen_lib/geometry/direction32.h"

namespace zq {

namespace {

constexpr float kTwoPi = 6.283185307f;
constexpr float kBandTilt = 60.0f;
constexpr uint32_t kMeshSetMark = 0x02;
constexpr uint32_t kMeshSetUnturned = 0x04;
// The number of cached strips; m_bandStrips needs at least this many slots.
constexpr int32_t kBandRing = 5;

// Converts to float before multiplying, as the square of a difference such as 50000 would overflow
// 32 bits.
float lengthOf(int32_t dx, int32_t dy) { return std::sqrt(float(dx) * float(dx) + float(dy) * float(dy)); }

}  // namespace

// Reverses the sense of the angle for mtx_rotateZ: a direction at 90 degrees gives 270.
float lineSpriteAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return 360.0f - CDirection32::vectorToAngle(float(x2 - x1), float(y2 - y1));
}

// ---------------------------------------------------------------------------------------------
// Mesh sets

void CGfxEngineBrimel::drawMeshes(CMeshes& meshes, int32_t index, int32_t x, int32_t y)
{
    // Comes before the index check, so the pipe is marked from the set's flags even when there is
    // no such mesh to draw.
    markPipe(uint8_t(meshes.lRenderFlags & kMeshSetMark));
    if (index < 0 || size_t(index) >= meshes.meshes.size())
        return;
    const bool rotate = !(meshes.lRenderFlags & kMeshSetUnturned);
    drawMeshAt(meshes.meshes[size_t(index)].get(), x, y, true, rotate, true);
}

// Resolves the set's name on its first draw, then draws like drawMeshes. Sets are remembered by
// address, so each object is resolved once on its own.
void CGfxEngineBrimel::drawMesh(CMeshes& meshes, int32_t index, int32_t x, int32_t y)
{
    if (std::find(m_resolvedMeshSets.begin(), m_resolvedMeshSets.end(), &meshes) == m_resolvedMeshSets.end()) {
        meshes.strName.getGfx(true);  // a failure is remembered by the name and not retried
        m_resolvedMeshSets.push_back(&meshes);
    }
    drawMeshes(meshes, index, x, y);
}

// ---------------------------------------------------------------------------------------------
// Band strips

const VCRef& CGfxEngineBrimel::getBandStrip(int32_t n, int32_t kind)
{
    n = std::max(n, 1);
    // Kind 1 with 8 segments gives 0x10008.
    const uint32_t key = uint32_t(kind) << 16 | uint32_t(n & 0xFFFF);
    auto build = [&](BandSlot& slot) {
        slot.key = key;
        slot.used = true;
        zqgapi& api = *m_api;
        // Two vertices for each of the n + 1 cross lines.
        api.vcp_initRef(&slot.ref, 0, 2 * n + 2);
        if (api.vcp_lock(&slot.ref) != 0)
            return;
        for (int32_t j = 0; j <= n; ++j) {
            const float t = float(j) / float(n);
            // Works out to sin(pi x t): the arch is 0 at both ends and 1 in the middle. With n = 4
            // the heights are 0, 0.71, 1, 0.71 and 0.
            const float z = kind == kBandArch
                                ? 2.0f * ((std::sin(kTwoPi * std::fmod(t * 0.5f, 1.0f)) + 1.0f) * 0.5f - 0.5f)
                                : 0.0f;
            api.vc_pos3(0, t, z);
            api.vc_pos3(1, t, z);
        }
        api.vc_reset();
        // Must visit the vertices in the same order as the loop above, so that each texture
        // coordinate meets its position.
        for (int32_t j = 0; j <= n; ++j) {
            const float t = float(j) / float(n);
            api.vc_uv(0, t);
            api.vc_uv(1, t);
        }
        api.vc_reset();
        api.vcp_unlock();
    };
    for (BandSlot& slot : m_bandStrips) {
        if (!slot.used || slot.key != key)
            continue;
        // The key still matches but the vertices are gone, so they are built again in the same
        // slot.
        if (!m_api->vcp_isRefValid(&slot.ref))
            build(slot);
        return slot.ref;
    }
    BandSlot& slot = m_bandStrips[m_bandStripPos];
    m_bandStripPos = (m_bandStripPos + 1) % kBandRing;
    build(slot);
    return slot.ref;
}

// ---------------------------------------------------------------------------------------------
// Sprites along lines and rings

CGfxPipeCmd* CGfxEngineBrimel::recordBand(int16_t opcode, PUREGFX* sprite, int32_t x1, int32_t y1, int32_t x2,
                                          int32_t y2, const GfxBandUV& uv)
{
    cacheNow(sprite);
    CGfxPipeCmd* cmd = recordRect(opcode, x1, y1, x2, y2);
    cmd->pParamB = CGfxPipeCmd::fromPtr(sprite);
    cmd->fX = uv.u0;
    cmd->fY = uv.v0;
    cmd->lParamC = CGfxPipeCmd::fromFloat(uv.u1);
    cmd->lParamD = CGfxPipeCmd::fromFloat(uv.repeat);
    return cmd;
}

bool CGfxEngineBrimel::bindBandSprite(const PUREGFX* sprite)
{
    if (!sprite || !sprite->lCacheTex)
        return false;
    bindTexture(sprite->lCacheTex->pCacheTex);
    return true;
}

// Maps the strip's 0..1 coordinates to u0..u1 across and to a run starting at v0 along the band.
// The run grows with length and shrinks with line width, so the sprite keeps its proportions.
void CGfxEngineBrimel::setBandTextureMatrix(const GfxBandUV& uv, float length)
{
    const float width = float(std::max(m_lineWidth, 1));
    const float span = uv.u1 - uv.u0;
    // A repeat of 0 counts as 1, which also keeps the division below defined.
    const float repeat = uv.repeat != 0 ? uv.repeat : 1.0f;
    // With span 0.25, width 32, length 512 and repeat 1 this is 64 / 32 x 2 = 4; a repeat of 2
    // stretches the sprite and gives 2.
    const float v = float(int16_t(span * 256.0f)) / width * (length / 256.0f) / repeat;
    zqgapi& api = *m_api;
    api.mtx_loadScaling(span, v, 1);
    api.mtx_translate2D(uv.u0, uv.v0);
    api.pipe_setTextureMatrix();
}

bool CGfxEngineBrimel::drawPureGfxAlongLine(PUREGFX* sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                            const GfxBandUV& uv)
{
    if (!sprite)
        return false;
    // While recording, true only means the command was stored; whether the sprite can be bound
    // shows at replay.
    if (isRecording()) {
        recordBand(GFXOP_DRAWPUREGFXALONGLINE, sprite, x1, y1, x2, y2, uv);
        return true;
    }
    if (!bindBandSprite(sprite))
        return false;
    const float width = float(std::max(m_lineWidth, 1));
    const float length = lengthOf(x2 - x1, y2 - y1);
    zqgapi& api = *m_api;
    api.mtx_loadScaling(width, length, 1);
    // Moving by half the width before the turn puts the line in the middle of the sprite and its
    // start on the turning point; only then is it moved to (x1, y1).
    api.mtx_translate(-width / 2, 0, 0);
    api.mtx_rotateZ(lineSpriteAngle(x1, y1, x2, y2));
    api.mtx_translate(float(x1), float(y1), 0);
    api.pipe_setWorldMatrix();
    setBandTextureMatrix(uv, length);
    api.pipe_renderVC(&sharedShape(0), GAPI_PRIM_TRIANGLESTRIP);
    // The texture matrix stays set between draws, so it goes back to identity or the next shape
    // would take this band's scale.
    api.mtx_loadIdentity();
    api.pipe_setTextureMatrix();
    return true;
}

bool CGfxEngineBrimel::drawPureGfxRing(PUREGFX* sprite, int32_t x, int32_t y, int32_t radius, int32_t segments,
                                       float vertical, const GfxBandUV& uv)
{
    if (!sprite)
        return false;
    if (isRecording()) {
        // The slots for the second point carry radius and segments here, and executeBand hands
        // them back in that order.
        CGfxPipeCmd* cmd = recordBand(GFXOP_DRAWPUREGFXRING, sprite, x, y, radius, segments, uv);
        cmd->lParamA = CGfxPipeCmd::fromFloat(vertical);
        return true;
    }
    if (!bindBandSprite(sprite))
        return false;
    const int32_t width = std::max(m_lineWidth, 1);
    // Half the line width goes to each side of the radius: radius 100 and width 10 give 95 to 105.
    // A width of 1 leaves both radii equal.
    const int32_t inner = width == 1 ? radius : radius - width / 2;
    const int32_t outer = width == 1 ? radius : radius + width / 2;
    int32_t kind = GAPI_PRIM_TRIANGLESTRIP;
    // 32 segments pass 7 to circleShape; fewer than 8 pass 0.
    const VCRef& ring = circleShape(inner, outer, std::max((segments - 4) / 4, 0), 0, kind);
    zqgapi& api = *m_api;
    // Only y takes the extra factor, so a vertical of 0.5 flattens the ring to an ellipse half as
    // high.
    api.mtx_loadScaling(m_meshScale, m_meshScale * vertical, m_meshScale);
    api.mtx_translate(float(x), float(y), 0);
    api.pipe_setWorldMatrix();
    // The texture runs along the circumference at the nominal radius, whatever vertical is.
    setBandTextureMatrix(uv, kTwoPi * float(radius));
    api.pipe_renderVC(&ring, kind);
    api.mtx_loadIdentity();
    api.pipe_setTextureMatrix();
    return true;
}

bool CGfxEngineBrimel::drawPureGfxTiledLine(PUREGFX* sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                            int16_t segments, int16_t kind, const GfxBandUV& uv)
{
    if (!sprite)
        return false;
    if (isRecording()) {
        CGfxPipeCmd* cmd = recordBand(GFXOP_DRAWPUREGFXTILEDLINE, sprite, x1, y1, x2, y2, uv);
        // The casts to 16 bits keep a negative segments value from spreading into the bits of
        // kind.
        cmd->lParamA = uintptr_t(uint16_t(kind)) << 16 | uint16_t(segments);
        return true;
    }
    if (!bindBandSprite(sprite))
        return false;
    const float width = float(std::max(m_lineWidth, 1));
    const float length = lengthOf(x2 - x1, y2 - y1);
    const float angle = lineSpriteAngle(x1, y1, x2, y2);
    // The tilt below halves y, as cos 60 is 0.5, so the width is made up for by direction: factor
    // 1 at angle 0, 1.5 at 45 and 2 at 90, where the width lies along y.
    const float across = (2.0f - std::fabs(std::fmod(angle, 180.0f) - 90.0f) / 90.0f) * width;
    const VCRef& strip = getBandStrip(segments, kind);
    zqgapi& api = *m_api;
    api.mtx_loadScaling(across, length, -m_meshScale);
    api.mtx_translate(-across / 2, 0, 0);
    // Turned first and tilted after, so bands of every direction lie in the same tilted plane.
    api.mtx_rotateZ(angle);
    api.mtx_rotateX(kBandTilt);
    api.mtx_translate(float(x1), float(y1), 0);
    api.pipe_setWorldMatrix();
    setBandTextureMatrix(uv, length);
    api.pipe_renderVC(&strip, GAPI_PRIM_TRIANGLESTRIP);
    api.mtx_loadIdentity();
    api.pipe_setTextureMatrix();
    return true;
}

// Replays a recorded band by calling the method that recorded it. The engine must not be recording
// at that point, or the call would only store the command again.
void CGfxEngineBrimel::executeBand(const CGfxPipeCmd* cmd)
{
    auto* sprite = CGfxPipeCmd::asPtr<PUREGFX>(cmd->pParamB);
    const GfxBandUV uv{cmd->fX, cmd->fY, CGfxPipeCmd::asFloat(cmd->lParamC), CGfxPipeCmd::asFloat(cmd->lParamD)};
    switch (cmd->sOpcode) {
        case GFXOP_DRAWPUREGFXALONGLINE:
            drawPureGfxAlongLine(sprite, cmd->sX, cmd->sY, cmd->sW, cmd->sH, uv);
            break;
        case GFXOP_DRAWPUREGFXRING:
            drawPureGfxRing(sprite, cmd->sX, cmd->sY, cmd->sW, cmd->sH, CGfxPipeCmd::asFloat(cmd->lParamA), uv);
            break;
        // Any opcode without a case of its own is read as a tiled line, so a new band opcode needs
        // its case above.
        default: {
            const auto packed = uint32_t(cmd->lParamA);
            drawPureGfxTiledLine(sprite, cmd->sX, cmd->sY, cmd->sW, cmd->sH, int16_t(packed & 0xFFFF),
                                 int16_t(packed >> 16), uv);
            break;
        }
    }
}

}  // namespace zq
