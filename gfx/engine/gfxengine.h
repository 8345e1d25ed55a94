#pragma once
// CGfxEngine: the 2D/3D drawing engine. It owns the device wrapper, the render pipe, the drawing
// state and the draw calls. Every state setter and draw call works in one of two ways: while the
// pipe records, it appends a pipe command (some setters also change the state at once, because
// recording-time code reads them); otherwise it acts on the device at once. A frame is recorded
// first and replayed afterwards.
//
// The game keeps one primary engine; tests may create engines of their own, over the null device
// or the OpenGL device. The values a single engine could keep process-wide (static attribute word, device
// and recording blend modes, shadow level, screen size, texture-coordinate increments, debug
// switch word) live in each engine, so two engines in one test do not disturb each other.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gfx/engine/gfxpipecmd.h"
#include "zqgapi_lib/zqgapi_common.h"

namespace zq {

class CFastMem;
class CFont;
class CGfxCacheMinTile;
class CGfxCachePureGfx;
struct GfxCacheSlot;
struct _MINTILE;
class CMemRectBuffer;
class CMesh;
class CPureGfxSplitImg;
struct PUREGFX;

// Engine flag word.
enum : uint32_t {
  GFXF_REGISTERRECTS = 0x100,
  GFXF_INFLATE = 0x400,
  GFXF_SCALE = 0x800,
  GFXF_CENTERCOLOR = 0x1000,
  GFXF_COLORS4 = 0x2000,
  GFXF_PIVOT = 0x4000,
  GFXF_RECACHING = 0x8000,
  GFXF_SCALETOPLEFT = 0x40000,
  GFXF_MASKBUFFER = 0x400000,
  GFXF_CACHING = 0x1000000,
  GFXF_PRIMARY = 0x8000000,
  GFXF_INCALLBACK = 0x10000000,
  GFXF_EXECUTING = 0x20000000,
  GFXF_RECORDING = 0x40000000,
  GFXF_SHOWDRAWRECTS = 0x80000000,
};

// Static attribute word (the low byte of attribute masks).
enum : uint32_t {
  GFXSA_WINDOWED = 0x2,
  GFXSA_SCENEOPEN = 0x40,
};

// Debug switch word.
enum : uint16_t {
  GFXDBG_NOLINES = 0x01,
  GFXDBG_NOMASKBUFFER = 0x02,
  GFXDBG_NODEVICESTATE = 0x20,
};

// Sprite effect modes.
constexpr uint32_t GFXFX_SHADOWEDTEXT = 0x10000000;
constexpr uint32_t GFXFX_OUTLINEDTEXT = 0x20000000;

// One min-tile queued to be drawn again over the objects behind it: its map cell, the layer key
// below which it is drawn, the tile and its effect code, and whether it is drawn plainly (1) or with
// the effect code (0).
struct MinTileOverdrawEntry {
  int16_t x = 0;
  int16_t y = 0;
  int16_t key = 0;
  _MINTILE* tile = nullptr;
  uint16_t effect = 0;
  uint8_t direct = 0;
};

// Overdraw grid cells.
enum : uint16_t {
  OVERDRAW_NEVER = 0,
  OVERDRAW_PENDING = 1,
  OVERDRAW_NOTHING = 0xFE,
  OVERDRAW_DONE = 0xFF,
};

class IGfxLevelSource;
class CGfxEngine;
// The sprite-effect renderer the application installs: (engine, sprite, x, y, mode, parameter).
using GfxEffectCallback = void (*)(CGfxEngine* engine, const PUREGFX* sprite, int32_t x, int32_t y, uint32_t mode,
                                   uintptr_t parameter);

class CGfxEngine {
public:
  // Without a device given, the engine runs the game's OpenGL device.
  explicit CGfxEngine(std::unique_ptr<zqgapi_common> device = nullptr);
  CGfxEngine(const CGfxEngine&) = delete;
  CGfxEngine& operator=(const CGfxEngine&) = delete;

  // Lifecycle
  virtual int32_t init(void* window, bool fullscreen, int32_t rx, int32_t ry, int32_t fskip, int32_t rrate,
                       bool vsync, int32_t bbdepth, int32_t bbcount);
  virtual int32_t free();
  virtual ~CGfxEngine();
  // The pipe command dispatcher: true when the opcode is known.
  virtual bool executeCommand(const CGfxPipeCmd* cmd);

