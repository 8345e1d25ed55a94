#pragma once
// The OpenGL 3.3 core device over an SDL2 window (through libepoxy). Each frame is drawn into an
// off-screen back buffer (a framebuffer object); pipe_flush shows it in the window and
// screen_capture reads it, so a screenshot sees what the player sees. Consecutive draws with the
// same texture, render type, viewport, render target and matrices are gathered into one draw call;
// the batch is drawn before any other state, a render-target switch, a texture upload, a capture
// or a present. Render types and texture stages become small shader programs, one per combination
// of stage operations, texture, colour key and wrapping within a part of the texture, made when
// first drawn with. Without a window handle the device opens its own hidden window (tools, tests).

#include <memory>

#include "zqgapi_lib/zqgapi_common.h"

namespace zq {

struct BatchState;
struct GLProgramKey;

class zqgapi_gl : public zqgapi_common {
public:
  zqgapi_gl();
  ~zqgapi_gl() override;

  // The renderer text of the OpenGL context ("" without a device), for the log and the tests.
  const char* rendererName() const;

protected:
  int32_t dev_create() override;
  void dev_release() override;
  int32_t dev_desktopFormat() override;
  int32_t dev_createTexture(GapiTexture& tex) override;
  void dev_releaseTexture(GapiTexture& tex) override;
  int32_t dev_uploadTexture(GapiTexture& tex, const uint8_t* pixels) override;
  int32_t dev_createBuffer(VCPool& pool) override;
  void dev_releaseBuffer(VCPool& pool) override;
  int32_t dev_uploadVertices(VCPool& pool, int32_t first, int32_t count, bool discard) override;
  int32_t dev_setRenderTarget(GapiTexture* tex) override;
  int32_t dev_draw(VCPool& pool, int32_t kind, int32_t first, int32_t count) override;
  int32_t dev_present() override;
  int32_t dev_readTarget(std::vector<uint8_t>& pixels) override;

private:
  struct GL;
  std::unique_ptr<GL> m_gl;

  BatchState nextState(bool lines) const;
  void applyState(const BatchState& next);
  void applyRenderState(const GapiRenderState& render);
  bool useProgram(const GLProgramKey& key);
  void flushBatch();
  void restoreTextureBinding();
};

}  // namespace zq
