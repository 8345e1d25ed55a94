#pragma once
// CMesh: one textured triangle mesh, one animation frame of a mesh section: its vertices, its
// index groups (each closed by -1 for a triangle list or -2 for a strip), its texture as a named
// resource, its centre and radius.

#include <cstdint>
#include <vector>

#include "zqgen_lib/resstring.h"

namespace zq {

struct MeshVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0;
};

class CMesh {
public:
    virtual ~CMesh() = default;

    CResString strTexture;
    float fCenterX = 0.0f;
    float fCenterY = 0.0f;
    float fCenterZ = 0.0f;
    std::vector<MeshVertex> vertices;
    uint8_t bCentered = 0;
    uint8_t bUseVertexValues = 0;
    float fRadius = 0.0f;
    std::vector<int16_t> rclIndices;
};

}  // namespace zq