  zqgapi_common& api() { return *m_api; }
  // Frees the engine on its device (free) and puts the given device under it (the game's OpenGL
  // device when none is given); the engine must be initialised again before it draws. The
  // previous device is handed back. Tests run the game's engine on the null device this way.
  std::unique_ptr<zqgapi_common> replaceDevice(std::unique_ptr<zqgapi_common> device);

  // Frame control
  void beginPipe();
  void endPipe();
  // Replays the recorded frame: first uploads the caches the recording placed sprites and
  // min-tiles in, so every replay (the program's frames and the tests') draws from filled textures.
  void executePipe();
  void clearPipe();
  // executePipe, then clearPipe.
  void flushPipe();
  void markPipe(uint8_t flag);
  void sceneBegin();
  void sceneEnd();
  void sceneFlush();
  const std::vector<CGfxPipeCmd*>& pipe() const { return m_pipe; }
  bool isRecording() const { return (m_flags & GFXF_RECORDING) && !(m_flags & GFXF_EXECUTING); }
  void drawCommandRect(const CGfxPipeCmd* cmd);

  // Attributes
  void setAttr(uint32_t mask);
  void clearAttr(uint32_t mask);
  bool testAttr(uint32_t mask) const;
  void setStaticAttr(uint32_t mask);
  void clearStaticAttr(uint32_t mask);
  bool testStaticAttr(uint32_t mask) const;
  uint32_t flags() const { return m_flags; }
  uint32_t staticAttr() const { return m_staticAttr; }

  // State stack
  void pushState(uint32_t value);
  int32_t popState();
  float popStateF();
  size_t stateDepth() const { return m_stateStack.size(); }

