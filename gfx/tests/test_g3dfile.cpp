/*
 * Writes small model files with CG3DWriter into a temporary folder, opens them with CG3DFile in
 * memory mode and compares the meshes and textures read back with what went in. The first fixture
 * shares one fixed model between its tests, while the second takes a writer filled by the test.
 * Two helpers build the frames, whose simple coordinates make centres and index orders easy to
 * work out by hand. Tests of damaged chunks patch the finished file before opening it, since the
 * reader works on the copy loaded at that moment.
 */
#include "gfx/meshes/g3dfile.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>
#include <memory>
#include <string>

#include "gfx/meshes/g3dwriter.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/chunkdata.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/tests/chunkpatch.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {
namespace {

// The offset moves the triangle along x alone, so the corners span offset to offset + 10. Each
// corner has its own colour, which shows whether vertices keep their order.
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
    // The section was written as "tank", so the lookup ignores case.
    ASSERT_TRUE(file.readMeshes(meshes, "TANK"));
    EXPECT_EQ(meshes.lRenderFlags, 6);
    ASSERT_EQ(meshes.meshes.size(), 2u);
    const CMesh& first = *meshes.meshes[0];
    ASSERT_EQ(first.vertices.size(), 3u);
    // The last two corners of the face 0, 1, 2 are swapped and -1 closes a triangle list. The
    // vertices themselves stay in file order, as the checks of vertices 1 and 2 show.
    EXPECT_EQ(first.rclIndices, (std::vector<int16_t>{0, 2, 1, -1}));
    EXPECT_FLOAT_EQ(first.vertices[1].u, 1.0f);
    EXPECT_EQ(first.vertices[2].color, 0xFFFF0000u);
    // The centre is the middle of the extent, (100 + 110) / 2 = 105; the mean of the three corners
    // would be about 103.3.
    EXPECT_FLOAT_EQ(first.fCenterX, 105.0f);
    EXPECT_EQ(first.bCentered, 0);
    EXPECT_EQ(meshes.meshes[1]->bCentered, 1);

    // Vertex 1 lies at 100 + 10 = 110, which doubles to 220.
    meshes.scale(2.0f);
    EXPECT_FLOAT_EQ(meshes.meshes[0]->vertices[1].x, 220.0f);
}

TEST_F(G3DFileTest, UncentredSectionAndMissingSection)
{
    CMeshes meshes;
    ASSERT_TRUE(file.readMeshes(meshes, "_turret"));
    EXPECT_EQ(meshes.lRenderFlags, 2);
    // The same triangle gave a centre of 105 in "tank"; here the centre stays 0 and the mesh
    // already counts as centred.
    EXPECT_FLOAT_EQ(meshes.meshes[0]->fCenterX, 0.0f);
    EXPECT_EQ(meshes.meshes[0]->bCentered, 1);
    CMeshes none;
    EXPECT_FALSE(file.readMeshes(none, "wheel"));
    EXPECT_TRUE(none.meshes.empty());
}

TEST_F(G3DFileTest, TextureNameAndTexture)
{
    // readName works on the current chunk, so the section has to be found first. Calling it twice
    // shows that reading does not move the position.
    ASSERT_TRUE(file.findChunkPath("[meshes]", "tank"));
    ASSERT_NE(file.readName(), nullptr);
    EXPECT_STREQ(file.readName(), "tanktex");
    PureGfxPtr texture(file.readTextures("tanktex"));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->sWidth, 2);
    EXPECT_EQ(texture->sHeight, 3);
    // A 32-bit picture keeps its alpha as 4444.
    EXPECT_EQ(texture->sBpp, 2);
    EXPECT_EQ(texture->usFlags & (PGA_FORMAT4444 | PGA_COMPRESSED), PGA_FORMAT4444 | PGA_COMPRESSED);
    EXPECT_EQ(file.readTextures("other"), nullptr);
}

// Takes 0 to 3 faces. Each further face shares an edge with the one before and turns the same way;
// all five vertices are present even when fewer are used.
G3DFrame facesFrame(int32_t faces)
{
    G3DFrame frame;
    frame.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {20, 10, 0}};
    const std::array<int32_t, 3> all[3] = {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}};
    for (int32_t i = 0; i < faces; ++i) {
        G3DFace face;
        face.index = all[i];
        frame.faces.push_back(face);
    }
    return frame;
}

class G3DFileWriterTest : public ::testing::Test {
protected:
    // The 16-bit layout is global state: it decides the texture format expected below, and
    // TearDown sets 2 so that later tests do not inherit 1.
    void SetUp() override { SetPixelLayout16(1); }
    void TearDown() override { SetPixelLayout16(2); }

    // Uses EXPECT because ASSERT needs a void function. The returned reference is the fixture's
    // own file, which stays open for further reads.
    CG3DFile& open(const CG3DWriter& writer)
    {
        const std::string path = folder.path() + "/test.g3d";
        EXPECT_TRUE(writer.writeFile(path.c_str()));
        EXPECT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
        return file;
    }

    platform::test::TempFolder folder;
    CG3DFile file;
};

