// Sprites, shadows, split images and texts of CGfxEngine. While recording a call places its
// sprites in the texture caches at once (recording switched off for the moment) and records one
// command; replayed, it binds the sprite's cache texture and draws the sprite's cached quad placed
// by the world matrix.

#include "gfx/engine/gfxengine.h"

#include <cmath>
#include <cstring>

#include "gfx/engine/gfxcache.h"
#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "zqgen_lib/containers/fastmem.h"

namespace zq {

namespace {

// Distance between tab stops, in characters.
constexpr int32_t kTabColumns = 4;

}  // namespace

// Gets a sprite into a cache texture in the middle of recording. The recording bit is cleared so
// that engine calls made while caching execute instead of landing in the pipe, and is then put
// back as it was. Null means the sprite could not be cached.
GfxCacheSlot* CGfxEngine::cacheNow(PUREGFX* sprite) {
  const uint32_t recording = m_flags & GFXF_RECORDING;
  m_flags &= ~GFXF_RECORDING;
  GfxCacheSlot* slot = cachePureGfx(sprite);
  // A sprite can still be in its texture while its vertices are gone; in that case just the quad
  // is rebuilt.
  if (slot && !m_api->vcp_isRefValid(&slot->vcRef) && sprite->pCache) sprite->pCache->rebuildQuad(sprite);
  m_flags |= recording;
  return slot;
}

void CGfxEngine::bindTexture(const TextureRef* texture) {
  // Skips the device call when the texture is already bound, which relies on m_pBoundTexture
  // matching the device.
  if (texture == m_pBoundTexture) return;
  m_api->pipe_setTexture(texture);
  m_pBoundTexture = texture;
}

bool CGfxEngine::drawPureGfxAt(PUREGFX* sprite, int32_t x, int32_t y) {
  return drawPureGfx(sprite, static_cast<float>(x), static_cast<float>(y), 0);
}

bool CGfxEngine::drawPureGfx(PUREGFX* sprite, float x, float y, uint8_t flag) {
  checkPrimary("drawPureGfx");
  if (!sprite) return false;
  const auto ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
  if (!isPureGfxVisible(sprite, ix, iy)) return false;
  // An effect hands the whole draw to the callback. The flag keeps sprites that the callback draws
  // from entering it again, which would recurse without end. This stands before the recording
  // branch, so during recording the callback's own draws are what gets recorded.
  if (m_effectMode != 0 && m_effectCallback && !(m_flags & GFXF_INCALLBACK)) {
    m_flags |= GFXF_INCALLBACK;
    m_effectCallback(this, sprite, ix, iy, m_effectMode, m_effectParam);
    m_flags &= ~GFXF_INCALLBACK;
    return true;
  }
  if (isRecording()) {
    // Caching happens before the command is recorded, so a sprite that finds no room leaves no
    // command behind.
    if (!cacheNow(sprite)) return false;
    // The sprite's offset is added here, because drawCachedSprite places the quad without it. fX
    // and fY keep the fraction that the integer rectangle loses.
    const float fx = x + sprite->sOffX, fy = y + sprite->sOffY;
    CGfxPipeCmd* cmd = recordDraw(GFXOP_DRAWPUREGFX, static_cast<int32_t>(fx), static_cast<int32_t>(fy),
                                  sprite->sWidth, sprite->sHeight);
    cmd->fX = fx;
    cmd->fY = fy;
    cmd->pParamB = CGfxPipeCmd::fromPtr(sprite);
    cmd->lParamA = flag;
    return true;
  }
  return drawCachedSprite(sprite, x, y);
}

bool CGfxEngine::drawCachedSprite(const PUREGFX* sprite, float x, float y) {
  const GfxCacheSlot* slot = sprite->lCacheTex;
  if (!sprite->pCache || !slot) return false;
  // A frame replays what it recorded after other draws may have filled the vertex pool, which
  // discards every vertex in it: the quad is placed again when that happened since it was cached.
  if (!m_api->vcp_isRefValid(&slot->vcRef)) {
    sprite->pCache->rebuildQuad(sprite);
    if (!m_api->vcp_isRefValid(&slot->vcRef)) return false;
  }
  bindTexture(slot->pCacheTex);
  zqgapi& api = *m_api;
  api.mtx_loadIdentity();
  const float w = sprite->sWidth, h = sprite->sHeight;
  if (m_flags & GFXF_SCALE) {
    if (m_flags & GFXF_PIVOT) {
      // Scales about a fixed screen point: the last two translations together move the pivot back
      // to its place. With pivot 100, scale 2 and the sprite at 110, the left edge lands at 120,
      // twice as far from the pivot.
      api.mtx_translate(x - m_pivotX, y - m_pivotY, 0);
      api.mtx_scale(m_scaleX, m_scaleY, 0);
      api.mtx_translate(m_pivotX - x, m_pivotY - y, 0);
    } else if (m_flags & GFXF_SCALETOPLEFT) {
      // The quad starts at the origin, so scaling without a shift keeps its top left corner at x,
      // y.
      api.mtx_scale(m_scaleX, m_scaleY, 0);
    } else {
      // Scales about the sprite's centre: 32 pixels wide at x 50 with scale 2 covers 34 to 98.
      api.mtx_translate(-w / 2, -h / 2, 0);
      api.mtx_scale(m_scaleX, m_scaleY, 0);
      api.mtx_translate(w / 2, h / 2, 0);
    }
  } else if ((m_flags & GFXF_INFLATE) && w > 0 && h > 0) {
    api.mtx_translate(-w / 2, -h / 2, 0);
    // The factor adds m_inflateX pixels on either side: width 32 with 4 gives 1.25, which is 40
    // pixels.
    api.mtx_scale(1 + 2 * m_inflateX / w, 1 + 2 * m_inflateY / h, 0);
    api.mtx_translate(w / 2, h / 2, 0);
  }
  api.mtx_translate(x, y, 0);
  api.pipe_setWorldMatrix();
  api.pipe_renderVC(&slot->vcRef, GAPI_PRIM_TRIANGLESTRIP);
  return true;
}

// Draws the sprite at three times its size as a shadow, which is why offsets and size are tripled
// in the recorded rectangle. A level below 1 turns shadows off, in recording as well.
bool CGfxEngine::drawPureGfxShadow(PUREGFX* sprite, int32_t x, int32_t y) {
  checkPrimary("drawPureGfxShadow");
  if (!sprite || m_shadowLevel < 1) return false;
  if (isRecording()) {
    if (!cacheNow(sprite)) return false;
    CGfxPipeCmd* cmd = recordDraw(GFXOP_DRAWPUREGFXSHADOW, x + 3 * sprite->sOffX, y + 3 * sprite->sOffY,
                                  3 * sprite->sWidth - 1, 3 * sprite->sHeight - 1);
    cmd->pParamB = CGfxPipeCmd::fromPtr(sprite);
    return true;
  }
  const uint32_t level = static_cast<uint32_t>(m_shadowLevel) & 0xFF;
  setBlendFx(2);
  // The level becomes an opaque grey: 128 gives 0xFF808080.
  setColor(0xFF000000u | level << 16 | level << 8 | level);
  // Scaling from the top left keeps the enlarged sprite's corner at x, y; popScale brings back the
  // earlier scale and mode.
  pushScale(3.0f, 3.0f, true);
  const bool drawn = drawPureGfx(sprite, static_cast<float>(x), static_cast<float>(y), 0);
  popScale();
  return drawn;
}

bool CGfxEngine::drawPureGfxSplitImg(CPureGfxSplitImg* image, float x, float y, bool tiled) {
  checkPrimary("drawPureGfxSplitImg");
  if (!image) return false;
  if (isRecording()) {
    // The pieces are cached before the one command is recorded; if one fails, the image is not
    // recorded at all.
    for (size_t i = 0; i < image->size(); ++i)
      if (PUREGFX* piece = image->getAt(i); piece && !cacheNow(piece)) return false;
    CGfxPipeCmd* cmd = record(GFXOP_DRAWPUREGFXSPLITIMG);
    cmd->pParamB = CGfxPipeCmd::fromPtr(image);
    cmd->fX = x;
    cmd->fY = y;
    cmd->lParamA = tiled ? 1 : 0;
    return true;
  }
  const int32_t s = image->sPieceSize;
  if (s <= 0 || image->sRows <= 0 || image->sCols <= 0) return false;
  bool drawn = false;
  auto draw = [&](int32_t piece, float px, float py) {
    // Catches the -1 that the tiled loop passes for a place before the image's start, as well as
    // images holding fewer pieces than rows times columns.
    if (piece < 0 || static_cast<size_t>(piece) >= image->size()) return;
    if (PUREGFX* sprite = image->getAt(static_cast<size_t>(piece))) drawn = drawPureGfx(sprite, px, py, 0);
  };
  if (!tiled) {
    for (int32_t r = 0; r < image->sRows; ++r)
      for (int32_t c = 0; c < image->sCols; ++c) draw(r * image->sCols + c, x + c * s, y + r * s);
    return drawn;
  }
  const float fx = (m_viewX - x) / s, fy = (m_viewY - y) / s;
  // Two pieces more than fit in the view: 640 pixels at piece size 64 give 12 columns.
  const int32_t columns = m_viewW / s + 2, rows = m_viewH / s + 2;
  for (int32_t i = 0; i < columns; ++i)
    for (int32_t j = 0; j < rows; ++j) {
      // The remainder wraps the image around. It keeps the sign of its left side, so places above
      // or left of the image come out negative and are skipped.
      const int32_t r = (static_cast<int32_t>(fy) + j) % image->sRows;
      const int32_t c = (static_cast<int32_t>(fx) + i) % image->sCols;
      const int32_t piece = r < 0 || c < 0 ? -1 : r * image->sCols + c;
      draw(piece, x + (fx + i) * s, y + (fy + j) * s);
    }
  return drawn;
}

PUREGFX* CGfxEngine::glyphOf(uint8_t code) const {
  return m_pFont ? m_pFont->glyph(code) : nullptr;
}

bool CGfxEngine::drawText(const char* text, int32_t x, int32_t y) {
  checkPrimary("drawText");
  if (!text) return false;
  if (isRecording()) {
    // Glyphs are cached from the font in force now; tabs and line ends have no picture. A glyph
    // that cannot be cached does not stop the text from being recorded.
    for (const char* p = text; *p; ++p) {
      const auto code = static_cast<uint8_t>(*p);
      if (code == '\t' || code == '\n') continue;
      if (PUREGFX* glyph = glyphOf(code)) cacheNow(glyph);
    }
    const size_t length = std::strlen(text) + 1;
    // The text is copied, with its terminator, because the caller's buffer may change before the
    // frame is replayed.
    char* copy = static_cast<char*>(m_pArena->alloc(length));
    std::memcpy(copy, text, length);
    CGfxPipeCmd* cmd = record(GFXOP_DRAWTEXT);
    cmd->lParamA = CGfxPipeCmd::fromPtr(copy);
    cmd->sX = static_cast<int16_t>(x);
    cmd->sY = static_cast<int16_t>(y);
    return true;
  }
  if (!m_pFont) return false;
  // The effect is taken off while the glyphs are drawn, since drawPureGfx would pass each of them
  // to the effect callback.
  const uint32_t mode = m_effectMode;
  const uintptr_t parameter = m_effectParam;
  if (mode == GFXFX_SHADOWEDTEXT) {
    const int16_t blend = m_deviceBlendMode;
    const uint32_t colour = m_colors[0];
    setBlendFx(5);
    setColor(0xFF808080);
    const auto p = static_cast<int32_t>(parameter);
    setPureGfxEffectNow(0, 0);
    // The shadow goes under the text, shifted right and down by the parameter plus one: parameter
    // 1 gives two pixels.
    drawGlyphs(text, x + p + 1, y + p + 1);
    setColor(colour);
    setBlendFx(blend);
  }
  setPureGfxEffectNow(0, 0);
  const bool drawn = drawGlyphs(text, x, y);
  // This cannot be refused by the priority rule in setPureGfxEffectNow, because the mode is 0 at
  // this point.
  setPureGfxEffectNow(mode, parameter);
  return drawn;
}

bool CGfxEngine::drawGlyphs(const char* text, int32_t x, int32_t y) {
  const CFont& font = *m_pFont;
  // A proportional font has no fixed width, so its tabs use the average one.
  const int32_t tabWidth = font.fixedWidth() != 0 ? font.fixedWidth() : font.averageWidth();
  int32_t px = x, py = y, column = 0;
  for (const char* p = text; *p; ++p) {
    const auto code = static_cast<uint8_t>(*p);
    if (code == '\t') {
      // Moves to the next stop, by at least one column: column 5 advances 3 to column 8, column 4
      // advances 4.
      const int32_t columns = kTabColumns - column % kTabColumns;
      px += columns * tabWidth;
      column += columns;
      continue;
    }
    if (code == '\n') {
      px = x;
      py += font.getLineHeight();
      column = 0;
      continue;
    }
    if (PUREGFX* glyph = font.glyph(code))
      drawPureGfx(glyph, static_cast<float>(px + glyph->sOffX), static_cast<float>(py + glyph->sOffY), 0);
    // The position also advances for a code without a glyph, leaving a gap as wide as that
    // character.
    px += font.fixedWidth() != 0 ? font.fixedWidth() : font.getCharWidth(code);
    ++column;
  }
  return true;
}

}  // namespace zq
