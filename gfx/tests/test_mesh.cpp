// Meshes and index lists: groups and triangles, strips, centre and radius, whole-degree rotations
// and uploads into vertex caches.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "gfx/meshes/mesh.h"
#include "gfx/meshes/meshes.h"
#include "gfx/meshes/rcl.h"
#include "gfx/tests/enginetest.h"

namespace zq {
namespace {

TEST(Rcl, GroupsKindsAndTriangles)
{
    // A group is a run of indices closed by a negative terminator, -1 for separate triangles and
    // -2 for a strip. Here one group holds the triangles (0, 2, 1) and (3, 5, 4).
    const rcl list = {0, 2, 1, 3, 5, 4, -1};
    EXPECT_EQ(rclGroupCount(list), 1);
    EXPECT_EQ(countNonNegative16(list), 6);
    // The kind is the terminator itself, and 0 stands for a group that does not exist.
    EXPECT_EQ(rclGroupKind(list, 0), -1);
    EXPECT_EQ(rclGroupKind(list, 1), 0);
    EXPECT_EQ(rclTriangleCount(list, 0), 2);
    EXPECT_EQ(rclGroupStart(list, 1), -1);  // the terminator of group 0 is the last entry
    int16_t t[3] = {};
    rclGetTriangle(0, list, t, 1);
    EXPECT_EQ((std::array<int16_t, 3>{t[0], t[1], t[2]}), (std::array<int16_t, 3>{3, 5, 4}));

    const rcl strip = {0, 1, 2, 3, -2};
    EXPECT_EQ(rclGroupKind(strip, 0), -2);
    // A strip of n indices holds n - 2 triangles, here 4 - 2 = 2. Triangle 1 is read from entry 1
    // on, in stored order without swapping for the winding.
    EXPECT_EQ(rclTriangleCount(strip, 0), 2);
    rclGetTriangle(0, strip, t, 1);
    EXPECT_EQ((std::array<int16_t, 3>{t[0], t[1], t[2]}), (std::array<int16_t, 3>{1, 2, 3}));
    // An unknown group answers the triangle given last.
    rclGetTriangle(4, strip, t, 0);
    // Triangle 0 of the real group would begin with 0, so the 1 shows that the earlier answer (1,
    // 2, 3) still stands.
    EXPECT_EQ(t[0], 1);

    const rcl two = {0, 1, 2, -2, 5, 6, 7, -1};
    // The first group fills entries 0 to 3 including its -2, so the second begins at 4.
    EXPECT_EQ(rclGroupStart(two, 1), 4);
    EXPECT_EQ(rclTriangleCount(two, 1), 1);
    EXPECT_EQ(rclTriangleCount(two, 2), 0);
    // The first argument is a position, not an index value: entry 4 holds 5, entry 3 holds a
    // terminator and 8 is past the end.
    EXPECT_TRUE(rclIsIndex(4, two));
    EXPECT_FALSE(rclIsIndex(3, two));
    EXPECT_FALSE(rclIsIndex(8, two));
}

TEST(Rcl, SetAndRotateTriangles)
{
    rcl list = {0, 1, 2, 3, 4, 5, -1};
    int16_t t[3] = {7, 8, 9};
    // The answer is the position of the first entry written, 1 x 3 = 3. A triangle past the end
    // answers -1, and so does a strip, where neighbouring triangles share entries.
    EXPECT_EQ(rclSetTriangle(list, t, 1), 3);
    EXPECT_EQ(list, (rcl{0, 1, 2, 7, 8, 9, -1}));
    EXPECT_EQ(rclSetTriangle(list, t, 2), -1);
    rcl strip = {0, 1, 2, -2};
    EXPECT_EQ(rclSetTriangle(strip, t, 0), -1);
    // Moves the first index to the end, which keeps the winding.
    rotateTriangleIndices(t);
    EXPECT_EQ((std::array<int16_t, 3>{t[0], t[1], t[2]}), (std::array<int16_t, 3>{8, 9, 7}));
}

TEST(Mesh, TwoTrianglesSharingAnEdgeBecomeAStrip)
{
    CMesh mesh;
    // The triangles share the edge 2-1. The strip takes the first one's own vertex 0, the shared 2
    // and 1, then the second one's own vertex 3.
    mesh.rclIndices = {0, 2, 1, 2, 3, 1, -1};
    mesh.makeStrip();
    EXPECT_EQ(mesh.rclIndices, (rcl{0, 2, 1, 3, -2}));
    // Both triangles of the strip are the ones given.
    int16_t t[3] = {};
    rclGetTriangle(0, mesh.rclIndices, t, 1);
    // Compared as sets because the strip yields 2, 1, 3 where the list had 2, 3, 1.
    EXPECT_EQ((std::set<int16_t>{t[0], t[1], t[2]}), (std::set<int16_t>{1, 2, 3}));

    mesh.rclIndices = {1, 0, 2, 3, 1, 2, -1};  // the own vertex of the first is not first
    mesh.makeStrip();
    EXPECT_EQ(mesh.rclIndices, (rcl{0, 2, 1, 3, -2}));

    // One triangle, two without a common edge, and three triangles are all left as they were.
    for (const rcl& other : {rcl{0, 1, 2, -1}, rcl{0, 1, 2, 3, 4, 5, -1}, rcl{0, 1, 2, 3, 4, 5, 6, 7, 8, -1}}) {
        mesh.rclIndices = other;
        mesh.makeStrip();
        EXPECT_EQ(mesh.rclIndices, other);
    }
}

TEST(Mesh, CentreRadiusAndScale)
{
    CMesh mesh;
    mesh.vertices = {{50, -10, 0}, {70, 10, 4}};
    mesh.computeCenter();
    EXPECT_FLOAT_EQ(mesh.fCenterX, 60);
    EXPECT_FLOAT_EQ(mesh.fCenterZ, 2);
    // The centre (60, 0, 2) counts as off-centre, while (30, 0, 1) after scaling counts as
    // centred, so the flag does not demand an exact zero.
    EXPECT_EQ(mesh.bCentered, 0);
    mesh.computeRadius();
    // The distance from the centre to a corner, whose offset is (10, 10, 2).
    EXPECT_FLOAT_EQ(mesh.fRadius, std::sqrt(100.f + 100.f + 4.f));
    // Scales the stored centre together with the vertices, so it is right before computeCenter
    // runs again.
    mesh.scale(0.5f);
    EXPECT_FLOAT_EQ(mesh.fCenterX, 30);
    EXPECT_FLOAT_EQ(mesh.vertices[1].x, 35);
    mesh.computeCenter();
    EXPECT_EQ(mesh.bCentered, 1);

    CMesh empty;
    // Without vertices the centre must come out as 0, not as the result of a division by zero.
    empty.computeCenter();
    EXPECT_EQ(empty.bCentered, 1);
    EXPECT_FLOAT_EQ(empty.fCenterX, 0);
}

TEST(Mesh, WholeDegreeRotations)
{
    const MeshPoint3D centre{10, 10, 0};
    MeshPoint3D a{20, 10, 0}, b = a;
    // The offset (10, 0) turns to (0, -10), which gives (10, 0) around this centre; -90 and 270
    // must agree.
    rotatePoint2D(-90, &centre, a);
    rotatePoint2D(270, &centre, b);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_NEAR(a.x, 10, 1e-5);
    EXPECT_NEAR(a.y, 0, 1e-5);
    for (int32_t angle : {360, -360, 0}) {
        MeshPoint3D p{3, 4, 5};
        // A null centre turns the point about the origin.
        rotatePoint2D(angle, nullptr, p);
        EXPECT_FLOAT_EQ(p.x, 3) << angle;
        EXPECT_FLOAT_EQ(p.y, 4) << angle;
    }
    MeshPoint3D q{0, 1, 0};
    rotatePointYZ(90, q);
    EXPECT_NEAR(q.y, 0, 1e-6);
    EXPECT_NEAR(q.z, 1, 1e-6);
    MeshPoint3D s{2, 4, 6};
    scalePoint(s, &centre, 2);
    // 10 + (2 - 10) x 2 = -6, and for z 0 + 6 x 2 = 12.
    EXPECT_FLOAT_EQ(s.x, -6);
    EXPECT_FLOAT_EQ(s.z, 12);
}

class MeshUpload : public test::NullEngineTest {};

TEST_F(MeshUpload, GroupsBecomeCacheEntriesWithModelUnitsAndPlainCoordinates)
{
    CMesh mesh;
    mesh.vertices = {{10, 20, 30, 0.25f, 0.5f, 0xFF112233}, {20, 20, 30, 1, 0, 0xFF445566}, {10, 40, 30, 0, 1, 0}};
    mesh.fCenterX = 10;
    // A list of three indices and a strip of four, each of which becomes its own cache entry.
    mesh.rclIndices = {0, 1, 2, -1, 2, 1, 0, 2, -2};
    mesh.bUseVertexValues = 1;
    zqgapi& api = engine->api();
    EXPECT_FALSE(mesh.isCached(api));
    mesh.update(api, true, 0);
    ASSERT_EQ(mesh.cacheRefs.size(), 2u);
    EXPECT_EQ(mesh.groupKinds, (std::vector<int32_t>{MESH_GROUP_LIST, MESH_GROUP_STRIP}));
    EXPECT_TRUE(mesh.isCached(api));
    EXPECT_EQ(mesh.cacheRefs[1].count(), 4);
    const VCPool* pool = api.vcp_getPool(0);
    ASSERT_NE(pool, nullptr);
    // The first index of group 0 is 0, so this is the uploaded form of vertices[0]. The centre is
    // subtracted, the result divided by 10 and z negated: x (10 - 10) / 10 = 0, y 20 / 10 = 2, z
    // -30 / 10 = -3.
    const VCVertex& v = pool->vertices[static_cast<size_t>(mesh.cacheRefs[0].first())];
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.y, 2);
    EXPECT_FLOAT_EQ(v.z, -3);
    EXPECT_FLOAT_EQ(v.u, 0.25f);
    EXPECT_FLOAT_EQ(v.v, 0.5f);
    EXPECT_EQ(v.color, 0xFF112233u);
    // Empties the pool without telling the mesh. isCached must ask the api, since the mesh still
    // holds its two references.
    api.vcp_reset(0);
    EXPECT_FALSE(mesh.isCached(api));
    mesh.clear();
    EXPECT_TRUE(mesh.cacheRefs.empty() && mesh.groupKinds.empty() && mesh.rclIndices.empty());
}

TEST(Meshes, ScaleAndClear)
{
    CMeshes meshes;
    meshes.meshes.push_back(std::make_unique<CMesh>());
    meshes.meshes[0]->vertices = {{1, 2, 3}};
    // Set to a non-zero value so that the reset by clear() can be seen.
    meshes.lRenderFlags = 6;
    meshes.scale(3);
    EXPECT_FLOAT_EQ(meshes.meshes[0]->vertices[0].z, 9);
    meshes.clear();
    EXPECT_TRUE(meshes.meshes.empty());
    EXPECT_EQ(meshes.lRenderFlags, 0);
}

}  // namespace
}  // namespace zq
