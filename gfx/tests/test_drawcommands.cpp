// Engine draw commands on the null device: what sprites, shadows, texts, split images and circles
// record and what their replay sends to the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gfx/fonts/font.h"
#include "gfx/meshes/g3dfile.h"
#include "gfx/meshes/g3dwriter.h"
#include "gfx/meshes/mesh.h"
#include "gfx/meshes/meshes.h"
#include "gfx/meshes/rcl.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/engine/partycolors.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "gfx/tests/enginetest.h"
#include "gfx/engine/mintile.h"
#include "platform/tests/tempfolder.h"

namespace zq {
namespace {

// Draws through the engine on a null device and compares the text of the device calls made when
// the recorded pipe is replayed. Most tests hand a callback to frame(), which records it, replays
// it and leaves only the replay's calls in the log; matching() and positions() then pick lines out
// of that log. Checks on the commands themselves sit inside the callback, as the pipe is emptied
// before frame() returns. Derived fixtures add a two-glyph font or a min-tile cache, and the last
// test takes frame() apart to fill the vertex pool between recording and replay.
class DrawCommands : public test::NullEngineTest {
protected:
  void SetUp() override {
    NullEngineTest::SetUp();
    engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
  }

  // Returns a sprite of one colour that m_sprites owns, so the pointer holds until the fixture
  // goes. The pixels are written before compression, while pData still holds w x h plain values.
  PUREGFX* sprite(int32_t w, int32_t h, int16_t offX = 0, int16_t offY = 0) {
    PUREGFX* s = pureGfx_new(2, w, h);
    for (int32_t i = 0; i < w * h; ++i) reinterpret_cast<uint16_t*>(s->pData)[i] = 0x7FFF;
    pureGfx_compress(s);
    s->sOffX = offX;
    s->sOffY = offY;
    m_sprites.emplace_back(s);
    return s;
  }

  // Records what the calls draw, then replays the pipe with the device's calls cleared.
  template <class Draw>
  void frame(Draw draw) {
    engine->beginPipe();
    draw();
    engine->endPipe();
    engine->gfxCachesUnlock();
    null->clearCalls();
    engine->executePipe();
    engine->clearPipe();
  }

  std::vector<std::string> matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : null->calls())
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
  }

  // The translation row of every world matrix set.
  std::vector<std::string> positions() const {
    std::vector<std::string> out;
    for (const std::string& call : matching("pipe_setWorldMatrix(")) {
      // A matrix prints as sixteen values with the translation last. Walking back from the closing
      // bracket over four commas leaves start on the comma before x, so a call ending in
      // ",105,107,0,1)" yields "105,107,0,1". A line with fewer than four commas would send the
      // walk past its front.
      size_t start = call.size() - 1;
      for (int commas = 0; commas < 4;) commas += call[--start] == ',';
      out.push_back(call.substr(start + 1, call.size() - start - 2));
    }
    return out;
  }

  std::vector<PureGfxPtr> m_sprites;
};

TEST_F(DrawCommands, SpritesReplayAtTheirOffsetPositionAndOutsideOnesRecordNothing) {
  PUREGFX* s = sprite(8, 8, 5, 7);
  frame([&] {
    EXPECT_TRUE(engine->drawPureGfx(s, 100, 100, 0));
    // With its offset the sprite would start at 826, past the 800-pixel width; the next one would
    // start at -29 and end at -21, left of the screen. Both are refused at recording.
    EXPECT_FALSE(engine->drawPureGfx(s, 800 + 21, 100, 0));
    EXPECT_FALSE(engine->drawPureGfx(s, -8 - 5 - 21, 100, 0));
    EXPECT_FALSE(engine->drawPureGfx(nullptr, 0, 0, 0));
    ASSERT_EQ(engine->pipe().back()->sOpcode, GFXOP_DRAWPUREGFX);
    EXPECT_EQ(engine->pipe().back()->sX, 105);
    EXPECT_EQ(engine->pipe().back()->sY, 107);
  });
  EXPECT_EQ(positions(), (std::vector<std::string>{"105,107,0,1"}));
  ASSERT_EQ(matching("pipe_renderVC(").size(), 1u);
  EXPECT_EQ(matching("pipe_setTexture(").size(), 1u);
}

