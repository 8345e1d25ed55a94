// Min-tiles of CGfxEngine: a cached 32 x 32 tile drawn alone or blended by a code whose low five
// bits are a level and the next three a mode.

#include "gfx/engine/gfxengine.h"

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/mintile.h"
#include "gfx/engine/partycolors.h"

namespace zq {

namespace {

constexpr int8_t kHiddenHeight = -113;

}  // namespace

// Lifts the recording bit while the tile is cached and its quad rebuilt, then restores the bit as
// it was found, so a call outside recording does not switch recording on. A failed cacheMinTile
// stops the condition before pCache is used.
void CGfxEngine::cacheTileNow(_MINTILE* tile) {
  const uint32_t recording = m_flags & GFXF_RECORDING;
  m_flags &= ~GFXF_RECORDING;
  if (cacheMinTile(tile) && !m_api->vcp_isRefValid(&tile->vcRef)) tile->pCache->rebuildQuad(tile);
  m_flags |= recording;
}

bool CGfxEngine::drawMinTile(_MINTILE* tile, int32_t x, int32_t y, float scale) {
  checkPrimary("drawMinTile");
  // Right and bottom edges are exclusive: at x = 100 and scale 1.5, a 32-pixel tile ends at 148.
  const auto x2 = static_cast<int32_t>(x + _MINTILE::kSize * scale);
  const auto y2 = static_cast<int32_t>(y + _MINTILE::kSize * scale);
  if (!tile || !isRectVisible(x, y, x2, y2)) return false;
  if (isRecording()) {
    cacheTileNow(tile);
    CGfxPipeCmd* cmd = recordDraw(GFXOP_DRAWMINTILE, x, y, x2 - x, y2 - y);
    cmd->pParamB = CGfxPipeCmd::fromPtr(tile);
    cmd->fX = scale;
    return true;
  }
  // The low byte of the flags is read as a signed number, so 0x8F gives -113. Such a tile counts
  // as drawn although nothing is rendered.
  if (static_cast<int8_t>(tile->usFlags & 0xFF) == kHiddenHeight) return true;
  if (tile->usFlags & MINTILE_PLACEHOLDER) {
    // A placeholder is drawn as a plain rectangle. The blend mode and first colour are saved and
    // put back, because drawMinTileBlended sets both before calling here. The rectangle's last
    // corner is inclusive, hence the - 1.
    const int16_t blend = m_deviceBlendMode;
    const uint32_t colour = m_colors[0];
    setColor(0x40000008);
    setBlendFx(113);
    drawRect(x, y, x2 - 1, y2 - 1);
    setColor(colour);
    setBlendFx(blend);
    return true;
  }
  if (!tile->pCacheTex) return false;
  // Cached while the frame was recorded; the vertex pool may have been discarded since.
  if (!m_api->vcp_isRefValid(&tile->vcRef)) {
    if (tile->pCache) tile->pCache->rebuildQuad(tile);
    if (!m_api->vcp_isRefValid(&tile->vcRef)) return false;
  }
  bindTexture(tile->pCacheTex);
  zqgapi& api = *m_api;
  if (scale == 1.0f) {
    api.mtx_loadTranslation(static_cast<float>(x), static_cast<float>(y), 0);
  } else {
    // Scaling comes before the translation, so x and y stay in screen pixels and are not scaled.
    api.mtx_loadScaling(scale, scale, 0);
    api.mtx_translate(static_cast<float>(x), static_cast<float>(y), 0);
  }
  api.pipe_setWorldMatrix();
  api.pipe_renderVC(&tile->vcRef, GAPI_PRIM_TRIANGLESTRIP);
  gfxCachesMinTileUsageNotify(tile);
  return true;
}

// Turns a blend code into one or more drawMinTile calls with a suitable colour and blend mode. The
// result is true for a non-null tile even when drawMinTile itself skips it, and the last colour
// and blend mode remain set.
bool CGfxEngine::drawMinTileBlended(_MINTILE* tile, int32_t x, int32_t y, int16_t code, float scale,
                                    bool useArgument) {
  checkPrimary("drawMinTileBlended");
  if (!tile) return false;
  if (isRecording() || (m_flags & GFXF_RECACHING)) cacheTileNow(tile);
  if (isRecording()) {
    CGfxPipeCmd* cmd = recordRect(GFXOP_DRAWMINTILEBLENDED, x, y, code, 0);
    cmd->pParamB = CGfxPipeCmd::fromPtr(tile);
    cmd->fX = scale;
    cmd->lParamA = useArgument ? 1 : 0;
    return true;
  }
  // The engine-wide blend replaces the code unless it is -1 or the caller insists on its own
  // argument.
  const int32_t used = !useArgument && m_minTileBlend != -1 ? m_minTileBlend : code;
  // Code 74 splits into mode 2 and level 10. The strength a then is 255 - 80 = 175; over the
  // levels 0 to 31 it runs from 255 down to 7.
  const int32_t level = used & 31, mode = (used >> 5) & 7;
  const uint32_t a = static_cast<uint32_t>(255 - 8 * level);
  const bool placeholder = (tile->usFlags & MINTILE_PLACEHOLDER) != 0;
  auto grey = [](uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; };
  auto draw = [&](uint32_t colour, int16_t blend) {
    setColor(colour);
    setBlendFx(blend);
    drawMinTile(tile, x, y, scale);
  };
  switch (mode) {
    case 0:
      if ((tile->usFlags & (MINTILE_1555 | MINTILE_4444)) && (tile->usFlags & MINTILE_DARKUNDER))
        draw(0xFF404040, 102);
      draw(a << 24 | 0xFFFFFF, 6);
      break;
    case 1:
      if (!placeholder) draw(grey(a), 5);
      break;
    case 2:
      if (!placeholder) draw(grey(a), 4);
      break;
    case 3:
      if (placeholder) {
        drawMinTile(tile, x, y, scale);
        break;
      }
      // The grey falls from 64 at level 0 to 4 at level 30; level 31 skips this pass.
      if ((tile->usFlags & MINTILE_1555) && level != 31) draw(grey(static_cast<uint32_t>(2 * (32 - level))), 102);
      // Draws the tile with the inverted level. A code of 0 to 31 selects mode 0, so the recursion
      // ends after one step: level 10 gives code 21 and alpha 87. Passing true keeps the
      // engine-wide blend from replacing that code.
      drawMinTileBlended(tile, x, y, static_cast<int16_t>(31 - level), scale, true);
      // Adds a pass in pure green that rises from 61 at level 0 to 91 at level 15, then falls from
      // 90 at level 16 to 0 at level 31.
      draw(0xFF000000u | static_cast<uint32_t>(level < 16 ? 2 * level + 61 : 6 * (31 - level)) << 8, 4);
      break;
    case 4:
      if (!placeholder) draw(partyColorScaledA(level), 4);
      break;
    case 5:
      draw(0xFFFF0000, 4);
      break;
    default:
      break;  // codes above 191 draw nothing
  }
  return true;
}

}  // namespace zq
