// Gathering of draws into the OpenGL device's batch: world transform and primitive expansion.

#include "zqgapi_lib/glbatch.h"

namespace zq {

const BatchVertex* GLBatch::move(const VCVertex* vertices, int32_t count, const GapiMatrix* world, uint32_t factor) {
  m_moved.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const VCVertex& in = vertices[i];
    BatchVertex& out = m_moved[static_cast<size_t>(i)];
    out.color = in.color;
    out.factor = factor;
    out.u = in.u;
    out.v = in.v;
    if (!world) {
      out.x = in.x;
      out.y = in.y;
      out.z = in.z;
      out.w = 1;
      continue;
    }
    // Row vector times the row-major matrix, as the device conventions multiply.
    const auto& m = world->m;
    out.x = in.x * m[0] + in.y * m[4] + in.z * m[8] + m[12];
    out.y = in.x * m[1] + in.y * m[5] + in.z * m[9] + m[13];
    out.z = in.x * m[2] + in.y * m[6] + in.z * m[10] + m[14];
    out.w = in.x * m[3] + in.y * m[7] + in.z * m[11] + m[15];
  }
  return m_moved.data();
}

void GLBatch::append(const VCVertex* vertices, int32_t kind, int32_t count, const GapiMatrix* world,
                     uint32_t factor) {
  if (count <= 0) return;
  const BatchVertex* v = move(vertices, count, world, factor);
  switch (kind) {
    case GAPI_PRIM_TRIANGLELIST:
      m_vertices.insert(m_vertices.end(), v, v + count);
      break;
    case GAPI_PRIM_TRIANGLESTRIP:
      // Every other triangle of a strip is drawn with its first two vertices swapped.
      for (int32_t i = 0; i + 2 < count; ++i) {
        const bool odd = i % 2 != 0;
        m_vertices.push_back(v[odd ? i + 1 : i]);
        m_vertices.push_back(v[odd ? i : i + 1]);
        m_vertices.push_back(v[i + 2]);
      }
      break;
    case GAPI_PRIM_TRIANGLEFAN:
      for (int32_t i = 1; i + 1 < count; ++i) {
        m_vertices.push_back(v[0]);
        m_vertices.push_back(v[i]);
        m_vertices.push_back(v[i + 1]);
      }
      break;
    case GAPI_PRIM_LINESTRIP:
      for (int32_t i = 0; i + 1 < count; ++i) {
        m_vertices.push_back(v[i]);
        m_vertices.push_back(v[i + 1]);
      }
      break;
    default:
      break;
  }
}

}  // namespace zq