TEST_F(DrawCommands, ShadowsAreSubtractedAtThriceTheirSize) {
  PUREGFX* s = sprite(4, 4, 1, 2);
  // With no shadow level set the call answers false and records nothing.
  frame([&] { EXPECT_FALSE(engine->drawPureGfxShadow(s, 10, 10)); });
  EXPECT_TRUE(matching("pipe_renderVC(").empty());
  engine->setShadowLevel(64);
  frame([&] {
    EXPECT_TRUE(engine->drawPureGfxShadow(s, 10, 10));
    const CGfxPipeCmd* cmd = engine->pipe().back();
    EXPECT_EQ(cmd->sOpcode, GFXOP_DRAWPUREGFXSHADOW);
    EXPECT_EQ(cmd->sW, 11);
    EXPECT_EQ(cmd->sH, 11);
  });
  EXPECT_EQ(matching("pipe_setColor(0xFF404040)").size(), 1u);
  // The sprite's offset is tripled along with its size: 10 + 3 x 1 = 13 and 10 + 3 x 2 = 16.
  EXPECT_EQ(positions(), (std::vector<std::string>{"13,16,0,1"}));
  const std::vector<std::string> world = matching("pipe_setWorldMatrix(");
  ASSERT_EQ(world.size(), 1u);
  EXPECT_EQ(world[0].rfind("pipe_setWorldMatrix(3,0,0,0,0,3,", 0), 0u) << world[0];
}

class DrawText : public DrawCommands {
protected:
  void SetUp() override {
    DrawCommands::SetUp();
    m_glyphs.setAt('A', pureGfx_new(2, 6, 8));
    m_glyphs.setAt('B', pureGfx_new(2, 4, 8));
    for (uint8_t c : {uint8_t('A'), uint8_t('B')}) {
      std::fill_n(reinterpret_cast<uint16_t*>(m_glyphs.getAt(c)->pData), m_glyphs.getAt(c)->sWidth * 8, 0x7FFF);
      pureGfx_compress(m_glyphs.getAt(c));
    }
    m_font.setGlyphs(&m_glyphs);
    engine->setFont(&m_font);
  }

  CPureGfxList m_glyphs;
  CFont m_font;
};

TEST_F(DrawText, TabsGoToTheNextFourColumnStopAndNewlinesToTheNextLine) {
  m_font.setFixedWidth(8);
  frame([&] { EXPECT_TRUE(engine->drawText("A\tB\nA", 10, 20)); });
  // Columns are 8 wide: A takes column 0, the tab jumps to column 4 at 10 + 4 x 8 = 42, and the
  // newline returns to x 10 one line of 9 pixels further down. Tab and newline draw nothing
  // themselves.
  EXPECT_EQ(positions(), (std::vector<std::string>{"10,20,0,1", "42,20,0,1", "10,29,0,1"}));
  m_font.setFixedWidth(0);
  frame([&] { engine->drawText("AB\tA", 0, 0); });
  // Proportional: A advances 7, B 5; the tab fills two columns of the average width 5.
  EXPECT_EQ(positions(), (std::vector<std::string>{"0,0,0,1", "7,0,0,1", "22,0,0,1"}));
}

TEST_F(DrawText, ShadowedTextDrawsAGreyCopyFirstAndHighCodesAreUnsigned) {
  // As a signed char 0xE4 would be -28, so the glyph is found only if the text is read as unsigned
  // bytes. Its pixels are not filled in because the test compares positions and colours of the
  // calls, not the picture.
  m_glyphs.setAt(0xE4, pureGfx_new(2, 2, 2));
  pureGfx_compress(m_glyphs.getAt(0xE4));
  frame([&] {
    engine->setPureGfxEffect(GFXFX_SHADOWEDTEXT, 1);
    EXPECT_TRUE(engine->drawText("A\xE4", 0, 0));
    engine->setPureGfxEffect(0, 0);
  });
  EXPECT_EQ(positions(), (std::vector<std::string>{"2,2,0,1", "9,2,0,1", "0,0,0,1", "7,0,0,1"}));
  EXPECT_EQ(matching("pipe_setColor(0xFF808080)").size(), 1u);
  EXPECT_EQ(engine->effectMode(), 0u);
  EXPECT_FALSE(engine->drawText(nullptr, 0, 0));
}

