#pragma once
// The null device: draws nothing and records the calls that reach the device, one text per call.
// Used by the dedicated server and by the tests of the engine and the render pipe.

#include <string>
#include <vector>

#include "zqgapi_lib/zqgapi_common.h"

namespace zq {

class zqgapi_null : public zqgapi_common {
public:
  zqgapi_null();
  ~zqgapi_null() override;

  // The recorded calls, in order; recording can be switched off (benchmarks, the server).
  const std::vector<std::string>& calls() const { return m_calls; }
  void clearCalls() { m_calls.clear(); }
  void setRecording(bool on) { m_bRecording = on; }

  int32_t texture_release(TextureRef* ref) override;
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
  int32_t vcp_reset(int16_t pool) override;

protected:
  int32_t dev_create() override { return 0; }
  void dev_release() override {}
  int32_t dev_desktopFormat() override { return D3DFMT_X8R8G8B8; }
  int32_t dev_createTexture(GapiTexture& tex) override;
  void dev_releaseTexture(GapiTexture&) override {}
  int32_t dev_uploadTexture(GapiTexture&, const uint8_t*) override { return 0; }
  int32_t dev_createBuffer(VCPool&) override { return 0; }
  void dev_releaseBuffer(VCPool&) override {}
  int32_t dev_uploadVertices(VCPool&, int32_t, int32_t, bool) override { return 0; }
  int32_t dev_setRenderTarget(GapiTexture*) override { return 0; }
  int32_t dev_draw(VCPool&, int32_t, int32_t, int32_t) override { return 0; }
  int32_t dev_present() override { return 0; }
  int32_t dev_readTarget(std::vector<uint8_t>& pixels) override;

  void record(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void recordMatrix(const char* name);

private:
  std::vector<std::string> m_calls;
  bool m_bRecording = true;
  uint32_t m_nextTexture = 1;
};

}  // namespace zq
