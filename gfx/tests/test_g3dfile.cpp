#include "gfx/g3dfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gfx/g3dwriter.h"
#include "gfx/meshes.h"
#include "gfx/puregfx.h"
#include "platform/tests/tempfolder.h"

namespace zq {
namespace {

G3DFrame triangleFrame(float offset)
{
    G3DFrame frame;
    frame.vertices = {{offset, 0, 0}, {offset + 10, 0, 0}, {offset, 20, 0}};
    G3DFace face;
    face.index = {0, 1, 2};
    face.uv = {0, 0, 1, 0, 0, 1};
    face.color = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    frame.faces = {face};
    return frame;
}

class G3DFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CG3DWriter writer;
        writer.sections.push_back({"tank", 0x6, "tanktex", {triangleFrame(100), triangleFrame(0)}});
        writer.sections.push_back({"_turret", 0x2, "", {triangleFrame(100)}});
        writer.textures.push_back({"tanktex", CG3DWriter::makeTga(2, 3, 0xFF808080)});
        path = folder.path() + "/tank.g3d";
        ASSERT_TRUE(writer.writeFile(path.c_str()));
        ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
    }

    platform::test::TempFolder folder;
    std::string path;
    CG3DFile file;
};

TEST_F(G3DFileTest, ReadsFramesWithReversedWinding)
{
    CMeshes meshes;
    ASSERT_TRUE(file.readMeshes(meshes, "TANK"));
    EXPECT_EQ(meshes.lRenderFlags, 6);
    ASSERT_EQ(meshes.meshes.size(), 2u);
    const CMesh& first = *meshes.meshes[0];
    ASSERT_EQ(first.vertices.size(), 3u);
    EXPECT_EQ(first.rclIndices, (std::vector<int16_t>{0, 2, 1, -1}));
    EXPECT_FLOAT_EQ(first.vertices[1].u, 1.0f);
    EXPECT_EQ(first.vertices[2].color, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(first.fCenterX, 105.0f);
    EXPECT_EQ(first.bCentered, 0);
    EXPECT_EQ(meshes.meshes[1]->bCentered, 1);

    meshes.scale(2.0f);
    EXPECT_FLOAT_EQ(meshes.meshes[0]->vertices[1].x, 220.0f);
}

TEST_F(G3DFileTest, UncentredSectionAndMissingSection)
{
    CMeshes meshes;
    ASSERT_TRUE(file.readMeshes(meshes, "_turret"));
    EXPECT_EQ(meshes.lRenderFlags, 2);
    EXPECT_FLOAT_EQ(meshes.meshes[0]->fCenterX, 0.0f);
    EXPECT_EQ(meshes.meshes[0]->bCentered, 1);
    CMeshes none;
    EXPECT_FALSE(file.readMeshes(none, "wheel"));
    EXPECT_TRUE(none.meshes.empty());
}

TEST_F(G3DFileTest, TextureNameAndTexture)
{
    ASSERT_TRUE(file.findChunkPath("[meshes]", "tank"));
    ASSERT_NE(file.readName(), nullptr);
    EXPECT_STREQ(file.readName(), "tanktex");
    PureGfxPtr texture(file.readTextures("tanktex"));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->sWidth, 2);
    EXPECT_EQ(texture->sHeight, 3);
    EXPECT_EQ(texture->sBpp, 4);
    EXPECT_EQ(file.readTextures("other"), nullptr);
}

}  // namespace
}  // namespace zq