  // Visibility
  bool isRectVisible(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  bool isPureGfxVisible(const PUREGFX* sprite, int32_t x, int32_t y) const;

  bool dynvc_discard(int16_t pool);

  // State commands
  void setBlendFx(int16_t mode);
  void resetBlendFx();
  void setColor(uint32_t argb);
  void setColors4(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br);
  void setColorsCenter(uint32_t centre, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br);
  void setLineWidth(int32_t width);
  bool setViewport(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
  void setViewportFull();
  void pushViewport(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
  void popViewport(uint32_t flags);
  void setShadowLevel(int16_t level);
  void setShadowLevelF(float fraction);
  void setInflate(int32_t x, int32_t y);
  void setScale(float x, float y);
  void setPivot(int32_t x, int32_t y);
  void clearPivot();
  void pushScale(float x, float y, bool topLeft);
  void popScale();
  void pushInflate(int32_t x, int32_t y);
  void popInflate();
  void setPureGfxEffect(uint32_t mode, uintptr_t parameter);
  void pushPureGfxEffect(uint32_t mode, uintptr_t parameter);
  void popPureGfxEffect();
  void setLayer(int16_t layer);
  void setScroll(int32_t x, int32_t y, int16_t unit);
  void setMinTileBlend(int16_t code);
  void setMeshOffset(const void* record);
  void setAngles(float angle1, float angle2);
  void setMeshScale(float factor);
  void setMeshTexture(const PUREGFX* sprite);
  void setFont(const CFont* font);
  void setMaskBufferEnabled(bool on);
  void setEffectCallback(GfxEffectCallback callback) { m_effectCallback = callback; }
  GfxEffectCallback effectCallback() const { return m_effectCallback; }

  // Min-tile overdraw: upper-layer min-tiles under the recorded draw rectangles are queued after
  // the frame is recorded and drawn again, in layer steps, while it replays.
  // A grid of width x height 32-pixel screen cells, all pending; the queue is emptied.
  void createMinTileGrid(int32_t width, int32_t height);
  // Builds the queue from the recorded pipe, sorted by ascending layer key.
  void initMinTileQueue();
  // setLayer(-512), then the queue is emptied.
  void flushMinTiles();
  // The level whose ground the overdraw and the ground grid read; null for none.
  void setLevelSource(IGfxLevelSource* source) { m_pLevelSource = source; }
  IGfxLevelSource* levelSource() const { return m_pLevelSource; }
  // Draws every queued tile as a grey overlay instead.
  void setMinTileOverdrawDebug(bool on) { m_minTileOverdrawDebug = on; }
  const std::deque<MinTileOverdrawEntry>& minTileQueue() const { return m_minTileQueue; }
  CMemRectBuffer* overdrawGrid() { return m_overdrawGrid.get(); }
  // Map cells whose upper tiles the overdraw looked at, since the engine was made.
  int64_t overdrawCellsExamined() const { return m_overdrawCellsExamined; }

  // Shapes
  // A rectangle of inclusive corners; a sprite given shifts it by the sprite's offsets when
  // recorded (the texture bound and the blend mode decide what it shows).
  bool drawRect(const PUREGFX* sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  bool drawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return drawRect(nullptr, x1, y1, x2, y2); }
  bool drawRectTexture(const TextureRef* texture, int32_t x, int32_t y, int32_t w, int32_t h);
  bool drawFrame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t parameter);
  bool drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t parameter);
  // Circles of a radius about (x, y) with 4 x detail + 4 segments, squeezed by the y scale: a
  // ring (line width 1: a line), a disc, and an arc over angle degrees turned by angle 1.
  bool drawCircle(int32_t x, int32_t y, int32_t radius, int32_t detail, float yScale);
  bool drawCircleFilled(int32_t x, int32_t y, int32_t radius, int32_t detail, float yScale);
  bool drawCircleRotated(int32_t x, int32_t y, int32_t radius, int32_t angle, int32_t detail, float yScale);

  // Sprites, shadows, split images and texts. Recorded positions already hold the offsets.
  bool drawPureGfx(PUREGFX* sprite, float x, float y, uint8_t flag);
  bool drawPureGfxAt(PUREGFX* sprite, int32_t x, int32_t y);
  // A shadow sprite stored at a third of its drawn size, subtracted at the shadow level.
  bool drawPureGfxShadow(PUREGFX* sprite, int32_t x, int32_t y);
  bool drawPureGfxSplitImg(CPureGfxSplitImg* image, float x, float y, bool tiled);
  // A 32 x 32 min-tile at a scale, and blended by a code (level = code & 31, mode = code >> 5 & 7;
  // the default code of setMinTileBlend is used unless the argument is asked for).
  bool drawMinTile(_MINTILE* tile, int32_t x, int32_t y, float scale);
  bool drawMinTileBlended(_MINTILE* tile, int32_t x, int32_t y, int16_t code, float scale, bool useArgument);
  // A mesh at a screen point (model units of ten per pixel, y up): turned by the engine's angles
  // (rotate) or only its centre turned, tilted to half height; test asks for a visibility check of
  // a 100-pixel box. The mesh offset record is three floats.
  bool drawMeshAt(CMesh* mesh, int32_t x, int32_t y, bool half, bool rotate, bool test);
  // A text in the current font: tabs go to the next four-column stop, newlines to the next line.
  bool drawText(const char* text, int32_t x, int32_t y);

  // Texture caches: a table of sprite caches and one of min-tile caches, filled while a frame
  // is recorded and uploaded by gfxCachesUnlock, which every replay calls first.
  void gfxCachesCreate(int16_t count, int16_t kind, int16_t width, int16_t height);
  void gfxCachesMinTileCreate(int16_t count, int16_t kind, int16_t width, int16_t height);
  void gfxCachesDestroy();
  void gfxCachesMinTileDestroy();
  void gfxCachesClear();
  void gfxCachesMinTileClear();
  void gfxCachesUnlock();
  void gfxCachesUsageDecrease(float factor);
  void gfxCachesMinTileUsageDecrease(float factor);
  bool gfxCachesUsageNotify(const PUREGFX* sprite);
  bool gfxCachesMinTileUsageNotify(const _MINTILE* tile);
  CGfxCachePureGfx* gfxCachesFindBest(const PUREGFX* sprite);
  CGfxCacheMinTile* gfxCachesMinTileFindBest(const _MINTILE* tile);
  // The sprite's slot record; null when it cannot be cached and while recording.
  GfxCacheSlot* cachePureGfx(PUREGFX* sprite);
  bool cacheMinTile(_MINTILE* tile);
  bool gfxCachesForget(const PUREGFX* sprite);
  bool gfxCachesMinTileForget(const _MINTILE* tile);
  // Four lines counting the caches that hold at least one entry, by kind.
  std::string printTextureStats() const;
  const std::vector<std::unique_ptr<CGfxCachePureGfx>>& pureGfxCaches() const { return m_pureGfxCaches; }
  const std::vector<std::unique_ptr<CGfxCacheMinTile>>& minTileCaches() const { return m_minTileCaches; }

  // State readers
  int32_t viewX() const { return m_viewX; }
  int32_t viewY() const { return m_viewY; }
  int32_t viewWidth() const { return m_viewW; }
  int32_t viewHeight() const { return m_viewH; }
  int32_t viewRight() const { return m_viewR; }
  int32_t viewBottom() const { return m_viewB; }
  uint32_t color(int i) const { return m_colors[i]; }
  int32_t lineWidth() const { return m_lineWidth; }
  float scaleX() const { return m_scaleX; }
  float scaleY() const { return m_scaleY; }
  int32_t inflateX() const { return m_inflateX; }
  int32_t inflateY() const { return m_inflateY; }
  uint32_t effectMode() const { return m_effectMode; }
  uintptr_t effectParameter() const { return m_effectParam; }
  int32_t scrollX() const { return m_scrollX; }
  int32_t scrollY() const { return m_scrollY; }
  int16_t scrollUnit() const { return m_scrollUnit; }
  float angle1() const { return m_angle1; }
  float angle2() const { return m_angle2; }
  float meshScale() const { return m_meshScale; }
  const PUREGFX* meshTexture() const { return m_pMeshTexture; }
  const void* meshOffset() const { return m_pMeshOffset; }
  int16_t minTileBlend() const { return m_minTileBlend; }
  int16_t layer() const { return m_layer; }
  float pivotX() const { return m_pivotX; }
  float pivotY() const { return m_pivotY; }
  const CFont* font() const { return m_pFont; }
  int16_t deviceBlendMode() const { return m_deviceBlendMode; }
  int16_t recordBlendMode() const { return m_recordBlendMode; }
  int16_t shadowLevel() const { return m_shadowLevel; }
  int32_t screenWidth() const { return m_screenWidth; }
  int32_t screenHeight() const { return m_screenHeight; }
  uint16_t debugSwitch() const { return m_debugSwitch; }
  void setDebugSwitch(uint16_t word) { m_debugSwitch = word; }
  float texIncrement(int i) const { return m_texIncr[i]; }
  void setTexIncrements(float u1, float u2, float v1, float v2);

  // The render type each blend mode selects; -1 for a mode without one.
  static int32_t blendModeRenderType(int32_t mode);

protected:
  bool checkPrimary(const char* operation);
  CGfxPipeCmd* record(int16_t opcode);
  // Records a command with two parameters in lParamA and pParamB.
  CGfxPipeCmd* recordPair(int16_t opcode, uintptr_t a, uintptr_t b);
  // Records a command with a rectangle (or a position and signed extents) in sX, sY, sW, sH.
  CGfxPipeCmd* recordRect(int16_t opcode, int32_t x, int32_t y, int32_t w, int32_t h);
  // The same for a draw command, which carries the rectangle flag while rectangles are registered.
  CGfxPipeCmd* recordDraw(int16_t opcode, int32_t x, int32_t y, int32_t w, int32_t h);
  // Records a command whose parameter block holds the first count colours.
  void recordColors(int16_t opcode, int count);
  // Scale and inflation exclude each other: the mode given becomes the active one, or neither
  // when the values are neutral.
  void setSizeMode(uint32_t mode, bool neutral);
  void setViewportNow(int32_t x, int32_t y, int32_t w, int32_t h);
  void setPureGfxEffectNow(uint32_t mode, uintptr_t parameter);
  void flushMinTileQueue(int16_t layer);
  void drawQueuedMinTile(const MinTileOverdrawEntry& entry);
  // Queues the upper-layer min-tiles in front of the current layer under a rectangle of map pixels.
  void examineOverdrawRect(int32_t x, int32_t y, int32_t w, int32_t h);
  void examineOverdrawCell(int32_t tx, int32_t ty, int32_t ox, int32_t oy);
  // Places the sprites of this frame again after clearing every sprite cache (and the same for
  // min-tiles).
  void repackPureGfx();
  void repackMinTiles();
  void forgetShapes();
  bool renderShape(const VCRef& data, int32_t kind, float sx, float sy, float x, float y);
  // Caches the sprite with recording off for the moment and rebuilds its quad when stale.
  GfxCacheSlot* cacheNow(PUREGFX* sprite);
  void bindTexture(const TextureRef* texture);
  void cacheTileNow(_MINTILE* tile);
  PUREGFX* meshTextureSprite(CMesh& mesh);
  void placeMesh(const CMesh& mesh, int32_t x, int32_t y, bool half, bool rotate);
  bool drawCachedSprite(const PUREGFX* sprite, float x, float y);
  PUREGFX* glyphOf(uint8_t code) const;
  bool drawGlyphs(const char* text, int32_t x, int32_t y);
  // Records a circle command: x, y, radius, detail and the arc angle in a block, y scale in fX.
  bool recordCircle(int16_t opcode, int32_t x, int32_t y, int32_t radius, int32_t angle, int32_t detail,
                    float yScale);
  // The vertex data of a ring or disc (arc: the arc angle in degrees, else 0) and its primitive.
  const VCRef& circleShape(int32_t inner, int32_t outer, int32_t detail, int32_t arc, int32_t& kind);
  bool drawCircleNow(int16_t opcode, int32_t x, int32_t y, int32_t radius, int32_t angle, int32_t detail,
                     float yScale);
  const VCRef& sharedShape(int index);
  const VCRef& colorRect(bool centre);

  std::unique_ptr<zqgapi_common> m_api;

  // Texture caches and the search hint of each kind (1 to 4).
  std::vector<std::unique_ptr<CGfxCachePureGfx>> m_pureGfxCaches;
  std::vector<std::unique_ptr<CGfxCacheMinTile>> m_minTileCaches;
  CGfxCachePureGfx* m_pureGfxHint[5] = {};
  CGfxCacheMinTile* m_minTileHint[5] = {};
  int32_t m_viewX = 0, m_viewY = 0, m_viewW = 0, m_viewH = 0, m_viewR = -1, m_viewB = -1;
  uint32_t m_colors[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  int32_t m_lineWidth = 1;
  float m_scaleX = 1.0f, m_scaleY = 1.0f;
  int32_t m_inflateX = 0, m_inflateY = 0;
  uint32_t m_effectMode = 0;
  uintptr_t m_effectParam = 0;
  int32_t m_scrollX = 0, m_scrollY = 0;
  int16_t m_scrollUnit = 64;
  float m_angle1 = 0, m_angle2 = 0;
  float m_meshScale = 1.0f;
  const PUREGFX* m_pMeshTexture = nullptr;
  const void* m_pMeshOffset = nullptr;
  int16_t m_minTileBlend = -1;
  std::unique_ptr<CMemRectBuffer> m_overdrawGrid;
  std::deque<MinTileOverdrawEntry> m_minTileQueue;
  bool m_minTileOverdrawDebug = false;
  int64_t m_overdrawCellsExamined = 0;
  int16_t m_layer = 0;
  GfxEffectCallback m_effectCallback = nullptr;
  std::vector<CGfxPipeCmd*> m_pipe;
  std::vector<uint32_t> m_stateStack;
  float m_pivotX = 0, m_pivotY = 0;
  std::unique_ptr<CFastMem> m_pArena;
  IGfxLevelSource* m_pLevelSource = nullptr;
  const TextureRef* m_pBoundTexture = nullptr;
  const CFont* m_pFont = nullptr;
  uint32_t m_flags = 0;

  // Values a single engine could keep process-wide.
  uint32_t m_staticAttr = 0;
  int16_t m_deviceBlendMode = -1;
  int16_t m_recordBlendMode = -1;
  int16_t m_shadowLevel = 0;
  int32_t m_screenWidth = 0;
  int32_t m_screenHeight = 0;
  float m_texIncr[4] = {0, 0, 0, 0};  // ftu1, ftu2, ftv1, ftv2
  uint16_t m_debugSwitch = 0;

  // Vertex data of the shapes: shared unit quad, frame and line; rings keyed by colours.
  struct ColorSlot {
    uint32_t key[5] = {};
    VCRef ref;
    bool used = false;
  };
  VCRef m_shared[3];
  struct ShapeSlot {
    uint32_t key[6] = {};
    VCRef ref;
    int32_t kind = 0;
    bool used = false;
  };
  std::vector<ShapeSlot> m_ringCircle;
  std::vector<ShapeSlot> m_ringArc;
  int32_t m_ringCirclePos = 0;
  int32_t m_ringArcPos = 0;
  std::vector<ColorSlot> m_ring4;
  std::vector<ColorSlot> m_ringCenter;
  int32_t m_ring4Pos = 0;
  int32_t m_ringCenterPos = 0;
};

}  // namespace zq
