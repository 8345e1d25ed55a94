#pragma once
// The game's device: how it creates textures and vertex pools. Texture pool 0 holds ordinary
// textures and pool 1 render targets; vertex pools 0 and 2 are dynamic rings, pool 1 is static.
// Any other pool number is refused. The same rules sit over the OpenGL device (the game) and over
// the null device (the dedicated server, tests).

#include "zqgapi_lib/zqgapi_gl.h"
#include "zqgapi_lib/zqgapi_null.h"

namespace zq {

template <class Device>
class zqgapi_bm_of : public Device {
public:
  ~zqgapi_bm_of() override = default;

  int32_t texture_create(TextureRef* ref, int16_t pool, int32_t width, int32_t height, int32_t format) override {
    if (pool != 0 && pool != 1) return E_FAIL;
    return this->createTexture(ref, pool, width, height, format, pool == 1);
  }

  int32_t vcp_create(int16_t pool, int32_t capacity) override {
    if (pool != 0 && pool != 1 && pool != 2) return E_FAIL;
    return this->createVertexPool(pool, capacity, pool != 1);
  }
};

using zqgapi_bm = zqgapi_bm_of<zqgapi_gl>;
using zqgapi_bm_null = zqgapi_bm_of<zqgapi_null>;

}  // namespace zq