TEST_F(DrawCommands, TiledAndPlainSplitImages) {
  std::vector<uint16_t> pixels(100 * 70, 0x1234);
  PureGfxPtr picture(pureGfx_new(2, 100, 70));
  std::copy(pixels.begin(), pixels.end(), reinterpret_cast<uint16_t*>(picture->pData));
  CPureGfxSplitImg image;
  // Pieces are at most 64 pixels a side: 100 x 70 gives two columns and two rows, and the second
  // ones start 64 after the first.
  ASSERT_TRUE(image.setFromSprite(64, picture.get()));
  frame([&] { EXPECT_TRUE(engine->drawPureGfxSplitImg(&image, 10, 20, false)); });
  EXPECT_EQ(positions(), (std::vector<std::string>{"10,20,0,1", "74,20,0,1", "10,84,0,1", "74,84,0,1"}));
  frame([&] { EXPECT_TRUE(engine->drawPureGfxSplitImg(&image, 0, 0, true)); });
  // The divisions are whole-number ones: (12 + 2) x (9 + 2) = 154 tiles.
  EXPECT_EQ(positions().size(), static_cast<size_t>((800 / 64 + 2) * (600 / 64 + 2)));
  EXPECT_FALSE(engine->drawPureGfxSplitImg(nullptr, 0, 0, false));
}

