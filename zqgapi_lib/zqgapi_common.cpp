/*
 * Keeps the state of a drawing device on the CPU and leaves the real work to the dev_ calls. Pools
 * come first: textures and vertex ranges are created or locked in them, and small refs name the
 * result. Vertices go from vcp_lock through the vc_ writers into the pool's own array, and
 * pipe_renderVC uploads what changed just before it draws. The pipe_ setters store a value and
 * raise a dirty bit, with matrices taken from the top of one shared stack. Call subapi_init before
 * anything that needs a device; it also clears whatever an earlier run left behind.
 */
#include "zqgapi_lib/zqgapi_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zqgapi_lib/gapireport.h"

namespace zq {

namespace {

// Rotations take degrees and divide them by this constant (slightly below 180 / pi).
constexpr double kDegreesPerRadian = 57.29577791868205;

// Rows are found by their type number, so their order is free and gaps are allowed: 4, 9 and 15
// have no row, and asking for them changes nothing.
struct RenderTypeEntry {
  int8_t type;
  bool dither;
  bool colorKey;
  int8_t colorOp;
  int8_t alphaOp;
  int8_t filter;  // -1 unchanged, 0 point, 1 bilinear
  int8_t blend;
};

// The render types: dithering, colour keying, colour and alpha stage, filtering, blend.
constexpr RenderTypeEntry kRenderTypes[] = {
    {0, true, false, 2, 2, -1, 2},   {1, true, true, 2, 2, -1, 1},    {2, true, false, 2, 2, -1, 0},
    {3, true, false, 2, 2, -1, 3},   {5, true, true, 4, 4, -1, 1},    {6, true, false, 4, 4, -1, 2},
    {7, false, false, 4, 4, -1, 0},  {8, false, false, 4, 4, -1, 3},  {10, false, false, 5, 5, 0, 0},
    {11, false, false, 5, 5, 1, 0},  {12, false, true, 5, 5, 0, 0},   {13, false, true, 5, 5, 1, 0},
    {14, true, false, 5, 5, 1, 3},   {16, false, true, 5, 20, 0, 2},  {21, true, true, 5, 5, 1, 1},
    {22, true, false, 5, 5, 1, 2},   {23, false, true, 5, 5, 0, 1},   {24, false, false, 5, 5, 0, 2},
    {25, false, false, 5, 5, 0, 3},  {30, true, false, 3, 3, 0, 0},   {31, true, false, 3, 3, 1, 0},
    {32, true, true, 3, 3, 0, 0},    {33, true, true, 3, 3, 1, 0},    {34, true, false, 3, 3, 1, 3},
    {35, true, true, 3, 3, 1, 1},    {36, true, false, 3, 3, 1, 2},   {37, false, true, 3, 3, 0, 1},
    {38, false, false, 3, 3, 0, 2},  {39, false, false, 3, 3, 0, 3},
};

// Elements are stored row by row, so 12 to 14 are the start of the fourth row: points are row
// vectors multiplied from the left. The elements not written here come from GapiMatrix's default
// constructor.
GapiMatrix translation(float x, float y, float z) {
  GapiMatrix r;
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

GapiMatrix scaling(float x, float y, float z) {
  GapiMatrix r;
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  return r;
}

// Axis 0 is x, 1 is y and any other value is z. With row vectors, 90 degrees about z gives c near
// 0 and s = 1, so the point (1, 0, 0) becomes the first row, (0, 1, 0): x turns towards y.
GapiMatrix rotation(int axis, float degrees) {
  const float a = static_cast<float>(degrees / kDegreesPerRadian);
  const float c = std::cos(a);
  const float s = std::sin(a);
  GapiMatrix r;
  if (axis == 0) {
    r.m[5] = c; r.m[6] = s; r.m[9] = -s; r.m[10] = c;
  } else if (axis == 1) {
    r.m[0] = c; r.m[2] = -s; r.m[8] = s; r.m[10] = c;
  } else {
    r.m[0] = c; r.m[1] = s; r.m[4] = -s; r.m[5] = c;
  }
  return r;
}

// Counts whole primitives: 5 vertices make 4 lines of a strip, and 7 vertices of a triangle list
// make 2 triangles with one left over. An unknown kind gives -1, and so does a fan of one vertex
// (1 - 2); pipe_renderVC refuses every negative count.
int32_t primitiveCount(int32_t kind, int32_t n) {
  switch (kind) {
    case GAPI_PRIM_LINESTRIP: return n - 1;
    case GAPI_PRIM_TRIANGLESTRIP:
    case GAPI_PRIM_TRIANGLEFAN: return n - 2;
    case GAPI_PRIM_TRIANGLELIST: return n / 3;
    default: return -1;
  }
}

// The way back from primitiveCount, which drops leftovers: 7 list vertices become 2 triangles and
// then 6 vertices. The default branch serves strips and fans; unknown kinds were already refused
// by primitiveCount.
int32_t verticesOfPrimitives(int32_t kind, int32_t primitives) {
  switch (kind) {
    case GAPI_PRIM_LINESTRIP: return primitives + 1;
    case GAPI_PRIM_TRIANGLELIST: return primitives * 3;
    default: return primitives + 2;
  }
}

// Built byte by byte, low byte first, so the pointer needs no alignment and the host's byte order
// does not matter.
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
// 24 would not fit in a signed int.
uint32_t read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Gives 0 for a format it does not know, which screen_capture takes as nothing to convert.
int32_t deviceFormatBytes(int32_t deviceFormat) {
  switch (deviceFormat) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case 35:
      return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

// Rows of this matrix times columns of b. With row vectors the left operand acts first, so a * b
// means a and then b. The sums go into a separate matrix, which lets callers assign the product
// back to one of its operands.
GapiMatrix GapiMatrix::operator*(const GapiMatrix& b) const {
  GapiMatrix r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[row * 4 + k] * b.m[k * 4 + col];
      r.m[row * 4 + col] = sum;
    }
  }
  return r;
}

// The mtx_ functions do not ask for a device, so the stack needs its bottom matrix from
// construction on, not just after subapi_init.
zqgapi_common::zqgapi_common() { m_matrices.push_back(GapiMatrix::identity()); }

zqgapi_common::~zqgapi_common() = default;

// Overwrites the state only when the type has a row; otherwise it returns false and leaves it
// alone. A filter of -1 keeps the filtering chosen earlier, so type 0 draws bilinear after type 11
// but with point filtering after type 10.
bool zqgapi_common::renderTypeSettings(int32_t type, GapiRenderState& state) {
  for (const RenderTypeEntry& e : kRenderTypes) {
    if (e.type != type) continue;
    state.bDither = e.dither;
    state.bColorKey = e.colorKey;
    state.colorOp = e.colorOp;
    state.alphaOp = e.alphaOp;
    if (e.filter >= 0) state.bLinear = e.filter == 1;
    state.blend = e.blend;
    return true;
  }
  return false;
}

// Reports the missing device and returns the value its caller chose. Most callers pass a failure
// code, but setting a texture, colour or render type passes 0, so those calls report the error and
// still return success.
int32_t zqgapi_common::noDevice(const char* what, int32_t result) {
  char text[128];
  std::snprintf(text, sizeof text, "%s: g_pDevice = 0", what);
  gapiReportError(2, text, 0);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Device

int32_t zqgapi_common::subapi_init() {
  gapiReportInfo(10, "subapi_init()");
  // Makes a second call a clean restart. Freeing the vertex pools saves their serials, so a VCRef
  // from before the restart stays invalid when its pool is created again.
  subapi_free();

  const int32_t desktop = dev_desktopFormat();
  m_backBufferFormat = bWindowed ? desktop : lBBFormat;
  if (bWindowed) {
    m_presentInterval = GAPI_PRESENT_INTERVAL_DEFAULT;
  } else if (!bVSync) {
    m_presentInterval = GAPI_PRESENT_INTERVAL_IMMEDIATE;
  } else {
    // A skip outside 0 to 3 counts as 0: 2 gives 1 << 2 = 4, while 7 gives 1 << 0 = 1.
    const int32_t skip = (sFrameSkip >= 0 && sFrameSkip <= 3) ? sFrameSkip : 0;
    m_presentInterval = static_cast<uint32_t>(1 << skip);  // one to four retraces: 1, 2, 4, 8
  }

  const int32_t result = dev_create();
  // After a failure m_bDevice is still false from subapi_free, so later device calls end in
  // noDevice. dev_release is called here directly because subapi_free skips it while that flag is
  // false.
  if (result != 0) {
    dev_release();
    gapiReportError(11, "CreateDevice", result);
    return result;
  }
  // A new device knows nothing of the old one's settings, so the stored state returns to its
  // defaults and every dirty bit is raised. The counters in m_stats keep running.
  m_bDevice = true;
  m_matrices.clear();
  m_matrices.push_back(GapiMatrix::identity());
  m_world = m_view = m_projection = m_textureMatrix = GapiMatrix::identity();
  m_bTextureTransform = false;
  m_bTextureWrap = false;
  m_renderState = GapiRenderState();
  m_textureFactor = 0xFFFFFFFF;
  m_pBoundTexture = nullptr;
  m_bBindingKnown = false;
  m_pRenderTarget = nullptr;
  m_viewport[0] = m_viewport[1] = 0;
  m_viewport[2] = lBBWidth;
  m_viewport[3] = lBBHeight;
  m_dirty = DIRTY_ALL;
  m_bInScene = false;
  return 0;
}

// Pools are emptied while m_bDevice is still true, because freeTexture and vcp_free return their
// objects to the device only under that flag; the device itself goes last. Without a device the
// call just clears the bookkeeping, so it may be repeated.
int32_t zqgapi_common::subapi_free() {
  gapiReportInfo(12, "subapi_free()");
  vcp_freeAll();
  tp_freeAll();
  m_pLockedRef = nullptr;
  m_pLockedPool = nullptr;
  m_pOpenTexture = nullptr;
  m_staging.clear();
  m_pRenderTarget = nullptr;
  m_pBoundTexture = nullptr;
  m_bBindingKnown = false;
  if (m_bDevice) dev_release();
  m_bDevice = false;
  m_bInScene = false;
  return 0;
}

int32_t zqgapi_common::subapi_check() {
  if (!m_bDevice) return noDevice("subapi_check", E_FAIL);
  return 0;  // an OpenGL context is never lost
}

uint32_t zqgapi_common::gpu_getMem() {
  // OpenGL has no portable query of free texture memory: the configured amount, never 0.
  return lGpuMemBytes != 0 ? lGpuMemBytes : kDefaultGpuMemBytes;
}

// Request 1 switches the dialog-box mode and works without a device. Request 2 asks for the device
// and answers 0 when there is one, 1 when there is not. Other numbers are accepted and ignored.
int32_t zqgapi_common::pdc_do(int32_t request, int32_t value, int32_t /*unused*/) {
  gapiReportInfo(13, "pdc_do(...)");
  switch (request) {
    case 1:
      m_bDialogBoxMode = value != 0;
      return 0;
    case 2:
      return m_bDevice ? 0 : 1;
    case 4:
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Texture pools and textures

int32_t zqgapi_common::tp_create(int16_t pool) {
  gapiReportInfo(20, "tp_create(...)");
  if (pool < 0) return E_FAIL;
  // Creating a pool that exists empties it first, so every TextureRef into the old one goes stale.
  if (tp_getPool(pool)) tp_free(pool);
  // Pool numbers may have gaps: creating pool 3 first leaves slots 0 to 2 null.
  if (m_texturePools.size() <= static_cast<size_t>(pool)) m_texturePools.resize(pool + 1);
  m_texturePools[pool] = std::make_unique<TexturePool>();
  return 0;
}

// Frees the newest textures first. freeTexture does not touch the pool's handle list, so walking
// that list here is sound. A missing pool is an error, whereas vcp_free accepts one.
int32_t zqgapi_common::tp_free(int16_t pool) {
  gapiReportInfo(21, "tp_free(...)");
  TexturePool* p = tp_getPool(pool);
  if (!p) return E_FAIL;
  for (auto it = p->textures.rbegin(); it != p->textures.rend(); ++it) freeTexture(*it);
  m_texturePools[pool].reset();
  return 0;
}

// Handles count from 1, so handle 5 is slot 4 and 0 means no texture. A freed texture leaves a
// null slot, so a stale handle also gives nullptr.
const GapiTexture* zqgapi_common::texture(uint32_t handle) const {
  if (handle == 0 || handle > m_textures.size()) return nullptr;
  return m_textures[handle - 1].get();
}

GapiTexture* zqgapi_common::lookupTexture(uint32_t handle) {
  if (handle == 0 || handle > m_textures.size()) return nullptr;
  return m_textures[handle - 1].get();
}

// Clears every stored pointer to the texture before destroying it. The slot is emptied rather than
// erased: erasing would shift later textures under other handles. The pool's list still holds the
// handle, and removing it is the caller's task.
void zqgapi_common::freeTexture(uint32_t handle) {
  GapiTexture* tex = lookupTexture(handle);
  if (!tex) return;
  // Forgetting the binding matters because a later texture could be allocated at the same address,
  // and pipe_setTexture would then take it for the one already bound.
  if (m_pBoundTexture == tex) {
    m_pBoundTexture = nullptr;
    m_bBindingKnown = false;
    m_dirty |= DIRTY_TEXTURE;
  }
  if (m_pOpenTexture == tex) {
    m_pOpenTexture = nullptr;
    m_staging.clear();
  }
  // Must come before the release, so that the device is back on the back buffer when the texture
  // goes.
  if (m_pRenderTarget == tex) renderTexture_close();
  if (m_bDevice) dev_releaseTexture(*tex);
  m_textures[handle - 1].reset();
}

// On its own this makes ordinary textures in any existing pool; the override in zqgapi_bm_of
// decides from the pool number whether the texture is a render target.
int32_t zqgapi_common::texture_create(TextureRef* ref, int16_t pool, int32_t width, int32_t height,
                                      int32_t format) {
  return createTexture(ref, pool, width, height, format, false);
}

// Needs a pool made by tp_create. The ref is filled in only on success. Release a ref before using
// it again: its old handle is overwritten here, and that texture then stays until its pool is
// freed.
int32_t zqgapi_common::createTexture(TextureRef* ref, int16_t pool, int32_t width, int32_t height, int32_t format,
                                     bool renderTarget) {
  if (!m_bDevice) return noDevice("d3d_createTexture", E_FAIL);
  TexturePool* p = tp_getPool(pool);
  if (!ref || !p || width <= 0 || height <= 0 || width > 0x4000 || height > 0x4000 ||
      gapiFormatBytes(format) == 0) {
    gapiReportError(30, "CreateTexture", E_FAIL);
    gapiReportError(31, "d3d_createTexture", E_FAIL);
    return E_FAIL;
  }
  auto tex = std::make_unique<GapiTexture>();
  tex->width = width;
  tex->height = height;
  tex->format = format;
  tex->bRenderTarget = renderTarget;
  const int32_t result = dev_createTexture(*tex);
  if (result != 0) {
    gapiReportError(32, "CreateTexture", result);
    gapiReportError(33, "d3d_createTexture", result);
    return result;
  }
  m_textures.push_back(std::move(tex));
  // Taken after the push, so it is the slot index plus one and never 0.
  const auto handle = static_cast<uint32_t>(m_textures.size());
  ref->sPool = pool;
  ref->hTexture = handle;
  // Height in the upper 16 bits, width in the lower: 256 by 128 gives 0x00800100. The limit of
  // 0x4000 per side keeps both within their halves.
  ref->lSize = (static_cast<uint32_t>(height) << 16) | static_cast<uint32_t>(width);
  p->textures.push_back(handle);
  return 0;
}

// Returns 0 on every path, even for a null ref or a missing pool. Clearing the handle makes a
// second release harmless, and other copies of the ref then find no texture. The search runs from
// the back, where the newest handles are.
int32_t zqgapi_common::texture_release(TextureRef* ref) {
  if (!ref || ref->hTexture == 0) return 0;
  TexturePool* p = tp_getPool(ref->sPool);
  if (!p) return 0;
  for (size_t i = p->textures.size(); i-- > 0;) {
    if (p->textures[i] != ref->hTexture) continue;
    freeTexture(ref->hTexture);
    p->textures.erase(p->textures.begin() + static_cast<std::ptrdiff_t>(i));
    ref->hTexture = 0;
    return 0;
  }
  return 0;
}

int32_t zqgapi_common::texture_open(TextureRef* ref, void** pixels) {
  if (!m_bDevice) return noDevice("d3d_openTexture", E_FAIL);
  GapiTexture* tex = ref ? lookupTexture(ref->hTexture) : nullptr;
  if (!tex || !pixels) {
    gapiReportError(40, "d3d_openTexture", E_FAIL);
    return E_FAIL;
  }
  if (m_pOpenTexture) {  // one open texture at a time
    gapiReportError(41, "d3d_openTexture", E_FAIL);
    return E_FAIL;
  }
  // The buffer starts as zeros, not as the texture's present image, so the caller has to write
  // every pixel. Rows follow each other without padding: 64 by 32 at 2 bytes is 4096 bytes. The
  // pointer is good until texture_close.
  m_staging.assign(static_cast<size_t>(tex->width) * tex->height * gapiFormatBytes(tex->format), 0);
  m_pOpenTexture = tex;
  *pixels = m_staging.data();
  return 0;
}

int32_t zqgapi_common::texture_close() {
  if (!m_pOpenTexture) {
    gapiReportError(42, "d3d_closeTexture", E_FAIL);
    return E_FAIL;
  }
  // The whole image is uploaded at once. The texture counts as closed even when this fails, so
  // another try starts with texture_open and new pixels.
  const int32_t result = dev_uploadTexture(*m_pOpenTexture, m_staging.data());
  m_pOpenTexture = nullptr;
  m_staging.clear();
  if (result != 0) gapiReportError(43, "UpdateTexture", result);
  return result;
}

// Render targets do not nest: the open one must be closed first. The texture must have been
// created as a render target.
int32_t zqgapi_common::renderTexture_open(TextureRef* ref) {
  if (!m_bDevice) return noDevice("renderTexture_open", E_FAIL);
  if (m_pRenderTarget) {
    gapiReportError(50, "GetRenderTarget", E_FAIL);
    return E_FAIL;
  }
  GapiTexture* tex = ref ? lookupTexture(ref->hTexture) : nullptr;
  if (!tex || !tex->bRenderTarget) {
    gapiReportError(51, "SetRenderTarget", E_FAIL);
    return E_FAIL;
  }
  const int32_t result = dev_setRenderTarget(tex);
  if (result != 0) {
    gapiReportError(52, "SetRenderTarget", result);
    return result;
  }
  // Set before the viewport call, which checks its rectangle against the current target; the other
  // way round, a target larger than the back buffer would be refused.
  m_pRenderTarget = tex;
  pipe_setViewPort(0, 0, tex->width, tex->height);  // a new target shows all of itself
  return 0;
}

// Closing with nothing open is fine. The pointer is cleared first so that the viewport is checked
// against the back buffer. The viewport becomes the full back buffer, not the one in use before
// the target was opened.
int32_t zqgapi_common::renderTexture_close() {
  if (!m_pRenderTarget) return 0;
  m_pRenderTarget = nullptr;
  const int32_t result = dev_setRenderTarget(nullptr);
  if (result != 0) gapiReportError(53, "SetRenderTarget", result);
  pipe_setViewPort(0, 0, lBBWidth, lBBHeight);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Screen

int32_t zqgapi_common::targetWidth() const { return m_pRenderTarget ? m_pRenderTarget->width : lBBWidth; }
int32_t zqgapi_common::targetHeight() const { return m_pRenderTarget ? m_pRenderTarget->height : lBBHeight; }
// A texture holds the library's own format number and has to be translated, while
// m_backBufferFormat is already a device format.
int32_t zqgapi_common::targetFormat() const {
  return m_pRenderTarget ? gapiFormatToDevice(m_pRenderTarget->format) : m_backBufferFormat;
}

// The buffer size screen_capture needs, at three bytes a pixel whatever the target's format: 640
// by 480 gives 921600. It follows an open render target.
int32_t zqgapi_common::screen_getMem() {
  if (!m_bDevice) return noDevice("screen_getMem", -1);
  return targetWidth() * targetHeight() * 3;
}

int32_t zqgapi_common::screen_getFormat() {
  if (!m_bDevice) return noDevice("screen_getFormat", -1);
  return targetFormat();
}

// Writes red, green and blue bytes for each pixel of the current target and returns the bytes
// written. Without a device or a buffer the result is -1; a failed or short read, or a format it
// cannot convert, gives 0. The buffer must hold screen_getMem() bytes.
int32_t zqgapi_common::screen_capture(uint8_t* buffer) {
  if (!m_bDevice) return noDevice("screen_capture", -1);
  if (!buffer) return -1;
  // Dialog-box mode is on during the read, so every exit after this line has to switch it off
  // again.
  pdc_do(1, 1, 0);
  std::vector<uint8_t> pixels;
  const int32_t result = dev_readTarget(pixels);
  const int32_t format = targetFormat();
  const int32_t bpp = deviceFormatBytes(format);
  const size_t count = static_cast<size_t>(targetWidth()) * targetHeight();
  // The size test keeps the loop below inside the data that was read. Only a device error is
  // reported; an unknown format or short data ends quietly.
  if (result != 0 || bpp == 0 || pixels.size() < count * bpp) {
    if (result != 0) gapiReportError(60, "LockRect", result);
    pdc_do(1, 0, 0);
    return 0;
  }
  uint8_t* out = buffer;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels.data() + i * bpp;
    if (bpp == 4) {
      const uint32_t v = read32(p);
      out[0] = static_cast<uint8_t>(v >> 16);
      out[1] = static_cast<uint8_t>(v >> 8);
      out[2] = static_cast<uint8_t>(v);
    } else if (format == D3DFMT_R5G6B5) {
      // Each channel moves to the top of its byte and the low bits stay 0, so white, 0xFFFF,
      // becomes 248, 252, 248.
      const uint16_t v = read16(p);
      out[0] = static_cast<uint8_t>((v >> 8) & 0xF8);
      out[1] = static_cast<uint8_t>((v >> 3) & 0xFC);
      out[2] = static_cast<uint8_t>((v << 3) & 0xFF);
    } else if (format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5) {
      // The masks drop the top bit, so both formats convert alike: 0x7C00 and 0xFC00 each give red
      // 248 and nothing else.
      const uint16_t v = read16(p);
      out[0] = static_cast<uint8_t>((v >> 7) & 0xF8);
      out[1] = static_cast<uint8_t>((v >> 2) & 0xF8);
      out[2] = static_cast<uint8_t>((v << 3) & 0xFF);
    } else {
      break;  // other formats write nothing
    }
    out += 3;
  }
  pdc_do(1, 0, 0);
  return static_cast<int32_t>(out - buffer);
}

// ---------------------------------------------------------------------------------------------
// Drawing

int32_t zqgapi_common::pipe_begin() {
  if (!m_bDevice) return noDevice("pipe_begin", E_FAIL);
  // Only these three settings start afresh; blend, colour stage, colour key and matrices carry
  // over. This happens before the scene check, so a second pipe_begin is refused but has still
  // reset them.
  m_renderState.bDither = false;
  m_renderState.bLinear = false;
  m_renderState.alphaOp = 0;
  m_dirty |= DIRTY_RENDERSTATE;
  m_bBindingKnown = false;  // forget the bound texture and stream
  if (m_bInScene) {
    gapiReportError(70, "BeginScene", D3DERR_INVALIDCALL);
    return D3DERR_INVALIDCALL;
  }
  m_bInScene = true;
  return 0;
}

// Copies the top of the stack, as the world, view and projection setters do: later changes to the
// stack have no effect on drawing until the setter is called again.
int32_t zqgapi_common::pipe_setTextureMatrix() {
  if (!m_bDevice) return noDevice("pipe_setTextureMatrix", E_FAIL);
  m_textureMatrix = current();
  m_bTextureTransform = true;
  m_dirty |= DIRTY_TEXMATRIX;
  return 0;
}

// The rectangle is two corners, smaller u and v first. {0.25, 0, 0.5, 0.5} is accepted; {0.5, 0,
// 0.5, 1} has no width and turns wrapping off, as null does.
int32_t zqgapi_common::pipe_setTextureWrapRect(const float* rect) {
  if (!m_bDevice) return noDevice("pipe_setTextureWrapRect", E_FAIL);
  // An empty or reversed rectangle wraps nothing: the whole texture again.
  m_bTextureWrap = rect && rect[2] > rect[0] && rect[3] > rect[1];
  if (m_bTextureWrap) m_textureWrap = {rect[0], rect[1], rect[2], rect[3]};
  m_dirty |= DIRTY_TEXMATRIX;
  return 0;
}

int32_t zqgapi_common::pipe_setWorldMatrix() {
  if (!m_bDevice) return noDevice("pipe_setWorldMatrix", E_FAIL);
  m_world = current();
  m_dirty |= DIRTY_TRANSFORM;
  return 0;
}

int32_t zqgapi_common::pipe_setViewMatrix() {
  if (!m_bDevice) return noDevice("pipe_setViewMatrix", E_FAIL);
  m_view = current();
  m_dirty |= DIRTY_TRANSFORM;
  return 0;
}

int32_t zqgapi_common::pipe_setProjectionMatrix() {
  if (!m_bDevice) return noDevice("pipe_setProjectionMatrix", E_FAIL);
  m_projection = current();
  m_dirty |= DIRTY_TRANSFORM;
  return 0;
}

// A null ref, handle 0 or a stale handle all select no texture.
int32_t zqgapi_common::pipe_setTexture(const TextureRef* ref) {
  if (!m_bDevice) return noDevice("d3d_setTexture", 0);
  GapiTexture* tex = ref ? lookupTexture(ref->hTexture) : nullptr;
  // The flag separates "no texture is bound" from "unknown": without it, choosing no texture right
  // after pipe_begin could be skipped as a repeat.
  if (m_bBindingKnown && tex == m_pBoundTexture) return 0;
  m_pBoundTexture = tex;
  m_bBindingKnown = true;
  m_dirty |= DIRTY_TEXTURE;
  ++m_stats.textureBinds;
  return 0;
}

int32_t zqgapi_common::pipe_setColor(uint32_t argb) {
  if (!m_bDevice) return noDevice("d3d_state_setTextureFactor", 0);
  m_textureFactor = argb;
  m_dirty |= DIRTY_COLOR;
  return 0;
}

// A type without a row is ignored silently: the previous render type stays in force and the result
// is still 0.
int32_t zqgapi_common::pipe_setRenderType(int32_t type) {
  if (!m_bDevice) return noDevice("d3d_state_setRenderType", 0);
  if (renderTypeSettings(type, m_renderState)) m_dirty |= DIRTY_RENDERSTATE;
  return 0;
}

int32_t zqgapi_common::pipe_renderVC(const VCRef* ref, int32_t kind) {
  if (!m_bDevice) return noDevice("pipe_renderVC", E_FAIL);
  VCPool* pool = ref ? vcp_getPool(static_cast<int16_t>(ref->lPool)) : nullptr;
  if (!pool) return E_FAIL;
  if (!vcp_isRefValid(ref)) {  // its vertices were discarded: never draw what is there now
    gapiReportError(80, "pipe_renderVC: invalid VCRef", E_FAIL);
    return E_FAIL;
  }
  const int32_t n = ref->count();
  const int32_t primitives = primitiveCount(kind, n);
  if (primitives < 0) {
    gapiReportError(81, "DrawPrimitive", E_FAIL);
    return E_FAIL;
  }
  // Drawing ends any open lock, whichever pool it is in, so further vc_ writes fail until the next
  // vcp_lock.
  if (m_pLockedRef || m_pLockedPool) vcp_unlock();
  // Everything written to the pool since its last upload goes over as one span, so several locks
  // followed by one draw cost one upload. The last argument is true when the span starts at vertex
  // 0.
  if (pool->lDirtyHi > pool->lDirtyLo) {
    const int32_t result =
        dev_uploadVertices(*pool, pool->lDirtyLo, pool->lDirtyHi - pool->lDirtyLo, pool->lDirtyLo == 0);
    pool->lDirtyLo = pool->lDirtyHi = 0;
    if (result != 0) {
      gapiReportError(82, "d3d_lockVertexBuffer", result);
      return result;
    }
  }
  // Recorded even when it is 0, for example a triangle strip of two vertices, which succeeds
  // without drawing. The other counters rise only after a successful draw.
  m_stats.lastPrimitiveCount = primitives;
  if (primitives == 0) return 0;
  const int32_t result = dev_draw(*pool, kind, ref->first(), verticesOfPrimitives(kind, primitives));
  if (result != 0) {
    gapiReportError(83, "DrawPrimitive", result);
    return result;
  }
  ++m_stats.drawCalls;
  m_stats.primitives += static_cast<uint64_t>(primitives);
  return 0;
}

// A rectangle that leaves the target is refused, not clipped, and the old viewport stays. On a
// target 640 wide, x = 600 with width 40 passes and width 41 does not.
int32_t zqgapi_common::pipe_setViewPort(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!m_bDevice) return noDevice("pipe_setViewPort", E_FAIL);
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > targetWidth() || y + height > targetHeight()) {
    gapiReportError(90, "SetViewport", D3DERR_INVALIDCALL);
    return D3DERR_INVALIDCALL;
  }
  m_viewport[0] = x;
  m_viewport[1] = y;
  m_viewport[2] = width;
  m_viewport[3] = height;
  m_dirty |= DIRTY_VIEWPORT;
  return 0;
}

int32_t zqgapi_common::pipe_end() {
  if (!m_bDevice) return noDevice("pipe_end", E_FAIL);
  if (!m_bInScene) {
    gapiReportError(91, "EndScene", D3DERR_INVALIDCALL);
    return D3DERR_INVALIDCALL;
  }
  m_bInScene = false;
  return 0;
}

// Does not look at the scene flag, so pairing pipe_begin with pipe_end is up to the caller. A
// failed present is reported and counted, yet the result is 0.
int32_t zqgapi_common::pipe_flush() {
  if (!m_bDevice) return noDevice("pipe_flush", E_FAIL);
  const int32_t result = dev_present();
  if (result != 0) gapiReportError(92, "Present", result);
  ++m_stats.presents;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Vertex-cache pools

int32_t zqgapi_common::vcp_create(int16_t pool, int32_t capacity) { return createVertexPool(pool, capacity, true); }

int32_t zqgapi_common::createVertexPool(int16_t pool, int32_t capacity, bool dynamic) {
  gapiReportInfo(100, "vcp_create(...)");
  if (!m_bDevice) return noDevice("d3d_createVertexBuffer", E_FAIL);
  // A placement packs the first vertex and the count in 16 bits each.
  if (pool < 0 || capacity <= 0 || capacity > 0x10000) {
    gapiReportError(101, "d3d_createVertexBuffer", E_FAIL);
    return E_FAIL;
  }
  // The old pool goes before the new buffer is made, so if creation fails there is no pool under
  // this number.
  if (vcp_getPool(pool)) vcp_free(pool);
  if (m_vertexPools.size() <= static_cast<size_t>(pool)) m_vertexPools.resize(pool + 1);
  // Read after vcp_free, which stores the old pool's next serial. Starting both serials there
  // keeps refs to the old pool below the valid range, and leaves that range empty until the first
  // lock.
  const int32_t serial = static_cast<size_t>(pool) < m_savedSerials.size() ? m_savedSerials[pool] : 0;

  auto p = std::make_unique<VCPool>();
  p->lCapacity = capacity;
  p->lFirstSerial = serial;
  p->lNextSerial = serial;
  p->bDynamic = dynamic;
  p->vertices.resize(static_cast<size_t>(capacity));
  const int32_t result = dev_createBuffer(*p);
  if (result != 0) {
    gapiReportError(102, "d3d_createVertexBuffer", result);
    return result;
  }
  m_vertexPools[pool] = std::move(p);
  return 0;
}

// Freeing a pool that does not exist succeeds. A lock on this pool is dropped with it, so no vc_
// call can write into freed vertices.
int32_t zqgapi_common::vcp_free(int16_t pool) {
  gapiReportInfo(103, "vcp_free(...)");
  VCPool* p = vcp_getPool(pool);
  if (!p) return 0;
  if (m_savedSerials.size() <= static_cast<size_t>(pool)) m_savedSerials.resize(pool + 1, 0);
  m_savedSerials[pool] = p->lNextSerial;
  if (m_pLockedPool == p) {
    m_pLockedPool = nullptr;
    m_pLockedRef = nullptr;
  }
  if (m_bDevice) dev_releaseBuffer(*p);
  m_vertexPools[pool].reset();
  return 0;
}

// Tells whether a lock would fit without going back to the start: with capacity 100 and the cursor
// at 90, 10 vertices fit and 11 do not.
bool zqgapi_common::vcp_hasRoom(int16_t pool, int32_t count) {
  const VCPool* p = vcp_getPool(pool);
  return p && p->lCursor + count <= p->lCapacity;
}

// Discards all placements without touching a vertex: raising the first valid serial to the next
// one makes every ref handed out so far invalid.
int32_t zqgapi_common::vcp_reset(int16_t pool) {
  VCPool* p = vcp_getPool(pool);
  if (!p) return E_FAIL;
  p->lFirstSerial = p->lNextSerial;
  p->lCursor = 0;
  return 0;
}

// Only records the wish; vcp_lock finds the place. Serials start at 0, so -1 is never valid. The
// count keeps 16 bits: 65535 is the most, and 65536 becomes 0, which vcp_lock refuses.
int32_t zqgapi_common::vcp_initRef(VCRef* ref, int16_t pool, int32_t count) {
  if (!ref) return E_FAIL;
  ref->lPool = pool;
  ref->lSerial = -1;
  ref->lPlacement = static_cast<uint32_t>(count & 0xFFFF) << 16;
  return 0;
}

// Takes the next free stretch of the pool, so locking a ref again gives it a new place and serial
// instead of reopening the old one. One lock is allowed at a time, over all pools.
int32_t zqgapi_common::vcp_lock(VCRef* ref) {
  VCPool* p = ref ? vcp_getPool(static_cast<int16_t>(ref->lPool)) : nullptr;
  if (!p) {
    gapiReportError(110, "vcp_get failed", E_FAIL);
    return E_FAIL;
  }
  if (m_pLockedRef) {
    gapiReportError(111, "Lock:VertexBuffer", E_FAIL);
    return E_FAIL;
  }
  const int32_t n = ref->count();
  if (n <= 0 || n > p->lCapacity) {
    gapiReportError(112, "Lock:VertexBuffer", E_FAIL);
    return E_FAIL;
  }
  // With capacity 100, cursor 90 and 20 vertices, the place becomes 0 to 19. A dynamic pool
  // invalidates all earlier refs as it does so. A static pool keeps its serials, so earlier refs
  // still count as valid; size it to hold everything locked into it.
  if (p->lCursor + n > p->lCapacity) {
    if (p->bDynamic) {
      const int32_t result = vcp_reset(static_cast<int16_t>(ref->lPool));
      if (result != 0) {
        gapiReportError(113, "vcp_recreate", result);
        return result;
      }
    } else {
      p->lCursor = 0;
    }
  }
  const int32_t first = p->lCursor;
  ref->lSerial = p->lNextSerial++;
  // Count above, first vertex below: 4 vertices at 10 give 0x0004000A.
  ref->lPlacement = (static_cast<uint32_t>(n) << 16) | static_cast<uint32_t>(first);
  p->lCursor += n;

  // An empty span is replaced, otherwise it grows to cover both. After a wrap, 90 to 100 joined
  // with 0 to 20 becomes 0 to 100, including the untouched part between.
  if (p->lDirtyHi <= p->lDirtyLo) {
    p->lDirtyLo = first;
    p->lDirtyHi = first + n;
  } else {
    p->lDirtyLo = std::min(p->lDirtyLo, first);
    p->lDirtyHi = std::max(p->lDirtyHi, first + n);
  }
  m_pLockedRef = ref;
  m_pLockedPool = p;
  m_lockFirst = first;
  m_lockCount = n;
  m_vertexCounter = 0;
  return 0;
}

// Uploads nothing: the vertices wait in the pool's array for pipe_renderVC. Calling it without a
// lock does no harm.
int32_t zqgapi_common::vcp_unlock() {
  m_pLockedRef = nullptr;
  m_pLockedPool = nullptr;
  m_lockCount = 0;
  return 0;
}

// Valid serials run from the first up to but not including the next: with 5 and 8, refs 5, 6 and 7
// are good.
bool zqgapi_common::vcp_isRefValid(const VCRef* ref) {
  if (!ref) return false;
  const VCPool* p = vcp_getPool(static_cast<int16_t>(ref->lPool));
  return p && ref->lSerial >= p->lFirstSerial && ref->lSerial < p->lNextSerial;
}

// Compares addresses, so a copy of the locked ref does not count as locked.
bool zqgapi_common::vcp_isLocked(const VCRef* ref) { return ref && ref == m_pLockedRef; }

// Checks the room and moves the counter for all vc_ writers. Positions, UVs and colours share that
// one counter: after 4 positions in a lock of 4, call vc_reset before adding 4 UVs, or 4 + 4
// exceeds the lock and is refused. A refused call writes nothing.
int32_t zqgapi_common::writeVertices(int32_t n, VCVertex** out) {
  if (!m_pLockedPool || n < 0 || m_vertexCounter + n > m_lockCount) {
    gapiReportError(120, "vc_add: nothing locked", E_FAIL);
    return E_FAIL;
  }
  *out = m_pLockedPool->vertices.data() + m_lockFirst + m_vertexCounter;
  m_vertexCounter += n;
  return 0;
}

// Sets the colour alone. Whatever is not written during a lock keeps the value an earlier use of
// that slot left there, so fill in every field the draw needs.
int32_t zqgapi_common::vc_addColors(const uint32_t* colors, int32_t n) {
  VCVertex* v = nullptr;
  if (!colors || writeVertices(n, &v) != 0) return E_FAIL;
  for (int32_t i = 0; i < n; ++i) v[i].color = colors[i];
  return 0;
}

int32_t zqgapi_common::vc_addUVs(const float* pairs, int32_t n) {
  VCVertex* v = nullptr;
  if (!pairs || writeVertices(n, &v) != 0) return E_FAIL;
  for (int32_t i = 0; i < n; ++i) {
    v[i].u = pairs[2 * i];
    v[i].v = pairs[2 * i + 1];
  }
  return 0;
}

int32_t zqgapi_common::vc_addVertices(const float* triples, int32_t n) {
  VCVertex* v = nullptr;
  if (!triples || writeVertices(n, &v) != 0) return E_FAIL;
  for (int32_t i = 0; i < n; ++i) {
    v[i].x = triples[3 * i];
    v[i].y = triples[3 * i + 1];
    v[i].z = triples[3 * i + 2];
  }
  return 0;
}

int32_t zqgapi_common::vc_addPoints2D(const float* pairs, int32_t n) {
  VCVertex* v = nullptr;
  if (!pairs || writeVertices(n, &v) != 0) return E_FAIL;
  for (int32_t i = 0; i < n; ++i) {
    v[i].x = pairs[2 * i];
    v[i].y = pairs[2 * i + 1];
    // Written explicitly because the slot may still hold the depth of an earlier vertex.
    v[i].z = 0;
  }
  return 0;
}

// Each single-value call moves on by one vertex, so vc_pos3 followed by vc_uv fills two different
// vertices. Write one kind for all vertices, then vc_reset, then the next kind.
int32_t zqgapi_common::vc_pos3(float x, float y, float z) {
  const float p[3] = {x, y, z};
  return vc_addVertices(p, 1);
}

int32_t zqgapi_common::vc_pos2(float x, float y) {
  const float p[2] = {x, y};
  return vc_addPoints2D(p, 1);
}

int32_t zqgapi_common::vc_uv(float u, float v) {
  const float p[2] = {u, v};
  return vc_addUVs(p, 1);
}

int32_t zqgapi_common::vc_color(uint32_t argb) { return vc_addColors(&argb, 1); }

int32_t zqgapi_common::vc_reset() {
  m_vertexCounter = 0;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Matrix stack

int32_t zqgapi_common::mtx_push() {
  // Starts the new level from identity, not from a copy of the matrix below as OpenGL's
  // glPushMatrix does.
  m_matrices.push_back(GapiMatrix::identity());
  return 0;
}

int32_t zqgapi_common::mtx_pop() {
  if (m_matrices.size() <= 1) return E_FAIL;  // the stack always keeps a current matrix
  m_matrices.pop_back();
  return 0;
}

// The load functions replace the top matrix and leave the levels below it alone.
int32_t zqgapi_common::mtx_loadTranslation(float x, float y, float z) {
  current() = translation(x, y, z);
  return 0;
}

int32_t zqgapi_common::mtx_loadScaling(float x, float y, float z) {
  current() = scaling(x, y, z);
  return 0;
}

int32_t zqgapi_common::mtx_loadRotationX(float degrees) {
  current() = rotation(0, degrees);
  return 0;
}

int32_t zqgapi_common::mtx_loadRotationY(float degrees) {
  current() = rotation(1, degrees);
  return 0;
}

int32_t zqgapi_common::mtx_loadRotationZ(float degrees) {
  current() = rotation(2, degrees);
  return 0;
}

int32_t zqgapi_common::mtx_loadIdentity() {
  current() = GapiMatrix::identity();
  return 0;
}

// Multiplied on the right, so the new step acts after those already there. Scaling by 2 and then
// translating by 1 takes x = 3 to 3 * 2 + 1 = 7, not 8. The rotate and scale functions follow the
// same order.
int32_t zqgapi_common::mtx_translate(float x, float y, float z) {
  current() = current() * translation(x, y, z);
  return 0;
}

int32_t zqgapi_common::mtx_rotateX(float degrees) {
  current() = current() * rotation(0, degrees);
  return 0;
}

int32_t zqgapi_common::mtx_rotateY(float degrees) {
  current() = current() * rotation(1, degrees);
  return 0;
}

int32_t zqgapi_common::mtx_rotateZ(float degrees) {
  current() = current() * rotation(2, degrees);
  return 0;
}

// Acts on earlier offsets too: after a translation by 1, scaling by 2 leaves an offset of 2.
int32_t zqgapi_common::mtx_scale(float x, float y, float z) {
  current() = current() * scaling(x, y, z);
  return 0;
}

// Adds to the third row, which is where the offset sits when a 2D point is the row (u, v, 1). It
// is a plain addition, so scaling or rotation already in the matrix does not alter du and dv.
int32_t zqgapi_common::mtx_translate2D(float du, float dv) {
  current().m[8] += du;
  current().m[9] += dv;
  return 0;
}

int32_t zqgapi_common::mtx_get(float* out16) {
  if (!out16) return E_FAIL;
  std::memcpy(out16, current().m.data(), sizeof(float) * 16);
  return 0;
}

// Takes 16 floats in the row order mtx_get writes, so the pair can save and restore the top
// matrix.
int32_t zqgapi_common::mtx_set(const float* in16) {
  if (!in16) return E_FAIL;
  std::memcpy(current().m.data(), in16, sizeof(float) * 16);
  return 0;
}

}  // namespace zq
