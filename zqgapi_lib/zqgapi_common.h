#pragma once
// The device-independent half of the graphics devices: settings, texture and vertex pools with
// their serials, locking and filling of vertex ranges, the matrix stack, the render-type table and
// the screen-capture conversion. A back-end (OpenGL, null) supplies the device through the
// dev_ hooks; everything a caller can observe of the interface is decided here, once.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "zqgapi_lib/zqgapi.h"

namespace zq {

// A device texture as the devices keep it; TextureRef holds its handle.
struct GapiTexture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;           // texture format number
  bool bRenderTarget = false;
  uint32_t hDevice = 0;         // back-end texture
  uint32_t hTarget = 0;         // back-end render target, made on first use
};

// The blend and texture-stage set-up that the render types select.
struct GapiRenderState {
  bool bDither = false;
  bool bColorKey = false;       // alpha test: pass when alpha >= 1 (of 255)
  int32_t colorOp = 3;          // texture-stage operation codes
  int32_t alphaOp = 0;
  bool bLinear = false;         // filtering of stage 0: point or bilinear
  int32_t blend = 0;            // 0 off, 1 additive, 2 darken by source colour, 3 transparency
};

// Row-major 4 x 4 matrix, as the device conventions write it.
struct GapiMatrix {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static GapiMatrix identity() { return {}; }
  GapiMatrix operator*(const GapiMatrix& b) const;
};

// Present intervals (device numbers).
constexpr uint32_t GAPI_PRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t GAPI_PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

constexpr int32_t D3DERR_INVALIDCALL = static_cast<int32_t>(0x8876086Cu);

// Counters that tests and benchmarks read.
struct GapiStats {
  uint64_t drawCalls = 0;         // pipe_renderVC calls that drew
  uint64_t deviceDraws = 0;       // draw calls the back-end issued (a batch of draws is one)
  uint64_t primitives = 0;
  int32_t lastPrimitiveCount = 0;
  uint64_t textureBinds = 0;
  uint64_t presents = 0;
};

class zqgapi_common : public zqgapi {
public:
  // Settings, written by the engine before subapi_init.
  int32_t lBBWidth = 0;
  int32_t lBBHeight = 0;
  int32_t lBBCount = 1;
  void* hWnd = nullptr;                     // the device window (an SDL window); none = own hidden window
  int32_t lBBFormat = D3DFMT_X8R8G8B8;      // back-buffer format for full screen
  uint32_t lVBUsageStatic = 8;
  uint32_t lVBPoolStatic = 0;
  uint32_t lVBUsageDynamic = 0x208;
  uint32_t lVBPoolDynamic = 0;
  uint32_t lTexturePool = 0;
  bool bWindowed = true;
  bool bVSync = true;
  bool bRefDevice = false;
  int16_t sFrameSkip = 0;
  int16_t sRefreshRate = 0;
  int32_t lColorDepth = 0;
  static constexpr uint32_t kDefaultGpuMemBytes = 256u * 1024u * 1024u;
  uint32_t lGpuMemBytes = kDefaultGpuMemBytes;  // what gpu_getMem answers (0 counts as the default)

  zqgapi_common();
  ~zqgapi_common() override;

  int32_t subapi_init() override;
  int32_t subapi_free() override;
  int32_t subapi_check() override;
  uint32_t gpu_getMem() override;

  int32_t tp_create(int16_t pool) override;
  int32_t tp_free(int16_t pool) override;

  int32_t pdc_do(int32_t request, int32_t value, int32_t unused) override;

  int32_t screen_getMem() override;
  int32_t screen_capture(uint8_t* buffer) override;
  int32_t screen_getFormat() override;

  int32_t texture_create(TextureRef* ref, int16_t pool, int32_t width, int32_t height, int32_t format) override;
  int32_t texture_release(TextureRef* ref) override;
  int32_t texture_open(TextureRef* ref, void** pixels) override;
  int32_t texture_close() override;
  int32_t renderTexture_open(TextureRef* ref) override;
  int32_t renderTexture_close() override;

