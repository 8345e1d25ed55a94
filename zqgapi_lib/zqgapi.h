#pragma once
// The graphics device interface: every drawing of the game reaches the device through it.
//
// Vocabulary: numbered texture pools, numbered vertex-cache pools handed out in ranges (VCRef),
// one fixed 32-byte vertex, numbered render types that stand for whole blend and texture-stage
// set-ups, a matrix stack, render-to-texture and screen capture. Results follow the device
// convention: 0 or positive is success, negative a failure (E_FAIL where the wrapper itself fails).

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

// Texture formats by the number texture_create takes.
enum : int32_t {
  GAPI_FMT_A1R5G5B5 = 0,
  GAPI_FMT_A4R4G4B4 = 1,
  GAPI_FMT_X1R5G5B5 = 2,
  GAPI_FMT_R5G6B5 = 3,
  GAPI_FMT_X8R8G8B8 = 4,
  GAPI_FMT_A8R8G8B8 = 5,
};

// Device format numbers (as screen_getFormat reports them and the back-buffer settings hold them).
enum : int32_t {
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
};

// Primitive kinds of pipe_renderVC.
enum : int32_t {
  GAPI_PRIM_TRIANGLESTRIP = 0,
  GAPI_PRIM_TRIANGLELIST = 1,
  GAPI_PRIM_TRIANGLEFAN = 2,
  GAPI_PRIM_LINESTRIP = 3,
};

// Bytes per pixel of a texture format number; 0 for an unknown number.
int32_t gapiFormatBytes(int32_t format);
// The device format number of a texture format number; -1 for an unknown number.
int32_t gapiFormatToDevice(int32_t format);

// A texture handle. The texture is a device handle (0 = none or released); size packs
// height << 16 | width.
struct TextureRef {
  int16_t sPool = 0;
  uint32_t hTexture = 0;
  uint32_t lSize = 0;

  int32_t width() const { return static_cast<int32_t>(lSize & 0xFFFF); }
  int32_t height() const { return static_cast<int32_t>(lSize >> 16); }
};

// A reference to a range of vertices in a vertex-cache pool; valid until the pool is reset.
struct VCRef {
  int32_t lPool = 0;
  int32_t lSerial = -1;
  uint32_t lPlacement = 0;  // vertex count << 16 | first vertex

  int32_t count() const { return static_cast<int32_t>(lPlacement >> 16); }
  int32_t first() const { return static_cast<int32_t>(lPlacement & 0xFFFF); }
};

// The one vertex layout: position, diffuse colour (ARGB), two texture-coordinate sets.
struct VCVertex {
  float x = 0, y = 0, z = 0;
  uint32_t color = 0;
  float u = 0, v = 0;
  float u2 = 0, v2 = 0;
};
static_assert(sizeof(VCVertex) == 32);

// A texture pool: device texture handles in creation order.
struct TexturePool {
  std::vector<uint32_t> textures;
};

// A vertex-cache pool. The vertices are kept in memory and handed to the device when drawn.
struct VCPool {
  uint32_t hBuffer = 0;          // device buffer
  int32_t lCapacity = 0;         // in vertices
  int32_t lFirstSerial = 0;      // references with a serial in [first, next) are valid
  int32_t lNextSerial = 0;
  int32_t lCursor = 0;           // next free vertex
  bool bDynamic = true;
  std::vector<VCVertex> vertices;
  int32_t lDirtyLo = 0;          // range written since the last upload
  int32_t lDirtyHi = 0;
};

class zqgapi {
public:
  zqgapi() = default;
  zqgapi(const zqgapi&) = delete;
  zqgapi& operator=(const zqgapi&) = delete;
  virtual ~zqgapi();

  // Device
  virtual int32_t subapi_init() = 0;
  virtual int32_t subapi_free();
  virtual int32_t subapi_check() = 0;
  virtual uint32_t gpu_getMem() = 0;

  // Texture pools
  virtual int32_t tp_create(int16_t pool) = 0;
  virtual int32_t tp_free(int16_t pool) = 0;
  virtual int32_t tp_freeAll();
  virtual TexturePool* tp_getPool(int16_t pool);

  virtual int32_t pdc_do(int32_t request, int32_t value, int32_t unused) = 0;

  // Screen
  virtual int32_t screen_getMem() = 0;
  virtual int32_t screen_capture(uint8_t* buffer) = 0;
  virtual int32_t screen_getFormat() = 0;

