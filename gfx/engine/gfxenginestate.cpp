// The state commands of CGfxEngine: what each does when it executes, and what it records.

#include <cmath>

#include "gfx/engine/gfxengine.h"
#include "zqgen_lib/containers/fastmem.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

namespace {

// The render type of each blend mode, indexed by the mode (0 to 113); -1 where there is none.
constexpr int8_t kNone = -1;
constexpr int8_t kBlendRenderTypes[114] = {
    12, 21, 22, 14, 23, 24, 25, 10, 13, 11,                                                      // 0-9
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,                        // 10-19
    32, 35, 36, 34, 37, 38, 39, 30, 33, 31,                                                      // 20-29
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,                        // 30-39
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,                        // 40-49
    2, 1, 0, 3, kNone, kNone, kNone, kNone, kNone, kNone,                                        // 50-59
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,                        // 60-69
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,                        // 70-79
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,                        // 80-89
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,                        // 90-99
    kNone, kNone, 16, kNone, kNone, kNone, kNone, kNone, kNone, kNone,                           // 100-109
    7, 5, 6, 8,                                                                                  // 110-113
};

// Brings an angle into the range from 0 up to but not including 360: 370 gives 10, -30 gives 330.
float foldAngle(float angle) {
  if (angle >= 0) return std::fmod(angle, 360.0f);
  // fmod keeps the sign, so a full turn is added to negative results. For -360, or a tiny negative
  // angle that rounds up, the sum is exactly 360 and has to become 0.
  const float folded = std::fmod(angle, 360.0f) + 360.0f;
  return folded == 360.0f ? 0.0f : folded;
}

// The bit pattern of a float, for the state stack, which holds 32-bit values.
uint32_t floatBits(float v) { return static_cast<uint32_t>(CGfxPipeCmd::fromFloat(v)); }

}  // namespace

// Gives -1 both for modes outside the table and for unused entries inside it, so callers need a
// single test.
int32_t CGfxEngine::blendModeRenderType(int32_t mode) {
  if (mode < 0 || mode >= 114) return -1;
  return kBlendRenderTypes[mode];
}

void CGfxEngine::setBlendFx(int16_t mode) {
  // Recording leaves the device's mode alone and keeps the recorded one in a member of its own.
  // Otherwise the comparison below would be made against a mode the device has not reached yet.
  if (isRecording()) {
    record(GFXOP_SETBLENDFX)->lParamA = CGfxPipeCmd::fromInt(mode);
    m_recordBlendMode = mode;
    return;
  }
  if (mode == m_deviceBlendMode || (m_debugSwitch & GFXDBG_NODEVICESTATE)) return;
  m_deviceBlendMode = mode;
  const int32_t type = blendModeRenderType(mode);
  // A mode without a render type is still remembered as current, but the device keeps the type it
  // had.
  if (type >= 0) m_api->pipe_setRenderType(type);
}

void CGfxEngine::resetBlendFx() {
  // No table mode is -1, so the next call cannot be skipped as unchanged and really sends the
  // render type again.
  m_deviceBlendMode = -1;
  setBlendFx(110);
}

void CGfxEngine::setColor(uint32_t argb) {
  // A plain colour ends both gradients, so drawRect goes back to the shared quad. Unlike the blend
  // mode, the colours are updated while recording too.
  m_flags &= ~(GFXF_COLORS4 | GFXF_CENTERCOLOR);
  for (int i = 0; i < 4; ++i) m_colors[i] = argb;
  if (isRecording()) {
    record(GFXOP_SETCOLOR)->lParamA = argb;
    return;
  }
  if (!(m_debugSwitch & GFXDBG_NODEVICESTATE)) m_api->pipe_setColor(argb);
}

// Nothing goes to the device here: drawRect builds the four colours into the vertices through
// colorRect. The centre flag is cleared because drawRect would prefer it.
void CGfxEngine::setColors4(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
  m_colors[0] = tl;
  m_colors[1] = tr;
  m_colors[2] = bl;
  m_colors[3] = br;
  m_flags &= ~GFXF_CENTERCOLOR;
  m_flags |= GFXF_COLORS4;
  if (isRecording()) recordColors(GFXOP_SETCOLORS4, 4);
}

