/*
 * Maps texture format numbers to pixel sizes and device formats, and gives the interface its
 * shared pool lookups and free-all loops. A lookup turns a number out of range into null, and an
 * empty slot gives null as well. The loops skip empty slots and pass the others to the virtual
 * tp_free or vcp_free, so the derived device does the releasing.
 */
#include "zqgapi_lib/zqgapi.h"

#include "zqgapi_lib/gapireport.h"

namespace zq {

int32_t gapiFormatBytes(int32_t format) {
  switch (format) {
    case GAPI_FMT_A1R5G5B5:
    case GAPI_FMT_A4R4G4B4:
    case GAPI_FMT_X1R5G5B5:
    case GAPI_FMT_R5G6B5:
      return 2;
    case GAPI_FMT_X8R8G8B8:
    case GAPI_FMT_A8R8G8B8:
      return 4;
    default:
      return 0;
  }
}

int32_t gapiFormatToDevice(int32_t format) {
  switch (format) {
    case GAPI_FMT_A1R5G5B5: return D3DFMT_A1R5G5B5;
    case GAPI_FMT_A4R4G4B4: return D3DFMT_A4R4G4B4;
    case GAPI_FMT_X1R5G5B5: return D3DFMT_X1R5G5B5;
    case GAPI_FMT_R5G6B5: return D3DFMT_R5G6B5;
    case GAPI_FMT_X8R8G8B8: return D3DFMT_X8R8G8B8;
    case GAPI_FMT_A8R8G8B8: return D3DFMT_A8R8G8B8;
    default: return -1;
  }
}

zqgapi::~zqgapi() = default;

int32_t zqgapi::subapi_free() {
  gapiReportError(1, "assertion failed: zqgapi::subapi_free (zqgapi_lib\\zqgapi)", -1);
  return -1;
}

int32_t zqgapi::tp_freeAll() {
  for (size_t i = 0; i < m_texturePools.size(); ++i) {
    // The result is not looked at: one failure does not stop the remaining pools from being freed.
    if (m_texturePools[i]) tp_free(static_cast<int16_t>(i));
  }
  return 0;
}

TexturePool* zqgapi::tp_getPool(int16_t pool) {
  if (pool < 0 || static_cast<size_t>(pool) >= m_texturePools.size()) return nullptr;
  return m_texturePools[pool].get();
}

int32_t zqgapi::vcp_freeAll() {
  for (size_t i = 0; i < m_vertexPools.size(); ++i) {
    if (m_vertexPools[i]) vcp_free(static_cast<int16_t>(i));
  }
  return 0;
}

VCPool* zqgapi::vcp_getPool(int16_t pool) {
  if (pool < 0 || static_cast<size_t>(pool) >= m_vertexPools.size()) return nullptr;
  return m_vertexPools[pool].get();
}

}  // namespace zq