  // Textures
  virtual int32_t texture_create(TextureRef* ref, int16_t pool, int32_t width, int32_t height, int32_t format) = 0;
  virtual int32_t texture_release(TextureRef* ref) = 0;
  virtual int32_t texture_open(TextureRef* ref, void** pixels) = 0;
  virtual int32_t texture_close() = 0;
  virtual int32_t renderTexture_open(TextureRef* ref) = 0;
  virtual int32_t renderTexture_close() = 0;

  // Drawing
  virtual int32_t pipe_begin() = 0;
  virtual int32_t pipe_setTextureMatrix() = 0;
  // Texture coordinates (after the texture matrix) wrap within the rectangle {u0, v0, u1, v1} of
  // the bound texture, so that a picture sharing its texture with others repeats on its own; null
  // wraps over the whole texture again.
  virtual int32_t pipe_setTextureWrapRect(const float* rect) = 0;
  virtual int32_t pipe_setWorldMatrix() = 0;
  virtual int32_t pipe_setViewMatrix() = 0;
  virtual int32_t pipe_setProjectionMatrix() = 0;
  virtual int32_t pipe_setTexture(const TextureRef* ref) = 0;
  virtual int32_t pipe_setColor(uint32_t argb) = 0;
  virtual int32_t pipe_setRenderType(int32_t type) = 0;
  virtual int32_t pipe_renderVC(const VCRef* ref, int32_t kind) = 0;
  virtual int32_t pipe_setViewPort(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual int32_t pipe_end() = 0;
  virtual int32_t pipe_flush() = 0;

  // Vertex-cache pools
  virtual int32_t vcp_create(int16_t pool, int32_t capacity) = 0;
  virtual int32_t vcp_free(int16_t pool) = 0;
  virtual int32_t vcp_freeAll();
  virtual bool vcp_hasRoom(int16_t pool, int32_t count) = 0;
  virtual int32_t vcp_reset(int16_t pool) = 0;
  virtual VCPool* vcp_getPool(int16_t pool);
  virtual int32_t vcp_initRef(VCRef* ref, int16_t pool, int32_t count) = 0;
  virtual int32_t vcp_lock(VCRef* ref) = 0;
  virtual int32_t vcp_unlock() = 0;
  virtual bool vcp_isRefValid(const VCRef* ref) = 0;
  virtual bool vcp_isLocked(const VCRef* ref) = 0;

  // Filling the locked range; each advances the vertex counter by the vertices it writes.
  virtual int32_t vc_addColors(const uint32_t* colors, int32_t n) = 0;
  virtual int32_t vc_addUVs(const float* pairs, int32_t n) = 0;
  virtual int32_t vc_addVertices(const float* triples, int32_t n) = 0;
  virtual int32_t vc_addPoints2D(const float* pairs, int32_t n) = 0;
  virtual int32_t vc_pos3(float x, float y, float z) = 0;
  virtual int32_t vc_pos2(float x, float y) = 0;
  virtual int32_t vc_uv(float u, float v) = 0;
  virtual int32_t vc_color(uint32_t argb) = 0;
  virtual int32_t vc_reset() = 0;

  // Matrix stack (row-major; products put the new transform on the right)
  virtual int32_t mtx_push() = 0;
  virtual int32_t mtx_pop() = 0;
  virtual int32_t mtx_loadTranslation(float x, float y, float z) = 0;
  virtual int32_t mtx_loadScaling(float x, float y, float z) = 0;
  virtual int32_t mtx_loadRotationX(float degrees) = 0;
  virtual int32_t mtx_loadRotationY(float degrees) = 0;
  virtual int32_t mtx_loadRotationZ(float degrees) = 0;
  virtual int32_t mtx_loadIdentity() = 0;
  virtual int32_t mtx_translate(float x, float y, float z) = 0;
  virtual int32_t mtx_rotateX(float degrees) = 0;
  virtual int32_t mtx_rotateY(float degrees) = 0;
  virtual int32_t mtx_rotateZ(float degrees) = 0;
  virtual int32_t mtx_scale(float x, float y, float z) = 0;
  virtual int32_t mtx_translate2D(float du, float dv) = 0;
  virtual int32_t mtx_get(float* out16) = 0;
  virtual int32_t mtx_set(const float* in16) = 0;

protected:
  std::vector<std::unique_ptr<TexturePool>> m_texturePools;
  std::vector<std::unique_ptr<VCPool>> m_vertexPools;
};

}  // namespace zq
