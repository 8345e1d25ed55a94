/*
 * Runs the shared zqgapi_common logic with no graphics output and keeps a text log of the calls
 * made on it. A public override first adds its text to m_calls through record or recordMatrix,
 * then passes the same arguments to the base class and returns its result, so logging does not
 * alter the outcome. Because the text goes in first, a call that the base class turns down is
 * still in the log. The device hooks defined here only hand out texture numbers and blank pixels.
 */
#include "zqgapi_lib/zqgapi_null.h"

#include <cstdarg>
#include <cstdio>

namespace zq {

zqgapi_null::zqgapi_null() = default;

// Must run here and not be left to the base destructor: by then this class's overrides are gone,
// and virtual calls would no longer reach them.
zqgapi_null::~zqgapi_null() { subapi_free(); }

void zqgapi_null::record(const char* format, ...) {
  if (!m_bRecording) return;
  // Longer texts are cut to 255 characters, which is why recordMatrix and pipe_renderVC build
  // their own strings.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  m_calls.emplace_back(text);
}

void zqgapi_null::recordMatrix(const char* name) {
  if (!m_bRecording) return;
  float m[16];
  // Takes the matrix that mtx_get returns at this moment, before the caller passes control to the
  // base class.
  mtx_get(m);
  std::string text = name;
  text += "(";
  for (int i = 0; i < 16; ++i) {
    char value[32];
    std::snprintf(value, sizeof value, i ? ",%g" : "%g", static_cast<double>(m[i]));
    text += value;
  }
  text += ")";
  m_calls.push_back(std::move(text));
}

int32_t zqgapi_null::dev_createTexture(GapiTexture& tex) {
  // Numbers start at 1 and releasing a texture does not give its number back, so a log tells a new
  // texture from a released one.
  tex.hDevice = m_nextTexture++;
  return 0;
}

int32_t zqgapi_null::dev_readTarget(std::vector<uint8_t>& pixels) {
  const int32_t bpp = targetFormat() == D3DFMT_X8R8G8B8 || targetFormat() == D3DFMT_A8R8G8B8 ? 4 : 2;
  // Widened to size_t before multiplying, so the byte count is not computed in 32 bits; a 640 x
  // 480 target with 4 bytes per pixel gives 1228800 zero bytes.
  pixels.assign(static_cast<size_t>(targetWidth()) * targetHeight() * bpp, 0);
  return 0;
}

int32_t zqgapi_null::texture_release(TextureRef* ref) {
  record("texture_release(%u)", ref ? ref->hTexture : 0u);
  return zqgapi_common::texture_release(ref);
}

int32_t zqgapi_null::texture_close() {
  record("texture_close()");
  return zqgapi_common::texture_close();
}

int32_t zqgapi_null::renderTexture_open(TextureRef* ref) {
  record("renderTexture_open(%u)", ref ? ref->hTexture : 0u);
  return zqgapi_common::renderTexture_open(ref);
}

int32_t zqgapi_null::renderTexture_close() {
  record("renderTexture_close()");
  return zqgapi_common::renderTexture_close();
}

int32_t zqgapi_null::pipe_begin() {
  record("pipe_begin()");
  return zqgapi_common::pipe_begin();
}

int32_t zqgapi_null::pipe_setTextureMatrix() {
  recordMatrix("pipe_setTextureMatrix");
  return zqgapi_common::pipe_setTextureMatrix();
}

int32_t zqgapi_null::pipe_setTextureWrapRect(const float* rect) {
  if (rect)
    record("pipe_setTextureWrapRect %g %g %g %g", rect[0], rect[1], rect[2], rect[3]);
  else
    record("pipe_setTextureWrapRect off");
  return zqgapi_common::pipe_setTextureWrapRect(rect);
}

int32_t zqgapi_null::pipe_setWorldMatrix() {
  recordMatrix("pipe_setWorldMatrix");
  return zqgapi_common::pipe_setWorldMatrix();
}

int32_t zqgapi_null::pipe_setViewMatrix() {
  recordMatrix("pipe_setViewMatrix");
  return zqgapi_common::pipe_setViewMatrix();
}

int32_t zqgapi_null::pipe_setProjectionMatrix() {
  recordMatrix("pipe_setProjectionMatrix");
  return zqgapi_common::pipe_setProjectionMatrix();
}

int32_t zqgapi_null::pipe_setTexture(const TextureRef* ref) {
  record("pipe_setTexture(%u)", ref ? ref->hTexture : 0u);
  return zqgapi_common::pipe_setTexture(ref);
}

int32_t zqgapi_null::pipe_setColor(uint32_t argb) {
  record("pipe_setColor(0x%08X)", argb);
  return zqgapi_common::pipe_setColor(argb);
}

int32_t zqgapi_null::pipe_setRenderType(int32_t type) {
  record("pipe_setRenderType(%d)", type);
  return zqgapi_common::pipe_setRenderType(type);
}

// Logs the vertex contents as they are at the time of the call, since the pool may be refilled
// later. A null ref leaves no text but still goes to the base class.
int32_t zqgapi_null::pipe_renderVC(const VCRef* ref, int32_t kind) {
  if (m_bRecording && ref) {
    std::string text = "pipe_renderVC(kind " + std::to_string(kind) + ":";
    const VCPool* pool = vcp_getPool(static_cast<int16_t>(ref->lPool));
    // The pool is indexed only after this check; a stale or bad reference is logged as "invalid".
    if (pool && vcp_isRefValid(ref)) {
      for (int32_t i = 0; i < ref->count(); ++i) {
        const VCVertex& v = pool->vertices[static_cast<size_t>(ref->first() + i)];
        char vertex[96];
        std::snprintf(vertex, sizeof vertex, " (%g,%g,%g #%08X %g,%g)", static_cast<double>(v.x),
                      static_cast<double>(v.y), static_cast<double>(v.z), v.color, static_cast<double>(v.u),
                      static_cast<double>(v.v));
        text += vertex;
      }
    } else {
      text += " invalid";
    }
    text += ")";
    m_calls.push_back(std::move(text));
  }
  return zqgapi_common::pipe_renderVC(ref, kind);
}

int32_t zqgapi_null::pipe_setViewPort(int32_t x, int32_t y, int32_t width, int32_t height) {
  record("pipe_setViewPort(%d,%d,%d,%d)", x, y, width, height);
  return zqgapi_common::pipe_setViewPort(x, y, width, height);
}

int32_t zqgapi_null::pipe_end() {
  record("pipe_end()");
  return zqgapi_common::pipe_end();
}

int32_t zqgapi_null::pipe_flush() {
  record("pipe_flush()");
  return zqgapi_common::pipe_flush();
}

int32_t zqgapi_null::vcp_reset(int16_t pool) {
  record("vcp_reset(%d)", pool);
  return zqgapi_common::vcp_reset(pool);
}

}  // namespace zq
