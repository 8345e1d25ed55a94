// Meshes: centre, radius, strips, scaling, uploads into vertex caches, and the whole-degree point
// operations.
#include "gfx/meshes/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "gfx/engine/gfxcache.h"
#include "gfx/sprites/puregfxlist.h"

namespace zq {

namespace {

// The box search starts inverted at this bound, so it is meant for coordinates within ±10000.
constexpr float kBoxStart = 10000.0f;
constexpr float kModelUnitsPerPixel = 10.0f;

// The sines of the whole degrees 0 to 359 followed by their cosines.
const std::array<float, 720>& angleTable()
{
    static const std::array<float, 720> table = [] {
        std::array<float, 720> t{};
        for (int32_t a = 0; a < 360; ++a) {
            const double radians = a * 3.14159265358979323846 / 180.0;
            t[static_cast<size_t>(a)] = static_cast<float>(std::sin(radians));
            t[static_cast<size_t>(a) + 360] = static_cast<float>(std::cos(radians));
        }
        return t;
    }();
    return table;
}

// The angle must already be 0 to 359, as nothing is reduced here: 360 would read the first cosine
// instead of a sine.
float tableSin(int32_t a)
{
    return angleTable()[static_cast<size_t>(a)];
}

float tableCos(int32_t a)
{
    return angleTable()[static_cast<size_t>(a) + 360];
}

// The texture rectangle (left, top, right, bottom) the coordinates are mapped into, and the cache
// texture it lies in (null: the whole texture).
struct TextureRect {
    float r[4] = {0, 0, 1, 1};
    const TextureRef* texture = nullptr;
};

TextureRect textureRect(CMesh& mesh, bool resolve)
{
    TextureRect rect;
    CResString& name = mesh.strTexture;
    // A lookup that failed once is not repeated, so a missing texture does not cost a search at
    // each upload.
    if (resolve && !name.resolved() && !(name.flags() & CResString::kLookupFailed) && name.getName())
        name.getGfx(true);
    const auto* list = dynamic_cast<const CPureGfxList*>(static_cast<CResource*>(name.resolved()));
    const PUREGFX* sprite = list ? list->getAt(0) : nullptr;
    // Without a cached sprite the rectangle stays 0 to 1, and the texture coordinates pass through
    // unchanged.
    if (sprite && sprite->pCache && sprite->pCache->textureRect(sprite, rect.r))
        rect.texture = sprite->lCacheTex ? sprite->lCacheTex->pCacheTex : nullptr;
    return rect;
}

// One buffer shared by all meshes, which saves an allocation per group. It holds a single group at
// a time, so two updates must not run at once.
std::vector<MeshVertex>& scratch()
{
    static std::vector<MeshVertex> vertices;
    return vertices;
}

// Sends the gathered group in separate passes for positions, texture coordinates and colours, with
// a vc_reset after each so that the next pass can go over the same vertices.
void upload(zqgapi& api, CMesh& mesh, int16_t pool, int16_t terminator)
{
    std::vector<MeshVertex>& group = scratch();
    VCRef ref;
    api.vcp_initRef(&ref, pool, static_cast<int32_t>(group.size()));
    if (api.vcp_lock(&ref) == 0) {
        for (const MeshVertex& v : group)
            api.vc_pos3(v.x, v.y, v.z);
        api.vc_reset();
        for (const MeshVertex& v : group)
            api.vc_uv(v.u, v.v);
        api.vc_reset();
        if (mesh.bUseVertexValues)
            for (const MeshVertex& v : group)
                api.vc_color(v.color);
        api.vc_reset();
        api.vcp_unlock();
    }
    // Recorded even when the lock failed, so that cacheRefs and groupKinds keep one entry per
    // group at matching positions.
    mesh.cacheRefs.push_back(ref);
    mesh.groupKinds.push_back(terminator == kRclStrip ? MESH_GROUP_STRIP : MESH_GROUP_LIST);
    group.clear();
}

// The vertex of the triangle that is not on the other triangle's edge; -1 when none or several.
int32_t ownVertex(const int16_t* triangle, const int16_t* other)
{
    int32_t own = -1;
    for (int32_t k = 0; k < 3; ++k)
        if (std::find(other, other + 3, triangle[k]) == other + 3) {
            if (own >= 0)
                return -1;
            own = k;
        }
    return own;
}

}  // namespace

CMesh::~CMesh()
{
    clear();
}

void CMesh::computeCenter()
{
    float low[3] = {kBoxStart, kBoxStart, kBoxStart};
    float high[3] = {-kBoxStart, -kBoxStart, -kBoxStart};
    for (const MeshVertex& v : vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
    // Without vertices the inverted bounds cancel out and the centre is 0.
    fCenterX = (low[0] + high[0]) / 2;
    fCenterY = (low[1] + high[1]) / 2;
    fCenterZ = (low[2] + high[2]) / 2;
    const auto near = [](float c) { return c >= -kCentredLimit && c <= kCentredLimit; };
    bCentered = near(fCenterX) && near(fCenterY) && near(fCenterZ) ? 1 : 0;
}

// The distance from the centre to the farthest vertex, so the centre must be set before; an empty
// mesh gets 0.
void CMesh::computeRadius()
{
    float radius = 0.0f;
    for (const MeshVertex& v : vertices) {
        const float dx = v.x - fCenterX, dy = v.y - fCenterY, dz = v.z - fCenterZ;
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    fRadius = radius;
}

// Turns two triangles that share an edge into a four-vertex strip: 0,1,2 and 2,1,3 become 0,1,2,3
// closed by kRclStrip. Any other index list stays as it is.
void CMesh::makeStrip()
{
    if (rclIndices.size() != 7 || rclIndices[6] != kRclList)
        return;
    int16_t first[3] = {rclIndices[0], rclIndices[1], rclIndices[2]};
    const int16_t* second = &rclIndices[3];
    const int32_t own = ownVertex(first, second);
    if (own < 0)
        return;  // the triangles do not share exactly one edge: a strip cannot hold them
    // The second triangle of a strip reuses entries 1 and 2, so the vertex that only the first
    // triangle has must come first.
    for (int32_t k = 0; k < own; ++k)
        rotateTriangleIndices(first);
    const int32_t secondOwn = ownVertex(second, first);
    if (secondOwn < 0)
        return;
    rclIndices = {first[0], first[1], first[2], second[secondOwn], kRclStrip};
}

void CMesh::scale(float factor)
{
    for (MeshVertex& v : vertices) {
        v.x *= factor;
        v.y *= factor;
        v.z *= factor;
    }
    // The centre scales along with the vertices, so that the offsets taken from it in update grow
    // by the same factor.
    fCenterX *= factor;
    fCenterY *= factor;
    fCenterZ *= factor;
}

// Rebuilds all cache references from the indices: valid indices gather vertices in the scratch
// buffer, and each negative one uploads them as a group.
void CMesh::update(zqgapi& api, bool resolveTexture, int16_t pool)
{
    cacheRefs.clear();
    groupKinds.clear();
    const TextureRect rect = textureRect(*this, resolveTexture);
    pUploadedTexture = rect.texture;
    const float left = rect.r[0], top = rect.r[1], right = rect.r[2], bottom = rect.r[3];
    std::vector<MeshVertex>& group = scratch();
    group.clear();
    // The groups go into the pool together: a pool that fills up part way discards what it holds,
    // the mesh's first groups with it, so it is discarded before the first one when they would not fit.
    const auto total = std::count_if(rclIndices.begin(), rclIndices.end(), [this](int16_t index) {
        return index >= 0 && static_cast<size_t>(index) < vertices.size();
    });
    if (!api.vcp_hasRoom(pool, static_cast<int32_t>(total)))
        api.vcp_reset(pool);
    for (int16_t index : rclIndices) {
        if (index < 0) {
            upload(api, *this, pool, index);
            continue;
        }
        // The same test as in the count above, so the room asked for matches the vertices really
        // sent.
        if (static_cast<size_t>(index) >= vertices.size())
            continue;
        const MeshVertex& v = vertices[static_cast<size_t>(index)];
        // Example: x = 25 with centre 5 becomes 2, and u = 0.5 in a rectangle from 0.25 to 0.5
        // becomes 0.375. The z axis also changes sign.
        group.push_back({(v.x - fCenterX) / kModelUnitsPerPixel, (v.y - fCenterY) / kModelUnitsPerPixel,
                         (v.z - fCenterZ) / -kModelUnitsPerPixel, left + (right - left) * v.u,
                         top + (bottom - top) * v.v, v.color});
    }
    // Vertices behind the last terminator belong to no closed group and are dropped.
    group.clear();
}

bool CMesh::isCached(zqgapi& api) const
{
    // all_of is true for an empty list, so a mesh that was never uploaded needs its own answer.
    if (cacheRefs.empty())
        return false;
    // One lost group is enough to make the whole mesh count as not cached.
    return std::all_of(cacheRefs.begin(), cacheRefs.end(), [&api](const VCRef& ref) { return api.vcp_isRefValid(&ref); });
}

void CMesh::clear()
{
    vertices.clear();
    rclIndices.clear();
    cacheRefs.clear();
    groupKinds.clear();
    extra.clear();
}

void scalePoint(MeshPoint3D& point, const MeshPoint3D* centre, float factor)
{
    // A null centre means the origin. With centre 2 and factor 0.5, a coordinate of 6 moves to 4.
    const MeshPoint3D c = centre ? *centre : MeshPoint3D{};
    point.x = c.x + (point.x - c.x) * factor;
    point.y = c.y + (point.y - c.y) * factor;
    point.z = c.z + (point.z - c.z) * factor;
}

void rotatePoint2D(int32_t angle, const MeshPoint3D* centre, MeshPoint3D& point)
{
    if (angle == 0)
        return;
    // Brings negative angles into the table's range: -90 becomes 270. -360 becomes 360 here, which
    // the next modulo turns into 0.
    if (angle < 0)
        angle = 360 - (-angle % 360);
    angle %= 360;
    const MeshPoint3D c = centre ? *centre : MeshPoint3D{};
    const float dx = point.x - c.x, dy = point.y - c.y;
    const float s = tableSin(angle), k = tableCos(angle);
    // A turn by 90 degrees takes the offset (1, 0) to (0, 1), apart from rounding.
    point.x = c.x + dx * k - dy * s;
    point.y = c.y + dy * k + dx * s;
}

void rotatePointYZ(int32_t angle, MeshPoint3D& point)
{
    angle = ((angle % 360) + 360) % 360;
    const float s = tableSin(angle), k = tableCos(angle);
    // Both old values are kept because the new z still needs the y from before the turn.
    const float y = point.y, z = point.z;
    point.y = y * k - z * s;
    point.z = z * k + y * s;
}

void copyPoint3D(MeshPoint3D& to, const MeshPoint3D& from)
{
    to = from;
}

// Unlike the rotations, this does not reduce the angle: callers must pass 0 to 359. The same holds
// for wholeDegreeCos.
float wholeDegreeSin(int32_t degrees)
{
    return tableSin(degrees);
}

float wholeDegreeCos(int32_t degrees)
{
    return tableCos(degrees);
}

}  // namespace zq