void CGfxEngine::setColorsCenter(uint32_t centre, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
  // The centre comes first and shifts the corners up by one compared with setColors4; the fan in
  // colorRect depends on this order.
  m_colors[0] = centre;
  m_colors[1] = tl;
  m_colors[2] = tr;
  m_colors[3] = bl;
  m_colors[4] = br;
  m_flags &= ~GFXF_COLORS4;
  m_flags |= GFXF_CENTERCOLOR;
  if (isRecording()) recordColors(GFXOP_SETCOLORSCENTER, 5);
}

// Copies the first count colours into the arena, so later colour changes do not reach this
// command. The setter must have filled m_colors before calling.
void CGfxEngine::recordColors(int16_t opcode, int count) {
  CGfxPipeCmd* cmd = record(opcode);
  auto* block = static_cast<uint32_t*>(m_pArena->alloc(count * static_cast<int32_t>(sizeof(uint32_t))));
  for (int i = 0; i < count; ++i) block[i] = m_colors[i];
  cmd->pParamB = CGfxPipeCmd::fromPtr(block);
}

void CGfxEngine::setLineWidth(int32_t width) {
  // Widths below 1 become 1. The command carries the width as it was given.
  m_lineWidth = width > 1 ? width : 1;
  if (isRecording()) record(GFXOP_SETLINEWIDTH)->lParamA = CGfxPipeCmd::fromInt(width);
}

void CGfxEngine::setViewportNow(int32_t x, int32_t y, int32_t w, int32_t h) {
  m_viewX = x;
  m_viewY = y;
  m_viewW = w;
  m_viewH = h;
  // Right and bottom are the last pixels inside: x 10 with width 100 gives 109.
  m_viewR = x + w - 1;
  m_viewB = y + h - 1;
  zqgapi_common& api = *m_api;
  api.pipe_setViewPort(x, y, w, h);
  // Maps view pixels to the device's -1 to 1 range: move the view's corner to the origin, scale by
  // 2 / size with y flipped, then shift. For a 640 by 480 view at the origin, x 0 becomes -1 and
  // 640 becomes 1, while y 0 becomes 1 and 480 becomes -1.
  api.mtx_loadTranslation(static_cast<float>(-x), static_cast<float>(-y), 0);
  api.mtx_scale(2.0f / static_cast<float>(w), -2.0f / static_cast<float>(h), 1);
  api.mtx_translate(-1, 1, 0);
  api.pipe_setProjectionMatrix();
  api.mtx_loadScaling(1, 1, 0);
  api.pipe_setViewMatrix();
}

