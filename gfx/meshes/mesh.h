#pragma once
// CMesh: one textured triangle mesh, one animation frame of a mesh section: its vertices, its
// index groups (each closed by -1 for a triangle list or -2 for a strip), its texture as a named
// resource, its centre and radius, and the vertex-cache entries its geometry was last uploaded to.
// Beside it the whole-degree point operations shared with 3-D shapes.

#include <cstdint>
#include <vector>

#include "gfx/meshes/rcl.h"
#include "zqgapi_lib/zqgapi.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

struct MeshVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0;
};

struct MeshPoint3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Group kinds of the cache references.
enum : int32_t {
    MESH_GROUP_STRIP = 0,
    MESH_GROUP_LIST = 1,
};

class CMesh {
public:
    // A centre within this distance of the origin on every axis counts as centred.
    static constexpr float kCentredLimit = 50.0f;

    CMesh() = default;
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;
    virtual ~CMesh();

    // The middle of the vertices' bounding box; bCentered when it lies within the limit.
    void computeCenter();
    // The largest distance of a vertex from the centre.
    void computeRadius();
    // Turns an index list of exactly two triangles into one strip of four indices.
    void makeStrip();
    // Multiplies every vertex position and the centre by the factor.
    void scale(float factor);
    // Uploads the geometry again into the vertex-cache pool, one entry per index group, with the
    // texture coordinates mapped into the texture's cache rectangle when the texture is cached.
    void update(zqgapi& api, bool resolveTexture, int16_t pool);
    // True when there is a cache reference and every one is still valid.
    bool isCached(zqgapi& api) const;
    // Empties the vertices, the index list, the cache references and the group kinds.
    void clear();

    CResString strTexture;
    float fCenterX = 0.0f;
    float fCenterY = 0.0f;
    float fCenterZ = 0.0f;
    std::vector<MeshVertex> vertices;
    uint8_t bCentered = 0;
    uint8_t bUseVertexValues = 0;
    float fRadius = 0.0f;
    rcl rclIndices;
    std::vector<VCRef> cacheRefs;
    std::vector<int32_t> groupKinds;
    std::vector<uint32_t> extra;  // emptied with the others, filled by nothing here
    // The cache texture the uploaded coordinates were mapped into (null: none).
    const TextureRef* pUploadedTexture = nullptr;
};

// Moves a point away from or towards the centre (the origin when none) by the factor.
void scalePoint(MeshPoint3D& point, const MeshPoint3D* centre, float factor);
// Rotates (x, y) about the centre (the origin when none) by whole degrees; a negative angle a
// counts as 360 - (|a| mod 360).
void rotatePoint2D(int32_t angle, const MeshPoint3D* centre, MeshPoint3D& point);
// Rotates (y, z) about the x axis by whole degrees 0 to 359.
void rotatePointYZ(int32_t angle, MeshPoint3D& point);
void copyPoint3D(MeshPoint3D& to, const MeshPoint3D& from);
// The sine and cosine of whole degrees 0 to 359 from the shared tables.
float wholeDegreeSin(int32_t degrees);
float wholeDegreeCos(int32_t degrees);

}  // namespace zq
