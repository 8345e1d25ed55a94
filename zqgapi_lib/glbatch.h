#pragma once
// A draw batch of the OpenGL device: consecutive draws with the same device state gathered as one
// list of private vertices, already moved by their world matrix and carrying their constant colour,
// so that one draw call shows them all.

#include <cstdint>
#include <vector>

#include "zqgapi_lib/zqgapi_common.h"

namespace zq {

// The private vertex: the world-transformed position (w kept for any world matrix), the vertex
// colour and the constant colour (both ARGB) and the first texture coordinates.
struct BatchVertex {
  float x = 0, y = 0, z = 0, w = 1;
  uint32_t color = 0;
  uint32_t factor = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(BatchVertex) == 32);

class GLBatch {
public:
  // Whether draws of this kind go into a line list (else a triangle list).
  static bool isLineKind(int32_t kind) { return kind == GAPI_PRIM_LINESTRIP; }

  // Appends `count` vertices drawn as `kind`: strips and fans become triangle lists in the order
  // the device draws their triangles, line strips become line lists. `world` null is the identity.
  void append(const VCVertex* vertices, int32_t kind, int32_t count, const GapiMatrix* world, uint32_t factor);

  bool empty() const { return m_vertices.empty(); }
  size_t size() const { return m_vertices.size(); }
  const BatchVertex* data() const { return m_vertices.data(); }
  void clear() { m_vertices.clear(); }

private:
  std::vector<BatchVertex> m_vertices;
  std::vector<BatchVertex> m_moved;  // the appended vertices after the world transform

  const BatchVertex* move(const VCVertex* vertices, int32_t count, const GapiMatrix* world, uint32_t factor);
};

}  // namespace zq