bool CGfxEngine::setViewport(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
  // The command keeps the rectangle before clipping. Execution then continues, so the viewport
  // also changes during recording.
  if (isRecording()) recordRect(GFXOP_SETVIEWPORT, x, y, w, h)->lParamA = flags;
  // This flag bit leaves out the clipping at the right and bottom screen edges; the left and top
  // are cut either way.
  if (!(flags & 0x40000000)) {
    if (x + w > m_screenWidth) w = m_screenWidth - x;
    if (y + h > m_screenHeight) h = m_screenHeight - y;
  }
  if (x < 0) {
    // x is negative, so this takes the hidden part off the width. On a 640 screen, x -20 with
    // width 700 is first cut to 660 and then to 640 at x 0.
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  // Nothing is left to show: the viewport in force stays.
  if (w <= 0 || h <= 0) return false;
  setViewportNow(x, y, w, h);

  if ((m_flags & GFXF_PRIMARY) && (m_flags & GFXF_EXECUTING) && (m_flags & GFXF_SHOWDRAWRECTS)) {
    // The outline drawing below changes these three states, so they wait on the state stack and
    // are popped in reverse order.
    pushState(m_colors[0]);
    pushState(static_cast<uint32_t>(m_lineWidth));
    pushState(static_cast<uint32_t>(static_cast<int32_t>(m_deviceBlendMode)));
    setBlendFx(111);
    setColor(0xFF000080);
    setLineWidth(2);
    drawFrame(m_viewX, m_viewY, m_viewR, m_viewB, 0);
    setLineWidth(1);
    drawFrame(m_viewX, m_viewY, m_viewR, m_viewB, 0);
    setBlendFx(static_cast<int16_t>(popState()));
    m_lineWidth = popState();
    const auto first = static_cast<uint32_t>(popState());
    for (int i = 0; i < 4; ++i) m_colors[i] = first;
  }
  return true;
}

void CGfxEngine::setViewportFull() { setViewport(0, 0, m_screenWidth, m_screenHeight, 0); }

void CGfxEngine::pushViewport(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
  const bool recording = isRecording();
  if (recording) recordRect(GFXOP_PUSHVIEWPORT, x, y, w, h)->lParamA = flags;
  // popViewport takes these four off in reverse; both sides must change together.
  pushState(static_cast<uint32_t>(m_viewX));
  pushState(static_cast<uint32_t>(m_viewY));
  pushState(static_cast<uint32_t>(m_viewW));
  pushState(static_cast<uint32_t>(m_viewH));
  // Applied at once; the command above already stands for it in the pipe.
  m_flags &= ~GFXF_RECORDING;
  setViewport(x, y, w, h, flags);
  if (recording) m_flags |= GFXF_RECORDING;
}

void CGfxEngine::popViewport(uint32_t flags) {
  const bool recording = isRecording();
  if (recording) record(GFXOP_POPVIEWPORT)->lParamA = flags;
  // On an empty stack the pops give -1, which makes a negative size, and setViewport then leaves
  // the current viewport in place.
  const int32_t h = popState();
  const int32_t w = popState();
  const int32_t y = popState();
  const int32_t x = popState();
  m_flags &= ~GFXF_RECORDING;
  setViewport(x, y, w, h, flags);
  if (recording) m_flags |= GFXF_RECORDING;
}

void CGfxEngine::setShadowLevel(int16_t level) {
  // -1 stands for the default level, 128.
  if (level == -1) level = 128;
  // Set during recording too, since drawPureGfxShadow tests the level before it records.
  m_shadowLevel = level;
  if (isRecording()) record(GFXOP_SETSHADOWLEVEL)->sW = level;
}

void CGfxEngine::setShadowLevelF(float fraction) {
  // 1.0 corresponds to level 128 and 0.5 to 64. Negative fractions become 0 and so cannot hit the
  // -1 that means the default.
  setShadowLevel(fraction < 0 ? 0 : static_cast<int16_t>(fraction * 128.0f));
}

void CGfxEngine::setScale(float x, float y) {
  if (isRecording()) {
    recordPair(GFXOP_SETSCALE, CGfxPipeCmd::fromFloat(x), CGfxPipeCmd::fromFloat(y));
    return;
  }
  // A y of -1 means the same factor as x. The pair is recorded unresolved, and this happens on
  // execution.
  if (y == -1.0f) y = x;
  m_scaleX = x;
  m_scaleY = y;
  setSizeMode(GFXF_SCALE, x == 1.0f && y == 1.0f);
}

void CGfxEngine::setSizeMode(uint32_t mode, bool neutral) {
  // Scale and inflation exclude each other, and the later call wins. Even a neutral one clears
  // both, so setInflate(0, 0) also switches an active scale off.
  m_flags &= ~(GFXF_SCALE | GFXF_INFLATE);
  if (!neutral) m_flags |= mode;
}

void CGfxEngine::setInflate(int32_t x, int32_t y) {
  if (isRecording()) {
    recordPair(GFXOP_SETINFLATE, CGfxPipeCmd::fromInt(x), CGfxPipeCmd::fromInt(y));
    return;
  }
  // 0x10000 means the same amount as x. Negative amounts are usable values that shrink, so -1
  // could not serve as the marker here.
  if (y == 0x10000) y = x;
  m_inflateX = x;
  m_inflateY = y;
  setSizeMode(GFXF_INFLATE, x == 0 && y == 0);
}

void CGfxEngine::setPivot(int32_t x, int32_t y) {
  if (isRecording()) {
    // Both coordinates share one parameter as 16-bit halves, y in the upper: x -1 and y 2 give
    // 0x2FFFF. The casts through uint16_t keep a negative x from spilling into y.
    record(GFXOP_SETPIVOT)->lParamA = (static_cast<uintptr_t>(static_cast<uint16_t>(y)) << 16) |
                                      static_cast<uint16_t>(x);
    return;
  }
  m_pivotX = static_cast<float>(x);
  m_pivotY = static_cast<float>(y);
  // The pivot takes effect in drawCachedSprite when a scale is set, and then comes before the top
  // left mode.
  m_flags |= GFXF_PIVOT;
}

void CGfxEngine::clearPivot() {
  if (isRecording()) {
    record(GFXOP_CLEARPIVOT);
    return;
  }
  m_flags &= ~GFXF_PIVOT;
}

void CGfxEngine::pushScale(float x, float y, bool topLeft) {
  if (isRecording()) {
    recordPair(GFXOP_PUSHSCALE, CGfxPipeCmd::fromFloat(x), CGfxPipeCmd::fromFloat(y))->sW = topLeft ? 1 : 0;
    return;
  }
  // Pushed as x, y, then the top left flag; popScale reads them in the opposite order.
  pushState(floatBits(m_scaleX));
  pushState(floatBits(m_scaleY));
  pushState((m_flags & GFXF_SCALETOPLEFT) ? 1u : 0u);
  if (topLeft) m_flags |= GFXF_SCALETOPLEFT;
  else m_flags &= ~GFXF_SCALETOPLEFT;
  setScale(x, y);
}

void CGfxEngine::popScale() {
  if (isRecording()) {
    record(GFXOP_POPSCALE);
    return;
  }
  if (popState() != 0) m_flags |= GFXF_SCALETOPLEFT;  // an empty stack gives -1: set
  else m_flags &= ~GFXF_SCALETOPLEFT;
  // y was pushed after x, so it comes off first.
  const float y = popStateF();
  const float x = popStateF();
  setScale(x, y);
}

void CGfxEngine::pushInflate(int32_t x, int32_t y) {
  if (isRecording()) {
    recordPair(GFXOP_PUSHINFLATE, CGfxPipeCmd::fromInt(x), CGfxPipeCmd::fromInt(y));
    return;
  }
  pushState(static_cast<uint32_t>(m_inflateX));
  pushState(static_cast<uint32_t>(m_inflateY));
  setInflate(x, y);
}

void CGfxEngine::popInflate() {
  if (isRecording()) {
    record(GFXOP_POPINFLATE);
    return;
  }
  const int32_t y = popState();
  const int32_t x = popState();
  setInflate(x, y);
}

void CGfxEngine::setPureGfxEffectNow(uint32_t mode, uintptr_t parameter) {
  if (mode == GFXFX_OUTLINEDTEXT) mode = 0;
  // An effect set without a parameter keeps priority over effects that bring one.
  if (m_effectMode != 0 && m_effectParam == 0 && parameter != 0) return;
  m_effectMode = mode;
  m_effectParam = parameter;
}

void CGfxEngine::setPureGfxEffect(uint32_t mode, uintptr_t parameter) {
  if (isRecording()) {
    recordPair(GFXOP_SETPUREGFXEFFECT, mode, parameter);
    return;
  }
  setPureGfxEffectNow(mode, parameter);
}

void CGfxEngine::pushPureGfxEffect(uint32_t mode, uintptr_t parameter) {
  if (isRecording()) {
    recordPair(GFXOP_PUSHPUREGFXEFFECT, mode, parameter);
    return;
  }
  // The stack holds 32-bit values and a parameter may be a pointer: it takes two slots.
  pushState(m_effectMode);
  // Widened to 64 bits before the shift, because shifting a 32-bit uintptr_t by 32 is undefined.
  pushState(static_cast<uint32_t>(static_cast<uint64_t>(m_effectParam) >> 32));
  pushState(static_cast<uint32_t>(m_effectParam));
  setPureGfxEffectNow(mode, parameter);
}

void CGfxEngine::popPureGfxEffect() {
  if (isRecording()) {
    record(GFXOP_POPPUREGFXEFFECT);
    return;
  }
  // Low half, high half, mode: the reverse of the push. The saved effect then passes the same
  // priority rule as a new one.
  const auto low = static_cast<uint32_t>(popState());
  const auto high = static_cast<uint32_t>(popState());
  const auto mode = static_cast<uint32_t>(popState());
  setPureGfxEffectNow(mode, static_cast<uintptr_t>((static_cast<uint64_t>(high) << 32) | low));
}

void CGfxEngine::setLayer(int16_t layer) {
  if (isRecording()) {
    record(GFXOP_SETLAYER)->lParamA = CGfxPipeCmd::fromInt(layer);
    return;
  }
  // An unchanged layer has nothing new to flush, since each change already flushed the tiles below
  // it.
  if (layer == m_layer) return;
  m_layer = layer;
  // Queued min-tiles keyed below the new layer are drawn now, before the objects of that layer
  // follow, so that those objects cover them.
  flushMinTileQueue(layer);
}

void CGfxEngine::setScroll(int32_t x, int32_t y, int16_t unit) {
  if (isRecording()) {
    // The unit travels in sW; examineOverdrawRect uses it to find the grid's origin.
    recordPair(GFXOP_SETSCROLL, CGfxPipeCmd::fromInt(x), CGfxPipeCmd::fromInt(y))->sW = unit;
    return;
  }
  m_scrollX = x;
  m_scrollY = y;
  m_scrollUnit = unit;
}

void CGfxEngine::setMinTileBlend(int16_t code) {
  if (isRecording()) {
    record(GFXOP_SETMINTILEBLEND)->lParamA = CGfxPipeCmd::fromInt(code);
    return;
  }
  m_minTileBlend = code;
}

void CGfxEngine::setMeshOffset(const void* recordPtr) {
  // The pointer itself is kept and recorded, not what it points to, so the data must stay in place
  // until the frame has been replayed.
  m_pMeshOffset = recordPtr;
  if (isRecording()) record(GFXOP_SETMESHOFFSET)->lParamA = CGfxPipeCmd::fromPtr(recordPtr);
}

void CGfxEngine::setAngles(float angle1, float angle2) {
  m_angle1 = foldAngle(angle1);
  m_angle2 = foldAngle(angle2);
  if (!isRecording()) return;
  // The recorded angles are unfolded and cut to whole degrees, 45.7 to 45, and packed as 16-bit
  // halves. -30 is stored as 0xFFE2, so the reader has to restore the sign before folding.
  const auto a1 = static_cast<uint16_t>(static_cast<int16_t>(angle1));
  const auto a2 = static_cast<uint16_t>(static_cast<int16_t>(angle2));
  record(GFXOP_SETANGLES)->lParamA = (static_cast<uintptr_t>(a2) << 16) | a1;
}

void CGfxEngine::setMeshScale(float factor) {
  m_meshScale = factor;
  if (isRecording()) record(GFXOP_SETMESHSCALE)->lParamA = CGfxPipeCmd::fromFloat(factor);
}

void CGfxEngine::setMeshTexture(const PUREGFX* sprite) {
  m_pMeshTexture = sprite;
  if (isRecording()) record(GFXOP_SETMESHTEXTURE)->pParamB = CGfxPipeCmd::fromPtr(sprite);
}

void CGfxEngine::setFont(const CFont* font) {
  // Takes effect during recording as well, because drawText looks up and caches its glyphs at that
  // time.
  m_pFont = font;
  if (isRecording()) record(GFXOP_SETFONT)->lParamA = CGfxPipeCmd::fromPtr(font);
}

void CGfxEngine::setMaskBufferEnabled(bool on) {
  // Without a grid there is nothing to mark, so the call neither records nor sets the flag.
  if ((m_debugSwitch & GFXDBG_NOMASKBUFFER) || !m_overdrawGrid) return;
  if (isRecording()) {
    record(GFXOP_MASKBUFFER)->lParamA = on ? 1 : 0;
    return;
  }
  if (!on) {
    m_flags &= ~GFXF_MASKBUFFER;
    return;
  }
  // The clip is reset first so that the fill reaches the whole grid. Every cell then counts as
  // pending, and marks from an earlier pass cannot keep examineOverdrawCell from looking at it
  // again.
  m_overdrawGrid->resetClip();
  m_overdrawGrid->fillRect(0, 0, m_overdrawGrid->getWidth() - 1, m_overdrawGrid->getHeight() - 1, OVERDRAW_PENDING);
  m_flags |= GFXF_MASKBUFFER;
}

}  // namespace zq