TEST_F(G3DFileWriterTest, TwoFacesBecomeAStripThreeStayAList)
{
    CG3DWriter writer;
    writer.sections.push_back({"body", 0, "", {facesFrame(2), facesFrame(3), facesFrame(1)}});
    CMeshes meshes;
    ASSERT_TRUE(open(writer).readMeshes(meshes, "body"));
    ASSERT_EQ(meshes.meshes.size(), 3u);
    const rcl& strip = meshes.meshes[0]->rclIndices;
    // Two faces sharing an edge need four indices, and the closing -2 makes five.
    ASSERT_EQ(strip.size(), 5u);
    EXPECT_EQ(strip.back(), -2);
    // Each face has its last two corners swapped: 2, 1, 3 becomes 2, 3, 1 and 3, 1, 4 becomes 3,
    // 4, 1.
    EXPECT_EQ(meshes.meshes[1]->rclIndices, (rcl{0, 2, 1, 2, 3, 1, 3, 4, 1, -1}));
    EXPECT_EQ(meshes.meshes[2]->rclIndices, (rcl{0, 2, 1, -1}));
}

TEST_F(G3DFileWriterTest, TexturesComeInTheDisplayFormatOr4444WithAnAlphaPicture)
{
    CG3DWriter writer;
    writer.textures.push_back({"plain", CG3DWriter::makeTga24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}), {}});
    writer.textures.push_back({"glass", CG3DWriter::makeTga24(2, 2, std::vector<uint32_t>(4, 0x808080)),
                               CG3DWriter::makeTga24(2, 2, {0x000000, 0x404040, 0x808080, 0xFFFFFF})});
    writer.textures.push_back({"odd", CG3DWriter::makeTga24(2, 2, {}), CG3DWriter::makeTga24(3, 2, {})});
    open(writer);
    PureGfxPtr plain(file.readTextures("plain"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->usFlags & (PGA_FORMAT0565 | PGA_COMPRESSED), PGA_FORMAT0565 | PGA_COMPRESSED);
    PureGfxPtr glass(file.readTextures("glass"));
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass->usFlags & (PGA_FORMAT4444 | PGA_COMPRESSED), PGA_FORMAT4444 | PGA_COMPRESSED);
    // An alpha picture of another size is refused.
    EXPECT_EQ(file.readTextures("odd"), nullptr);
}

TEST_F(G3DFileWriterTest, DamagedCountsAndIndicesFailTheSection)
{
    CG3DWriter writer;
    G3DFrame bad = facesFrame(1);
    // The frame has five vertices, 0 to 4, so index 5 is the first one out of range.
    bad.faces[0].index = {0, 1, 5};
    writer.sections.push_back({"bad", 0, "", {bad}});
    writer.sections.push_back({"empty", 0, "", {}});
    CMeshes meshes;
    EXPECT_FALSE(open(writer).readMeshes(meshes, "bad"));
    CMeshes none;
    EXPECT_FALSE(file.readMeshes(none, "empty"));
}

TEST_F(G3DFileWriterTest, ChunksDeclaringMoreDataThanTheFileHoldsFail)
{
    CG3DWriter writer;
    writer.sections.push_back({"body", 0, "", {facesFrame(2)}});
    writer.textures.push_back({"skin", CG3DWriter::makeTga24(2, 2, {}), {}});
    const std::string path = folder.path() + "/damaged.g3d";
    ASSERT_TRUE(writer.writeFile(path.c_str()));
    for (const char* name : {"skin", "[vertices]"})
        for (uint32_t header : test::chunkHeaders(path, name))
            test::setHeaderField(path, header, test::kChunkDataSizeField, 0x7FFF0000);
    ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
    ASSERT_TRUE(file.findChunkPath("[textures]", "skin"));
    EXPECT_EQ(file.getChunkDataSize(), 0x7FFF0000);
    // The declared size is reported unchanged above, while presentChunkDataSize checks it against
    // the file and gives -1. For the unpatched "body" chunk both agree.
    EXPECT_EQ(presentChunkDataSize(file), -1) << "no buffer is sized by what the file does not hold";
    ASSERT_TRUE(file.findChunkPath("[meshes]", "body"));
    EXPECT_EQ(presentChunkDataSize(file), file.getChunkDataSize());
    EXPECT_EQ(file.readTextures("skin"), nullptr);
    CMeshes meshes;
    EXPECT_FALSE(file.readMeshes(meshes, "body"));
}

TEST_F(G3DFileWriterTest, FramesLinkedInARingFailTheSection)
{
    CG3DWriter writer;
    writer.sections.push_back({"body", 0, "", {facesFrame(1), facesFrame(2)}});
    const std::string path = folder.path() + "/ring.g3d";
    ASSERT_TRUE(writer.writeFile(path.c_str()));
    const std::vector<uint32_t> frames = test::chunkHeaders(path, "[frame]");
    ASSERT_EQ(frames.size(), 2u);
    // The second frame now names the first as its successor, so following the links alone would
    // not end. Both meshes are kept although the call fails.
    test::setHeaderField(path, frames[1], test::kChunkNextField, frames[0]);
    ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
    CMeshes meshes;
    EXPECT_FALSE(file.readMeshes(meshes, "body"));
    EXPECT_EQ(meshes.meshes.size(), 2u) << "each frame read once";
}

}  // namespace
}  // namespace zq