TEST_F(DrawCommands, CirclesOfDetailZeroAreDiamondsAndDiscsAreFans) {
  frame([&] {
    EXPECT_TRUE(engine->drawCircle(100, 100, 10, 0, 1.0f));
    EXPECT_EQ(engine->pipe().back()->sOpcode, GFXOP_DRAWCIRCLE);
    EXPECT_TRUE(engine->drawCircleFilled(100, 100, 10, 1, 0.5f));
    EXPECT_TRUE(engine->drawCircleRotated(100, 100, 10, 90, 2, 1.0f));
  });
  const std::vector<std::string> renders = matching("pipe_renderVC(");
  ASSERT_EQ(renders.size(), 3u);
  EXPECT_EQ(renders[0],
            "pipe_renderVC(kind 3: (10,0,0 #FFFFFFFF 10,0) (0,-10,0 #FFFFFFFF 0,-10) (-10,0,0 #FFFFFFFF -10,0)"
            " (0,10,0 #FFFFFFFF 0,10) (10,0,0 #FFFFFFFF 10,0))");
  EXPECT_EQ(renders[1].rfind("pipe_renderVC(kind 2: (0,0,0", 0), 0u);
  // Counting opening brackets counts vertices: one belongs to the call, eight to the rim at detail
  // 1, and two to the centre and the repeated first rim vertex.
  EXPECT_EQ(std::count(renders[1].begin(), renders[1].end(), '('), 1 + 8 + 2);
  EXPECT_EQ(std::count(renders[2].begin(), renders[2].end(), '('), 1 + 4);
  engine->setLineWidth(4);
  frame([&] { engine->drawCircle(0, 0, 10, 0, 1.0f); });
  const std::vector<std::string> ring = matching("pipe_renderVC(");
  ASSERT_EQ(ring.size(), 1u);
  // A wide line becomes a band around the radius: 10 plus half of 4 puts its first vertex at 12.
  EXPECT_EQ(ring[0].rfind("pipe_renderVC(kind 0: (12,0,0", 0), 0u) << ring[0];
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// The party colours are a global, so they go back to their defaults both before and after a test;
// a value left by one test could otherwise tint the tiles of another.
class DrawMinTiles : public DrawCommands {
protected:
  void SetUp() override {
    DrawCommands::SetUp();
    engine->gfxCachesMinTileCreate(1, GFXCACHE_NORMAL, 256, 256);
    g_gfxPartyColors = GfxPartyColors();
  }
  void TearDown() override {
    g_gfxPartyColors = GfxPartyColors();
    DrawCommands::TearDown();
  }

  _MINTILE tile;
};

TEST_F(DrawMinTiles, BlendCodesPickColoursAndModesSixAndSevenDrawNothing) {
  g_gfxPartyColors.colors[2] = 0xFF204080;
  g_gfxPartyColors.factors[2] = 2.0f;
  struct Case {
    int16_t code;
    const char* colour;  // the colour the tile is drawn with; null: nothing is drawn
  };
  // The upper three bits of a code are the mode and the lower five its level. Level 2 lowers a
  // channel by 16 (0xFF to 0xEF) and level 4 by 32: alpha in mode 0, the colour in modes 1 and 2.
  // In mode 4 the level picks the party colour: 0x20, 0x40 and 0x80 times 2.0 give 0x40, 0x80 and
  // 0x100, which is capped at 0xFF. Modes 6 and 7 still answer true.
  const Case cases[] = {{0x00, "pipe_setColor(0xFFFFFFFF)"}, {0x02, "pipe_setColor(0xEFFFFFFF)"},
                        {0x22, "pipe_setColor(0xFFEFEFEF)"}, {0x44, "pipe_setColor(0xFFDFDFDF)"},
                        {0x82, "pipe_setColor(0xFF4080FF)"}, {0xA0, "pipe_setColor(0xFFFF0000)"},
                        {0xC0, nullptr},                     {0xE5, nullptr}};
  for (const Case& c : cases) {
    frame([&] { EXPECT_TRUE(engine->drawMinTileBlended(&tile, 64, 64, c.code, 1.0f, true)); });
    const std::vector<std::string> renders = matching("pipe_renderVC(");
    if (!c.colour) {
      EXPECT_TRUE(renders.empty()) << c.code;
      continue;
    }
    EXPECT_EQ(renders.size(), 1u) << c.code;
    EXPECT_EQ(matching(c.colour).size(), 1u) << c.code;
  }
}

TEST_F(DrawMinTiles, PlaceholdersAndHiddenTiles) {
  tile.usFlags = MINTILE_PLACEHOLDER;
  frame([&] { EXPECT_TRUE(engine->drawMinTile(&tile, 10, 10, 1.0f)); });
  EXPECT_EQ(matching("pipe_setColor(0x40000008)").size(), 1u);
  EXPECT_EQ(positions(), (std::vector<std::string>{"10,10,0,1"}));
  EXPECT_EQ(matching("pipe_setWorldMatrix(32,0,0,0,0,32,").size(), 1u);
  // -113 is the byte 0x8F; the inner cast keeps the upper byte 0, where a direct cast to sixteen
  // bits would give 0xFF8F.
  tile.usFlags = static_cast<uint16_t>(static_cast<uint8_t>(-113));
  frame([&] { EXPECT_TRUE(engine->drawMinTile(&tile, 10, 10, 1.0f)); });
  EXPECT_TRUE(matching("pipe_renderVC(").empty());
  tile.usFlags = 0;
  frame([&] { EXPECT_TRUE(engine->drawMinTile(&tile, 10, 10, 2.0f)); });
  EXPECT_EQ(matching("pipe_setWorldMatrix(2,0,0,0,0,2,0,0,0,0,0,0,10,10,0,1)").size(), 1u);
  EXPECT_FALSE(engine->drawMinTile(nullptr, 0, 0, 1.0f));
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST_F(DrawCommands, AMeshFromAGeneratedFileIsDrawnGroupByGroupAtItsPoint) {
  platform::test::TempFolder folder;
  CG3DWriter writer;
  G3DFrame frame3;
  frame3.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}, {200, 100, 0}};
  for (const auto& index : {std::array<int32_t, 3>{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}) {
    G3DFace face;
    face.index = index;
    frame3.faces.push_back(face);
  }
  writer.sections.push_back({"body", 0, "", {frame3}});
  const std::string path = folder.path() + "/m.g3d";
  ASSERT_TRUE(writer.writeFile(path.c_str()));
  CG3DFile file;
  ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
  CMeshes meshes;
  ASSERT_TRUE(file.readMeshes(meshes, "body"));
  CMesh& mesh = *meshes.meshes[0];
  frame([&] {
    EXPECT_FALSE(engine->drawMeshAt(&mesh, 2000, 2000, false, false, true));
    EXPECT_TRUE(engine->drawMeshAt(&mesh, 300, 200, true, false, true));
    const CGfxPipeCmd* cmd = engine->pipe().back();
    EXPECT_EQ(cmd->sOpcode, GFXOP_DRAWMESHAT);
    // The mesh is drawn at a tenth of its size, so the box is twice the radius over ten, plus one;
    // the half-height flag halves only the box's height.
    EXPECT_EQ(cmd->sW, static_cast<int16_t>(mesh.fRadius / 10 * 2 + 1));
    EXPECT_EQ(cmd->sH, cmd->sW / 2);
    engine->drawMeshAt(&mesh, 300, 200, false, false, true);
  });
  EXPECT_TRUE(mesh.isCached(engine->api()));
  const std::vector<std::string> renders = matching("pipe_renderVC(kind 1:");
  // Two renders remain because the draw at 2000, 2000 was refused. A tenth of the mesh's centre is
  // (10, 5, 0): upright it lands at 310, 195, while the tilt by 60 degrees splits the 5 into 2.5
  // in y and 4.33 in depth.
  ASSERT_EQ(renders.size(), 2u);
  EXPECT_EQ(std::count(renders[0].begin(), renders[0].end(), '('), 1 + 9);
  // The centre (100, 50, 0) is off the origin: the mesh moves by a tenth of it, y turned up; half
  // height tilts it about the x axis by 60 degrees.
  EXPECT_EQ(positions(), (std::vector<std::string>{"310,197.5,4.33013,1", "310,195,0,1"}));
}

// Other draws of a frame can fill the vertex pool between the recording of a sprite, min-tile or
// mesh (which places its vertices then) and the replay that draws it; the filled pool discards every
// vertex it holds. The replay draws each as a frame without the filling does, and the device is
// never handed a discarded reference.
TEST_F(DrawCommands, AReplayDrawsWhatItRecordedAfterTheVertexPoolWasFilled) {
  platform::test::TempFolder folder;
  CG3DWriter writer;
  G3DFrame frame3;
  frame3.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
  for (const auto& index : {std::array<int32_t, 3>{0, 1, 2}, {2, 1, 3}}) {
    G3DFace face;
    face.index = index;
    frame3.faces.push_back(face);
  }
  writer.sections.push_back({"body", 0, "", {frame3}});
  const std::string path = folder.path() + "/m.g3d";
  ASSERT_TRUE(writer.writeFile(path.c_str()));
  CG3DFile file;
  ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
  CMeshes meshes;
  ASSERT_TRUE(file.readMeshes(meshes, "body"));
  CMesh& mesh = *meshes.meshes[0];
  // Two index groups, uploaded one after the other.
  CMesh twoGroups;
  const uint32_t white = 0xFFFFFFFF;
  twoGroups.vertices = {{0, 0, 0, 0, 0, white}, {100, 0, 0, 1, 0, white}, {0, 100, 0, 0, 1, white}, {100, 100, 0, 1, 1, white}};
  twoGroups.bUseVertexValues = 1;
  // Each kRclList closes the three indices before it as a group of its own, so the square goes up
  // in two parts.
  twoGroups.rclIndices = {0, 1, 2, kRclList, 2, 1, 3, kRclList};
  twoGroups.fRadius = 80;
  engine->gfxCachesMinTileCreate(1, GFXCACHE_NORMAL, 64, 64);
  _MINTILE tile;
  std::fill(std::begin(tile.pixels), std::end(tile.pixels), static_cast<uint16_t>(0x8123));
  PUREGFX* s = sprite(12, 9);

  static std::vector<std::string> reports;
  gapiSetReportSink([](const std::string& line) { reports.push_back(line); });
  struct Case {
    const char* name;
    std::function<void()> draw;
    int32_t roomLeft;  // vertices the filling leaves free in the pool
  };
  const Case cases[] = {
      {"sprite", [&] { engine->drawPureGfx(s, 40, 30, 0); }, 0},
      {"min-tile", [&] { engine->drawMinTile(&tile, 64, 32, 1.0f); }, 0},
      {"mesh", [&] { engine->drawMeshAt(&mesh, 300, 200, false, false, true); }, 0},
      {"mesh whose first group alone fits", [&] { engine->drawMeshAt(&twoGroups, 300, 200, false, false, true); }, 3},
  };
  int32_t roomLeft = 0;
  // Takes the pool's room after a draw was recorded. For a remainder of 3 the pool is reset and
  // 0x10000 - 3 = 65533 vertices are taken, so that a first group of three still fits while the
  // second group finds no room and forces the pool to discard what it holds, the first group
  // included.
  const auto fill = [&] {
    VCRef other;
    engine->api().vcp_initRef(&other, 0, 0xFFFF);  // the most one lock takes
    ASSERT_EQ(engine->api().vcp_lock(&other), 0);
    engine->api().vcp_unlock();
    if (roomLeft > 0) {
      engine->api().vcp_reset(0);
      engine->api().vcp_initRef(&other, 0, 0x10000 - roomLeft);
      ASSERT_EQ(engine->api().vcp_lock(&other), 0);
      engine->api().vcp_unlock();
    }
  };
  // Repeats the steps of frame() with the filling between recording and replay. Reports are
  // cleared just before the replay, so messages caused by the filling itself don't count.
  const auto replay = [&](const Case& c, bool filled) {
    engine->beginPipe();
    c.draw();
    engine->endPipe();
    if (filled) fill();
    engine->gfxCachesUnlock();
    null->clearCalls();
    reports.clear();
    engine->executePipe();
    engine->clearPipe();
    return matching("pipe_renderVC(");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    roomLeft = c.roomLeft;
    const std::vector<std::string> plain = replay(c, false);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(replay(c, true), plain);
    for (const std::string& line : reports) EXPECT_EQ(line.find("invalid VCRef"), std::string::npos) << line;
  }
  // The sink writes to this test's list; a silent one takes its place so that later tests don't
  // add to it.
  gapiSetReportSink([](const std::string&) {});
}


}  // namespace
}  // namespace zq