  int32_t pipe_begin() override;
  int32_t pipe_setTextureMatrix() override;
  int32_t pipe_setTextureWrapRect(const float* rect) override;
  int32_t pipe_setWorldMatrix() override;
  int32_t pipe_setViewMatrix() override;
  int32_t pipe_setProjectionMatrix() override;
  int32_t pipe_setTexture(const TextureRef* ref) override;
  int32_t pipe_setColor(uint32_t argb) override;
  int32_t pipe_setRenderType(int32_t type) override;
  int32_t pipe_renderVC(const VCRef* ref, int32_t kind) override;
  int32_t pipe_setViewPort(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t pipe_end() override;
  int32_t pipe_flush() override;

  int32_t vcp_create(int16_t pool, int32_t capacity) override;
  int32_t vcp_free(int16_t pool) override;
  bool vcp_hasRoom(int16_t pool, int32_t count) override;
  int32_t vcp_reset(int16_t pool) override;
  int32_t vcp_initRef(VCRef* ref, int16_t pool, int32_t count) override;
  int32_t vcp_lock(VCRef* ref) override;
  int32_t vcp_unlock() override;
  bool vcp_isRefValid(const VCRef* ref) override;
  bool vcp_isLocked(const VCRef* ref) override;

  int32_t vc_addColors(const uint32_t* colors, int32_t n) override;
  int32_t vc_addUVs(const float* pairs, int32_t n) override;
  int32_t vc_addVertices(const float* triples, int32_t n) override;
  int32_t vc_addPoints2D(const float* pairs, int32_t n) override;
  int32_t vc_pos3(float x, float y, float z) override;
  int32_t vc_pos2(float x, float y) override;
  int32_t vc_uv(float u, float v) override;
  int32_t vc_color(uint32_t argb) override;
  int32_t vc_reset() override;

  int32_t mtx_push() override;
  int32_t mtx_pop() override;
  int32_t mtx_loadTranslation(float x, float y, float z) override;
  int32_t mtx_loadScaling(float x, float y, float z) override;
  int32_t mtx_loadRotationX(float degrees) override;
  int32_t mtx_loadRotationY(float degrees) override;
  int32_t mtx_loadRotationZ(float degrees) override;
  int32_t mtx_loadIdentity() override;
  int32_t mtx_translate(float x, float y, float z) override;
  int32_t mtx_rotateX(float degrees) override;
  int32_t mtx_rotateY(float degrees) override;
  int32_t mtx_rotateZ(float degrees) override;
  int32_t mtx_scale(float x, float y, float z) override;
  int32_t mtx_translate2D(float du, float dv) override;
  int32_t mtx_get(float* out16) override;
  int32_t mtx_set(const float* in16) override;

  // What the device holds now, for tests, benchmarks and the back-ends.
  bool hasDevice() const { return m_bDevice; }
  int32_t backBufferFormat() const { return m_backBufferFormat; }
  uint32_t presentInterval() const { return m_presentInterval; }
  bool dialogBoxMode() const { return m_bDialogBoxMode; }
  const GapiRenderState& renderState() const { return m_renderState; }
  uint32_t textureFactor() const { return m_textureFactor; }
  const GapiStats& stats() const { return m_stats; }
  size_t matrixDepth() const { return m_matrices.size(); }
  const GapiTexture* texture(uint32_t handle) const;

  // The render types: whether a type has an entry, and what it sets.
  static bool renderTypeSettings(int32_t type, GapiRenderState& inOut);

protected:
  // Back-end hooks. dev_create makes the device for the settings (the back-buffer format and
  // the present interval are decided before); dev_release ends it.
  virtual int32_t dev_create() = 0;
  virtual void dev_release() = 0;
  virtual int32_t dev_desktopFormat() = 0;
  virtual int32_t dev_createTexture(GapiTexture& tex) = 0;
  virtual void dev_releaseTexture(GapiTexture& tex) = 0;
  virtual int32_t dev_uploadTexture(GapiTexture& tex, const uint8_t* pixels) = 0;
  virtual int32_t dev_createBuffer(VCPool& pool) = 0;
  virtual void dev_releaseBuffer(VCPool& pool) = 0;
  virtual int32_t dev_uploadVertices(VCPool& pool, int32_t first, int32_t count, bool discard) = 0;
  virtual int32_t dev_setRenderTarget(GapiTexture* tex) = 0;
  virtual int32_t dev_draw(VCPool& pool, int32_t kind, int32_t first, int32_t count) = 0;
  virtual int32_t dev_present() = 0;
  // Reads the render target as rows from the top, each pixel in the target's device format
  // (2 or 4 bytes, little-endian), packed.
  virtual int32_t dev_readTarget(std::vector<uint8_t>& pixels) = 0;

  // Texture creation and vertex-pool creation with the choices the game's device makes.
  int32_t createTexture(TextureRef* ref, int16_t pool, int32_t width, int32_t height, int32_t format,
                        bool renderTarget);
  int32_t createVertexPool(int16_t pool, int32_t capacity, bool dynamic);

  // The render target now: its size and device format.
  int32_t targetWidth() const;
  int32_t targetHeight() const;
  int32_t targetFormat() const;

  GapiTexture* lookupTexture(uint32_t handle);
  void freeTexture(uint32_t handle);
  int32_t writeVertices(int32_t n, VCVertex** out);

  // State that the back-end reads when it draws; dirty bits tell what changed since.
  enum : uint32_t {
    DIRTY_TRANSFORM = 1,
    DIRTY_TEXTURE = 2,
    DIRTY_COLOR = 4,
    DIRTY_RENDERSTATE = 8,
    DIRTY_VIEWPORT = 16,
    DIRTY_TEXMATRIX = 32,
    DIRTY_ALL = 63,
  };
  uint32_t m_dirty = DIRTY_ALL;
  GapiMatrix m_world, m_view, m_projection, m_textureMatrix;
  bool m_bTextureTransform = false;
  bool m_bTextureWrap = false;
  std::array<float, 4> m_textureWrap{0, 0, 1, 1};
  GapiTexture* m_pBoundTexture = nullptr;
  bool m_bBindingKnown = false;
  GapiRenderState m_renderState;
  uint32_t m_textureFactor = 0xFFFFFFFF;
  int32_t m_viewport[4] = {0, 0, 0, 0};
  GapiTexture* m_pRenderTarget = nullptr;
  int32_t m_backBufferFormat = D3DFMT_X8R8G8B8;
  uint32_t m_presentInterval = GAPI_PRESENT_INTERVAL_DEFAULT;
  bool m_bDevice = false;
  GapiStats m_stats;

private:
  std::vector<std::unique_ptr<GapiTexture>> m_textures;  // handle = index + 1, never reused
  std::vector<int32_t> m_savedSerials;
  std::vector<GapiMatrix> m_matrices;

  // The one locked reference and the one open texture.
  const VCRef* m_pLockedRef = nullptr;
  VCPool* m_pLockedPool = nullptr;
  int32_t m_lockFirst = 0;
  int32_t m_lockCount = 0;
  int32_t m_vertexCounter = 0;
  GapiTexture* m_pOpenTexture = nullptr;
  std::vector<uint8_t> m_staging;

  bool m_bInScene = false;
  bool m_bDialogBoxMode = false;

  GapiMatrix& current() { return m_matrices.back(); }
  int32_t noDevice(const char* what, int32_t result);
};

}  // namespace zq
