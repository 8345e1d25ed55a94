#pragma once
// Helpers of the device tests: opening a headless OpenGL device, a pixel projection, quads.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zqgapi_lib/glheadless.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace zq::test {

// Headless OpenGL: SDL's offscreen driver with Mesa's software renderer. A machine that cannot
// give a context fails the test loudly.
inline std::unique_ptr<zqgapi_bm> openGLDevice(int32_t width, int32_t height, bool windowed = true,
                                               int32_t bbFormat = D3DFMT_X8R8G8B8) {
  gapiUseHeadlessGL();
  auto api = std::make_unique<zqgapi_bm>();
  api->lBBWidth = width;
  api->lBBHeight = height;
  api->bWindowed = windowed;
  api->lBBFormat = bbFormat;
  const int32_t result = api->subapi_init();
  EXPECT_EQ(result, 0) << "no OpenGL 3.3 context (SDL offscreen driver, Mesa llvmpipe): 0x" << std::hex << result;
  if (result != 0) return nullptr;
  gapiPinGLDriver();
  return api;
}

// Screen pixels onto the viewport, as the engine sets it.
inline void setPixelProjection(zqgapi& api, int32_t x, int32_t y, int32_t w, int32_t h) {
  api.mtx_loadTranslation(static_cast<float>(-x), static_cast<float>(-y), 0);
  api.mtx_scale(2.0f / static_cast<float>(w), -2.0f / static_cast<float>(h), 1);
  api.mtx_translate(-1, 1, 0);
  api.pipe_setProjectionMatrix();
  api.mtx_loadIdentity();
  api.pipe_setViewMatrix();
  api.pipe_setWorldMatrix();
}

// A quad as a triangle strip in vertex pool 0: (x, y) to (x + w, y + h), texture 0..1.
inline VCRef makeQuad(zqgapi& api, float x, float y, float w, float h, uint32_t color) {
  VCRef ref;
  api.vcp_initRef(&ref, 0, 4);
  api.vcp_lock(&ref);
  const float pos[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
  const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  const uint32_t colors[4] = {color, color, color, color};
  api.vc_addPoints2D(pos, 4);
  api.vc_reset();
  api.vc_addUVs(uv, 4);
  api.vc_reset();
  api.vc_addColors(colors, 4);
  api.vcp_unlock();
  return ref;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

inline std::vector<uint8_t> capture(zqgapi& api) {
  std::vector<uint8_t> pixels(static_cast<size_t>(api.screen_getMem()));
  api.screen_capture(pixels.data());
  return pixels;
}

inline Rgb pixelAt(const std::vector<uint8_t>& rgb, int32_t width, int32_t x, int32_t y) {
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

}  // namespace zq::test
