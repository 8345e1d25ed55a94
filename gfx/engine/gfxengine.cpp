// CGfxEngine: the device's start and release, attribute words, the state stack, visibility tests,
// scenes, and the render pipe's recording, replay and command dispatch.
#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfxsplitimg.h"

#include <cstdio>
#include <new>

#include "zqgen_lib/containers/fastmem.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/sprites/puregfx.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/diagnostics/message.h"

namespace zq {

namespace {

// Attribute masks: the low byte addresses the static attribute word, every other bit but 19 the
// engine flag word.
constexpr uint32_t kStaticMask = 0xFF;
// The value is 0xFFF7FF00. Bit 19 (0x80000) belongs to neither word, so setAttr and clearAttr
// ignore it and testAttr never fails because of it.
constexpr uint32_t kEngineMask = ~(kStaticMask | (1u << 19));

}  // namespace

// Takes ownership of the device but does not start it; init does that. The fallback keeps m_api
// non-null, which the other methods rely on when they dereference it unchecked.
CGfxEngine::CGfxEngine(std::unique_ptr<zqgapi_common> device) : m_api(std::move(device)) {
  if (!m_api) m_api = std::make_unique<zqgapi_bm>();
}

// The order matters: the caches hold textures and a reference to this engine, so they are
// destroyed while the device still exists, and subapi_free comes last.
CGfxEngine::~CGfxEngine() {
  m_minTileQueue.clear();
  m_overdrawGrid.reset();
  m_stateStack.clear();
  clearPipe();
  m_pureGfxCaches.clear();
  m_minTileCaches.clear();
  m_api->subapi_free();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

int32_t CGfxEngine::init(void* window, bool fullscreen, int32_t rx, int32_t ry, int32_t fskip, int32_t rrate,
                         bool vsync, int32_t bbdepth, int32_t bbcount) {
  // Drops all engine flags at once, including a recording in progress. GFXF_PRIMARY is set again
  // further down, so it must stay after this line.
  m_flags = 0;
  dbgLog("CGfxEngine::init (fullscreen:%d, rx: %d, ry: %d, fskip: %d, rrate: %d, vsync: %d, bbdepth: %d, bbcount: %d) \n",
         fullscreen ? 1 : 0, rx, ry, fskip, rrate, vsync ? 1 : 0, bbdepth, bbcount);

  m_meshScale = 1.0f;
  m_angle1 = m_angle2 = 0;
  m_pureGfxCaches.clear();
  m_minTileCaches.clear();
  for (auto& hint : m_pureGfxHint) hint = nullptr;
  for (auto& hint : m_minTileHint) hint = nullptr;
  for (int i = 0; i < 4; ++i) m_colors[i] = 0xFFFFFFFF;
  m_minTileBlend = -1;
  m_lineWidth = 1;
  m_scaleX = m_scaleY = 1.0f;
  m_inflateX = m_inflateY = 0;
  m_effectMode = 0;
  m_scrollUnit = 64;
  m_pMeshOffset = nullptr;
  m_pBoundTexture = nullptr;
  m_pFont = nullptr;
  m_pLevelSource = nullptr;
  m_overdrawGrid.reset();
  m_minTileQueue.clear();
  m_effectCallback = nullptr;
  // Without this flag checkPrimary reports an error for each scene call, and executePipe skips the
  // upload of the caches.
  m_flags |= GFXF_PRIMARY;

  // Only the windowed bit of the static word is touched here; unlike m_flags, the word is not
  // reset as a whole.
  if (fullscreen) m_staticAttr &= ~GFXSA_WINDOWED;
  else m_staticAttr |= GFXSA_WINDOWED;

  zqgapi_common& api = *m_api;
  api.hWnd = window;
  api.bWindowed = !fullscreen;
  api.lBBWidth = rx;
  api.lBBHeight = ry;
  api.sFrameSkip = static_cast<int16_t>(fskip);
  api.sRefreshRate = static_cast<int16_t>(rrate);
  api.bVSync = vsync;
  api.lColorDepth = bbdepth;
  // Only a depth of exactly 16 selects the 16-bit format; any other value, such as 24 or 32, gives
  // X8R8G8B8.
  api.lBBFormat = bbdepth == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
  api.lBBCount = bbcount;
  m_screenWidth = rx;
  m_screenHeight = ry;

  // The settings above must be in place before this call. Zero means success; any other result is
  // raised as hexadecimal text, and E_FAIL is returned if raise comes back.
  const int32_t result = api.subapi_init();
  if (result != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "zqgapi::subapi_init failed: 0x%08X", static_cast<uint32_t>(result));
    _exception::raise(text);
    return E_FAIL;
  }
  // The vertex and texture pools are created only once the device has started, so a failed start
  // never reaches these calls.
  api.vcp_create(0, 0x10000);
  api.tp_create(0);
  api.tp_create(1);
  forgetShapes();
  return 0;
}

// Frees the device side only. The pipe, the min-tile queue and the caches keep their contents, so
// a caller that goes on to change the device has to deal with them.
int32_t CGfxEngine::free() { return m_api->subapi_free(); }

std::unique_ptr<zqgapi_common> CGfxEngine::replaceDevice(std::unique_ptr<zqgapi_common> device) {
  free();
  // Recorded commands and queued min-tiles may point at the old device's textures and pools.
  clearPipe();
  m_minTileQueue.clear();
  m_pBoundTexture = nullptr;
  std::unique_ptr<zqgapi_common> previous = std::move(m_api);
  // The move above left m_api null; both branches fill it again, so api() can be dereferenced as
  // soon as this method returns.
  m_api = device ? std::move(device) : std::make_unique<zqgapi_bm>();
  return previous;
}

// ---------------------------------------------------------------------------------------------
// Attributes and the state stack

bool CGfxEngine::checkPrimary(const char* operation) {
  // This only reports. The scene methods below ignore the result and carry on after the message.
  if (m_flags & GFXF_PRIMARY) return true;
  errorBox("%s(...): only primary object may call.", operation);
  return false;
}

// One mask addresses both words: 0x40000002 sets GFXF_RECORDING in m_flags and GFXSA_WINDOWED in
// m_staticAttr.
void CGfxEngine::setAttr(uint32_t mask) {
  m_flags |= mask & kEngineMask;
  m_staticAttr |= mask & kStaticMask;
}

void CGfxEngine::clearAttr(uint32_t mask) {
  m_flags &= ~(mask & kEngineMask);
  m_staticAttr &= ~(mask & kStaticMask);
}

// True only when every addressed bit is set in its own word: 0x102 needs both GFXF_REGISTERRECTS
// and GFXSA_WINDOWED. An empty mask gives true.
bool CGfxEngine::testAttr(uint32_t mask) const {
  const uint32_t engine = mask & kEngineMask;
  const uint32_t statics = mask & kStaticMask;
  return (m_flags & engine) == engine && (m_staticAttr & statics) == statics;
}

// Bits above the low byte are reported and dropped, while the rest still takes effect: 0x140 gives
// the message and sets only 0x40.
void CGfxEngine::setStaticAttr(uint32_t mask) {
  if (mask & ~kStaticMask) errorBox("Local attributes set for static function");
  m_staticAttr |= mask & kStaticMask;
}

void CGfxEngine::clearStaticAttr(uint32_t mask) {
  if (mask & ~kStaticMask) errorBox("Local attributes set for static function");
  m_staticAttr &= ~(mask & kStaticMask);
}

bool CGfxEngine::testStaticAttr(uint32_t mask) const {
  const uint32_t statics = mask & kStaticMask;
  return (m_staticAttr & statics) == statics;
}

void CGfxEngine::pushState(uint32_t value) { m_stateStack.push_back(value); }

// The result -1 is ambiguous: it stands for an empty stack, but a stored 0xFFFFFFFF, such as
// opaque white, reads the same. Use stateDepth to tell them apart.
int32_t CGfxEngine::popState() {
  if (m_stateStack.empty()) return -1;
  const uint32_t value = m_stateStack.back();
  m_stateStack.pop_back();
  return static_cast<int32_t>(value);
}

float CGfxEngine::popStateF() { return CGfxPipeCmd::asFloat(static_cast<uint32_t>(popState())); }

bool CGfxEngine::isRectVisible(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  // A replay skips the test and draws whatever was recorded.
  if (m_flags & GFXF_EXECUTING) return true;
  // Both edges are inclusive with a margin of 20 pixels. With m_viewR at 799, an x1 of 819 still
  // passes and 820 does not.
  return x1 - 20 <= m_viewR && y1 - 20 <= m_viewB && x2 + 20 >= m_viewX && y2 + 20 >= m_viewY;
}

bool CGfxEngine::isPureGfxVisible(const PUREGFX* sprite, int32_t x, int32_t y) const {
  // This comes before the null check, so a null sprite counts as visible during a replay and as
  // invisible otherwise.
  if (m_flags & GFXF_EXECUTING) return true;
  if (!sprite) return false;
  const int32_t left = x + sprite->sOffX - 20;
  const int32_t top = y + sprite->sOffY - 20;
  // left and top already include the margin of 20, so 40 is added to get 20 beyond the far edge.
  // That edge is exclusive, hence the strict comparison: with m_viewX at 0, a sprite 10 wide
  // starting at -29 gives -49 + 10 + 40 = 0 and fails, while one starting at -28 gives 1 and
  // passes.
  return left <= m_viewR && top <= m_viewB && left + sprite->sWidth + 40 > m_viewX &&
         top + sprite->sHeight + 40 > m_viewY;
}

// The messages do not stop the call: the pool is reset and true returned in every case. Call it
// outside recording and with an empty pipe.
bool CGfxEngine::dynvc_discard(int16_t pool) {
  if (isRecording()) errorBox("dynvc_discard() not allowed in pipe.");
  else if (!m_pipe.empty()) errorBox("dynvc_discard() not allowed with filled pipe.");
  m_api->vcp_reset(pool);
  return true;
}

void CGfxEngine::setTexIncrements(float u1, float u2, float v1, float v2) {
  m_texIncr[0] = u1;
  m_texIncr[1] = u2;
  m_texIncr[2] = v1;
  m_texIncr[3] = v2;
}

// ---------------------------------------------------------------------------------------------
// Scenes

void CGfxEngine::sceneBegin() {
  checkPrimary("sceneBegin");
  // The scene methods run twice for a recorded frame: first they append a command here, then
  // executeCommand calls them again with GFXF_EXECUTING set, isRecording gives false, and the
  // device part below runs.
  if (isRecording()) {
    record(GFXOP_SCENEBEGIN);
    return;
  }
  // Closing a scene left open keeps pipe_begin and pipe_end paired.
  if (m_staticAttr & GFXSA_SCENEOPEN) sceneEnd();
  m_pMeshTexture = nullptr;
  m_api->pipe_begin();
  m_staticAttr |= GFXSA_SCENEOPEN;
}

void CGfxEngine::sceneEnd() {
  checkPrimary("sceneEnd");
  if (isRecording()) {
    record(GFXOP_SCENEEND);
    return;
  }
  // Without an open scene the device is not called, so a repeated sceneEnd does nothing.
  if (m_staticAttr & GFXSA_SCENEOPEN) m_api->pipe_end();
  m_staticAttr &= ~GFXSA_SCENEOPEN;
}

void CGfxEngine::sceneFlush() {
  checkPrimary("sceneFlush");
  if (isRecording()) {
    record(GFXOP_SCENEFLUSH);
    return;
  }
  // Inside an open scene this does nothing; the device is flushed only between scenes.
  if (!(m_staticAttr & GFXSA_SCENEOPEN)) m_api->pipe_flush();
}

// ---------------------------------------------------------------------------------------------
// The render pipe

CGfxPipeCmd* CGfxEngine::record(int16_t opcode) {
  // Commands live in the arena and m_pipe holds bare pointers to them, so a returned command stays
  // valid only until clearPipe. This method does not test isRecording itself; its callers do.
  if (!m_pArena) m_pArena = std::make_unique<CFastMem>();
  auto* cmd = new (m_pArena->alloc(sizeof(CGfxPipeCmd))) CGfxPipeCmd();
  cmd->sOpcode = opcode;
  m_pipe.push_back(cmd);
  return cmd;
}

CGfxPipeCmd* CGfxEngine::recordPair(int16_t opcode, uintptr_t a, uintptr_t b) {
  CGfxPipeCmd* cmd = record(opcode);
  cmd->lParamA = a;
  cmd->pParamB = b;
  return cmd;
}

// The values are cut to 16 bits and must fit in -32768 to 32767; 40000 would be stored as -25536.
CGfxPipeCmd* CGfxEngine::recordRect(int16_t opcode, int32_t x, int32_t y, int32_t w, int32_t h) {
  CGfxPipeCmd* cmd = record(opcode);
  cmd->sX = static_cast<int16_t>(x);
  cmd->sY = static_cast<int16_t>(y);
  cmd->sW = static_cast<int16_t>(w);
  cmd->sH = static_cast<int16_t>(h);
  return cmd;
}

CGfxPipeCmd* CGfxEngine::recordDraw(int16_t opcode, int32_t x, int32_t y, int32_t w, int32_t h) {
  CGfxPipeCmd* cmd = recordRect(opcode, x, y, w, h);
  // drawCommandRect outlines only commands that carry this flag, so registration must be on while
  // the frame is recorded, not just when it is replayed.
  if (m_flags & GFXF_REGISTERRECTS) cmd->usFlags = GFXCMD_RECT;
  return cmd;
}

void CGfxEngine::beginPipe() {
  if (m_flags & GFXF_RECORDING) errorBox("beginPipe() called twice.");
  // The flag must be off while the viewport is pushed below, so that the push acts at once instead
  // of becoming the first command. It is set only after that.
  m_flags &= ~GFXF_RECORDING;
  clearPipe();
  if (!m_pArena) m_pArena = std::make_unique<CFastMem>();
  pushViewport(m_viewX, m_viewY, m_viewW, m_viewH, 0);
  m_flags |= GFXF_RECORDING;
}

void CGfxEngine::endPipe() {
  if (!(m_flags & GFXF_RECORDING)) errorBox("endPipe() called without beginPipe().");
  // Recording ends before the pop, so this pop acts at once and matches the push in beginPipe,
  // which was not recorded either.
  m_flags &= ~GFXF_RECORDING;
  popViewport(0);
}

// The pointers go before the arena that holds their commands. Any command pointer kept elsewhere
// is dangling afterwards; record makes a new arena when it needs one.
void CGfxEngine::clearPipe() {
  m_recordBlendMode = -1;
  m_pipe.clear();
  m_pArena.reset();
}

void CGfxEngine::executePipe() {
  // Recording placed sprites and min-tiles in the caches (only the primary engine has any); they
  // reach their textures here, before the first command that draws them.
  if (m_flags & GFXF_PRIMARY) gfxCachesUnlock();
  // This flag makes isRecording false even if GFXF_RECORDING is set, so the calls made by
  // executeCommand act on the device instead of appending to the pipe being replayed. The pipe is
  // kept, and the same frame can be replayed again.
  m_flags |= GFXF_EXECUTING;
  for (size_t i = 0; i < m_pipe.size(); ++i) executeCommand(m_pipe[i]);
  m_flags &= ~GFXF_EXECUTING;
}

void CGfxEngine::flushPipe() {
  executePipe();
  clearPipe();
}

void CGfxEngine::markPipe(uint8_t flag) {
  // Outside recording a mark is dropped. On replay it draws nothing; it serves only code that
  // reads the pipe.
  if (!isRecording()) return;
  record(GFXOP_MARK)->lParamA = flag;
}

void CGfxEngine::drawCommandRect(const CGfxPipeCmd* cmd) {
  if (!cmd || !(cmd->usFlags & GFXCMD_RECT)) return;
  // Saved as blend mode, line width, colour and restored in reverse, so pushes and pops must be
  // changed together. The blend mode is sign-extended, so an unset -1 survives the trip through
  // the unsigned stack.
  pushState(static_cast<uint32_t>(static_cast<int32_t>(m_deviceBlendMode)));
  pushState(static_cast<uint32_t>(m_lineWidth));
  pushState(m_colors[0]);
  setBlendFx(111);
  setColor(0xFF800000);
  setLineWidth(1);
  drawFrame(cmd->sX, cmd->sY, cmd->sX + cmd->sW - 1, cmd->sY + cmd->sH - 1, 0);
  setColor(static_cast<uint32_t>(popState()));
  setLineWidth(popState());
  setBlendFx(static_cast<int16_t>(popState()));
}

// Gives false for a null command or an unknown opcode. Handlers act on the device only when this
// is reached outside recording or during a replay.
bool CGfxEngine::executeCommand(const CGfxPipeCmd* cmd) {
  if (!cmd) return false;
  using C = CGfxPipeCmd;
  bool known = true;
  switch (cmd->sOpcode) {
    case GFXOP_SETBLENDFX: setBlendFx(static_cast<int16_t>(cmd->lParamA)); break;
    case GFXOP_SETCOLOR: setColor(static_cast<uint32_t>(cmd->lParamA)); break;
    case GFXOP_SETCOLORS4: {
      const auto* c = C::asPtr<const uint32_t>(cmd->pParamB);
      setColors4(c[0], c[1], c[2], c[3]);
      break;
    }
    case GFXOP_SETLINEWIDTH: setLineWidth(C::asInt(cmd->lParamA)); break;
    case GFXOP_SETVIEWPORT:
      setViewport(cmd->sX, cmd->sY, cmd->sW, cmd->sH, static_cast<uint32_t>(cmd->lParamA));
      break;
    // The level travels in sW, not in lParamA.
    case GFXOP_SETSHADOWLEVEL: setShadowLevel(cmd->sW); break;
    case GFXOP_SETINFLATE: setInflate(C::asInt(cmd->lParamA), C::asInt(cmd->pParamB)); break;
    case GFXOP_SETSCALE: setScale(C::asFloat(cmd->lParamA), C::asFloat(cmd->pParamB)); break;
    case GFXOP_SETPUREGFXEFFECT: setPureGfxEffect(static_cast<uint32_t>(cmd->lParamA), cmd->pParamB); break;
    case GFXOP_SETLAYER: setLayer(static_cast<int16_t>(cmd->lParamA)); break;
    case GFXOP_SETSCROLL: setScroll(C::asInt(cmd->lParamA), C::asInt(cmd->pParamB), cmd->sW); break;
    case GFXOP_MASKBUFFER: setMaskBufferEnabled(cmd->lParamA != 0); break;
    case GFXOP_SETMESHOFFSET: setMeshOffset(C::asPtr<const void>(cmd->lParamA)); break;
    case GFXOP_SETANGLES:
      // Two signed 16-bit values share one word: 0x005A002D gives 45 for the first angle and 90
      // for the second. The pivot below is packed the same way.
      setAngles(static_cast<int16_t>(cmd->lParamA & 0xFFFF), static_cast<int16_t>((cmd->lParamA >> 16) & 0xFFFF));
      break;
    case GFXOP_MARK: break;
    case GFXOP_SETMESHTEXTURE: setMeshTexture(C::asPtr<const PUREGFX>(cmd->pParamB)); break;
    case GFXOP_SETMINTILEBLEND: setMinTileBlend(static_cast<int16_t>(cmd->lParamA)); break;
    case GFXOP_SETFONT: setFont(C::asPtr<const CFont>(cmd->lParamA)); break;
    case GFXOP_SETMESHSCALE: setMeshScale(C::asFloat(cmd->lParamA)); break;
    case GFXOP_SETPIVOT:
      setPivot(static_cast<int16_t>(cmd->lParamA & 0xFFFF), static_cast<int16_t>((cmd->lParamA >> 16) & 0xFFFF));
      break;
    case GFXOP_CLEARPIVOT: clearPivot(); break;
    case GFXOP_SETCOLORSCENTER: {
      // The block holds five colours with the centre first, then the corners in the order
      // setColors4 uses.
      const auto* c = C::asPtr<const uint32_t>(cmd->pParamB);
      setColorsCenter(c[0], c[1], c[2], c[3], c[4]);
      break;
    }
    // These opcodes do nothing but count as known, so the result stays true, unlike the default
    // case.
    case GFXOP_RESERVED17:
    case GFXOP_RESERVED20:
    case GFXOP_RESERVED25:
    case GFXOP_RESERVED26:
    case GFXOP_RESERVED217:
    case GFXOP_RESERVED219:
    case GFXOP_RESERVED503:
      break;
    case GFXOP_PUSHVIEWPORT:
      pushViewport(cmd->sX, cmd->sY, cmd->sW, cmd->sH, static_cast<uint32_t>(cmd->lParamA));
      break;
    case GFXOP_POPVIEWPORT: popViewport(static_cast<uint32_t>(cmd->lParamA)); break;
    case GFXOP_POPSCALE: popScale(); break;
    case GFXOP_POPINFLATE: popInflate(); break;
    case GFXOP_PUSHINFLATE: pushInflate(C::asInt(cmd->lParamA), C::asInt(cmd->pParamB)); break;
    case GFXOP_PUSHSCALE:
      pushScale(C::asFloat(cmd->lParamA), C::asFloat(cmd->pParamB), (cmd->sW & 0xFF) != 0);
      break;
    case GFXOP_PUSHPUREGFXEFFECT: pushPureGfxEffect(static_cast<uint32_t>(cmd->lParamA), cmd->pParamB); break;
    case GFXOP_POPPUREGFXEFFECT: popPureGfxEffect(); break;
    case GFXOP_DRAWRECT:
      // Width and height become inclusive corners: x 10 with width 5 ends at 14. Frames do the
      // same.
      drawRect(C::asPtr<const PUREGFX>(cmd->pParamB), cmd->sX, cmd->sY, cmd->sX + cmd->sW - 1, cmd->sY + cmd->sH - 1);
      break;
    case GFXOP_DRAWFRAME:
      drawFrame(cmd->sX, cmd->sY, cmd->sX + cmd->sW - 1, cmd->sY + cmd->sH - 1, C::asInt(cmd->lParamA));
      break;
    case GFXOP_DRAWLINE:
      // A line stores signed extents from start to end, so no 1 is subtracted here.
      drawLine(cmd->sX, cmd->sY, cmd->sX + cmd->sW, cmd->sY + cmd->sH, C::asInt(cmd->lParamA));
      break;
    case GFXOP_CACHEPUREGFX:
      if (cmd->pParamB) cachePureGfx(C::asPtr<PUREGFX>(cmd->pParamB));
      break;
    case GFXOP_DRAWRECTTEXTURE:
      drawRectTexture(C::asPtr<const TextureRef>(cmd->pParamB), cmd->sX, cmd->sY, cmd->sW, cmd->sH);
      break;
    case GFXOP_DRAWPUREGFX:
      drawPureGfx(C::asPtr<PUREGFX>(cmd->pParamB), cmd->fX, cmd->fY, static_cast<uint8_t>(cmd->lParamA));
      break;
    case GFXOP_DRAWPUREGFXAT: drawPureGfxAt(C::asPtr<PUREGFX>(cmd->pParamB), cmd->sX, cmd->sY); break;
    case GFXOP_DRAWPUREGFXSHADOW:
      drawPureGfxShadow(C::asPtr<PUREGFX>(cmd->pParamB), cmd->sX, cmd->sY);
      break;
    case GFXOP_DRAWPUREGFXSPLITIMG:
      drawPureGfxSplitImg(C::asPtr<CPureGfxSplitImg>(cmd->pParamB), cmd->fX, cmd->fY, cmd->lParamA != 0);
      break;
    case GFXOP_DRAWTEXT: drawText(C::asPtr<const char>(cmd->lParamA), cmd->sX, cmd->sY); break;
    case GFXOP_DRAWCIRCLE:
    case GFXOP_DRAWCIRCLEFILLED:
    case GFXOP_DRAWCIRCLEROTATED: {
      const auto* p = C::asPtr<const int32_t>(cmd->pParamB);
      // The block is stored as x, y, radius, detail, angle, while drawCircleNow takes the angle
      // before the detail, hence p[4] before p[3].
      drawCircleNow(cmd->sOpcode, p[0], p[1], p[2], p[4], p[3], cmd->fX);
      break;
    }
    case GFXOP_DRAWMINTILE: drawMinTile(C::asPtr<_MINTILE>(cmd->pParamB), cmd->sX, cmd->sY, cmd->fX); break;
    case GFXOP_DRAWMINTILEBLENDED:
      // sW holds the blend code and fX the scale; lParamA tells whether that code is used instead
      // of the default one.
      drawMinTileBlended(C::asPtr<_MINTILE>(cmd->pParamB), cmd->sX, cmd->sY, cmd->sW, cmd->fX, cmd->lParamA != 0);
      break;
    case GFXOP_DRAWMESHAT:
      // Bit 0 of pParamB is half and bit 1 is rotate, so 3 means both. The last argument is false,
      // so no visibility check is asked for on replay.
      drawMeshAt(C::asPtr<CMesh>(cmd->lParamA), static_cast<int32_t>(cmd->fX), static_cast<int32_t>(cmd->fY),
                 (cmd->pParamB & 1) != 0, (cmd->pParamB & 2) != 0, false);
      break;
    case GFXOP_SCENEBEGIN: sceneBegin(); break;
    case GFXOP_SCENEEND: sceneEnd(); break;
    case GFXOP_SCENEFLUSH: sceneFlush(); break;
    default: known = false; break;
  }
  // Comes after the command itself, so the outline lies on top of what was just drawn.
  if (m_flags & GFXF_SHOWDRAWRECTS) drawCommandRect(cmd);
  return known;
}

}  // namespace zq
