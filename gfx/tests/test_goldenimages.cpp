// Golden images of the engine's draw commands on the OpenGL device under the software renderer:
// text in the pixel font, sprites, frames, circles, a tiled split image, blended min-tiles and a
// textured mesh, each captured and compared exactly (see golden.h for regenerating them).

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/draw/drawutils.h"
#include "gfx/engine/partycolors.h"
#include "gfx/fonts/font.h"
#include "gfx/fonts/fontfile.h"
#include "gfx/meshes/g3dfile.h"
#include "gfx/meshes/g3dwriter.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "gfx/tests/golden.h"
#include "gfx/engine/mintile.h"
#include "platform/tests/tempfolder.h"

namespace zq {
namespace {

// The frame size is shared by the fixture, the viewport and the comparison, so changing it makes
// the stored golden images useless until they are regenerated.
constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 96;

// A 1555 colour from 5-bit channels, opaque.
uint16_t rgb555(int r, int g, int b) { return static_cast<uint16_t>(0x8000 | (r << 10) | (g << 5) | b); }

// Each test prepares its objects and passes a drawing function to expectFrame, which runs the
// whole cycle of recording, replay, capture and comparison. Whatever the function draws with must
// live until expectFrame returns, because the replay comes after the function has ended.
class GoldenImages : public test::GLEngineTest {
protected:
  GoldenImages() : GLEngineTest(kWidth, kHeight) {}

  void SetUp() override {
    GLEngineTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so without this check the lines
    // below would go on with an engine that was not set up.
    if (HasFatalFailure()) return;
    engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
    engine->gfxCachesMinTileCreate(1, GFXCACHE_NORMAL, 256, 256);
  }
  void TearDown() override {
    GLEngineTest::TearDown();
    // The party colours are global. Resetting them keeps the values set by the min-tile test out
    // of later tests.
    g_gfxPartyColors = GfxPartyColors();
  }

  // Records what draw draws over a dark background, replays it and compares the capture.
  template <class Draw>
  void expectFrame(const std::string& name, Draw draw) {
    CGfxEngine& e = *engine;
    e.resetBlendFx();
    e.beginPipe();
    e.sceneBegin();
    e.setViewport(0, 0, kWidth, kHeight, 0);
    e.setBlendFx(110);
    e.setColor(0xFF203040);
    // The far corner is given as the last pixel, hence the minus one.
    e.drawRect(0, 0, kWidth - 1, kHeight - 1);
    draw(e);
    e.sceneEnd();
    e.endPipe();
    // The order matters: recording fills the caches, which are unlocked before executePipe draws
    // from their textures. The pipe is cleared only after the replay.
    e.gfxCachesUnlock();
    e.executePipe();
    e.clearPipe();
    test::expectGolden(name, capture(), kWidth, kHeight);
  }

  // A compressed sprite of a pattern in the display format.
  PUREGFX* patternSprite(int32_t w, int32_t h, int16_t offX, int16_t offY) {
    // m_sprites owns the sprite until the fixture goes, so the returned pointer is only borrowed
    // and must not be freed.
    PUREGFX* s = pureGfx_new(2, w, h);
    auto* p = reinterpret_cast<uint16_t*>(s->pData);
    // Every seventh diagonal is 0 and therefore transparent. Elsewhere red grows with x, up to 31
    // * 11 / 12 = 28 in a sprite 12 wide, and green grows with y.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        p[y * w + x] = (x + y) % 7 == 0 ? 0 : rgb555(31 * x / w, 31 * y / h, (x * y) % 32);
    pureGfx_compress(s);
    s->sOffX = offX;
    s->sOffY = offY;
    m_sprites.emplace_back(s);
    return s;
  }

  std::vector<PureGfxPtr> m_sprites;
};

TEST_F(GoldenImages, TextInThePixelFontWithTabNewlineAndShadow) {
  CPureGfxList glyphs;
  ASSERT_TRUE(loadFontFile(fontFilePath(ZQ_BINARY_DIR "/data", "fnt_small").c_str(), glyphs, 2))
      << "the sample folder's fonts (built with the tests)";
  // The font works on the glyph list through a pointer, so glyphs has to be declared first and
  // outlive it.
  CFont font(&glyphs);
  engine->setFont(&font);
  expectFrame("text", [&](CGfxEngine& e) {
    e.setBlendFx(7);
    e.setColor(0xFFFFFFFF);
    e.drawText("Brimel\tA1\nTab:\tx", 2, 2);
    e.setColor(0xFFFFC040);
    e.setPureGfxEffect(GFXFX_SHADOWEDTEXT, 1);
    // The escapes are the Latin-1 codes of a, o and u with umlaut. Written this way each stays a
    // single byte, whatever encoding the source is saved in.
    e.drawText("Shadow \xE4\xF6\xFC", 2, 40);
    e.setPureGfxEffect(0, 0);
  });
}

TEST_F(GoldenImages, TextBoxWithFrameAndAllSixBands) {
  CPureGfxList glyphs;
  ASSERT_TRUE(loadFontFile(fontFilePath(ZQ_BINARY_DIR "/data", "fnt_tiny").c_str(), glyphs, 2))
      << "the sample folder's fonts (built with the tests)";
  CFont font(&glyphs);
  // The context is shared between users of the draw helpers and now points at a local font. It is
  // emptied after the frame so that no pointer to that font remains.
  DrawUtilsContext& context = drawUtils();
  context.engine = engine.get();
  context.tinyFont = &font;
  expectFrame("textbox", [&](CGfxEngine&) {
    // A backslash and a letter form a colour code placed before the words that name it. Case
    // counts: B is blue and b is navy.
    drawTextBox(6, 6, "Text box;\\Bblue B;\\Ggreen G;\\Rred R;\\bnavy b;\\gdark g;\\rmaroon r;\\xplain", kTextBoxFrame);
  });
  context = DrawUtilsContext{};
}

TEST_F(GoldenImages, SpritesWithOffsetsAndScale) {
  PUREGFX* sprite = patternSprite(12, 10, 3, 2);
  expectFrame("sprites", [&](CGfxEngine& e) {
    e.setBlendFx(7);
    e.setColor(0xFFFFFFFF);
    e.drawPureGfx(sprite, 4, 4, 0);
    e.drawPureGfx(sprite, 24, 4, 0);
    // Each pushScale is matched by a popScale, so a scale covers one sprite only. The two calls
    // also cover both values of the last argument.
    e.pushScale(2.0f, 1.5f, true);
    e.drawPureGfx(sprite, 4, 30, 0);
    e.popScale();
    e.pushScale(3.0f, 3.0f, false);
    e.drawPureGfx(sprite, 80, 50, 0);
    e.popScale();
  });
}

TEST_F(GoldenImages, Frames) {
  expectFrame("frames", [&](CGfxEngine& e) {
    e.setColor(0xFFFFFFFF);
    e.drawFrame(4, 4, 40, 30, 0);
    e.setColor(0xFF40FF40);
    e.setLineWidth(3);
    e.drawFrame(60, 50, 50, 8, 0);  // corners given the other way round
    e.setColor(0xFFFF4040);
    e.setLineWidth(5);
    e.drawFrame(8, 44, 100, 90, 0);
    // The line width stays set until it is changed, so it goes back to 1 at the end.
    e.setLineWidth(1);
  });
}

TEST_F(GoldenImages, CirclesDiscsAndArcs) {
  expectFrame("circles", [&](CGfxEngine& e) {
    e.setColor(0xFFFFFFFF);
    e.drawCircle(20, 20, 14, 0, 1.0f);
    e.drawCircle(56, 20, 14, 3, 1.0f);
    e.setLineWidth(3);
    e.drawCircle(96, 20, 16, 4, 0.5f);
    e.setLineWidth(1);
    e.setColor(0xFF40C0FF);
    e.drawCircleFilled(24, 66, 18, 2, 1.0f);
    e.setColor(0xFFFFC000);
    e.drawCircleRotated(72, 66, 18, 90, 3, 1.0f);
    e.drawCircleRotated(108, 66, 14, 180, 2, 0.5f);
  });
}

TEST_F(GoldenImages, TiledSplitImage) {
  // Neither side is a multiple of 64: 36 columns and 6 rows are left over, so the edge tiles are
  // only partly filled.
  PureGfxPtr picture(pureGfx_new(2, 100, 70));
  auto* p = reinterpret_cast<uint16_t*>(picture->pData);
  // Red reaches 31 in the last column and green in the last row, while blue switches every ten
  // pixels. A tile that is shifted or swapped breaks the pattern visibly.
  for (int32_t y = 0; y < 70; ++y)
    for (int32_t x = 0; x < 100; ++x) p[y * 100 + x] = rgb555(x * 31 / 99, y * 31 / 69, ((x / 10 + y / 10) % 2) * 31);
  CPureGfxSplitImg image;
  ASSERT_TRUE(image.setFromSprite(64, picture.get()));
  expectFrame("splitimage", [&](CGfxEngine& e) {
    e.setBlendFx(7);
    e.setColor(0xFFFFFFFF);
    e.drawPureGfxSplitImg(&image, 10, 6, true);
  });
}

TEST_F(GoldenImages, BlendedMinTileModesZeroToFive) {
  // Mode 4 below refers to colour number 3, so that entry gets a colour and a factor that show in
  // the image.
  g_gfxPartyColors.colors[3] = 0xFF2060E0;
  g_gfxPartyColors.factors[3] = 1.5f;
  _MINTILE tile;
  for (int32_t i = 0; i < _MINTILE::kPixels; ++i) {
    const int32_t x = i % _MINTILE::kSize;
    const int32_t y = i / _MINTILE::kSize;
    // x and y serve directly as five-bit channels, which works because a min-tile is 32 pixels
    // wide and high.
    tile.pixels[i] = rgb555(x, y, (x ^ y) & 31);
  }
  expectFrame("mintiles", [&](CGfxEngine& e) {
    for (int16_t mode = 0; mode < 6; ++mode) {
      // The mode sits above the lower five bits, which hold a level or, in mode 4, the number of
      // the party colour. Mode 1 gives 32 + 6 = 38, mode 4 gives 128 + 3 = 131, and the largest
      // level, 22 in mode 5, still fits in five bits.
      const int16_t code = static_cast<int16_t>(mode << 5 | (mode == 4 ? 3 : mode * 4 + 2));
      e.drawMinTileBlended(&tile, 8 + (mode % 3) * 40, 8 + (mode / 3) * 44, code, 1.0f, true);
    }
  });
}

TEST_F(GoldenImages, TexturedMeshFromAGeneratedFile) {
  platform::test::TempFolder folder;
  CG3DWriter writer;
  G3DFrame body;
  // Four corners of a square and a tip, number 4. The faces are the four sides, each made of one
  // edge and the tip; the base has none.
  body.vertices = {{-200, -200, 0}, {200, -200, 0}, {-200, 200, 0}, {200, 200, 0}, {0, 0, 150}};
  const std::array<std::array<int32_t, 3>, 4> faces = {{{0, 1, 4}, {1, 3, 4}, {3, 2, 4}, {2, 0, 4}}};
  for (const auto& index : faces) {
    G3DFace face;
    face.index = index;
    face.uv = {0, 0, 1, 0, 0.5f, 0.5f};
    face.color = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    body.faces.push_back(face);
  }
  writer.sections.push_back({"_pyramid", 0, "stone", {body}});
  std::vector<uint32_t> texels;
  // Single texels alternate between two colours, so a wrong texture coordinate or filter changes
  // the image.
  for (int32_t i = 0; i < 64; ++i) texels.push_back(((i / 8 + i % 8) % 2) ? 0xC08040 : 0x40A0E0);
  writer.textures.push_back({"stone", CG3DWriter::makeTga24(8, 8, texels), {}});
  const std::string path = folder.path() + "/pyramid.g3d";
  ASSERT_TRUE(writer.writeFile(path.c_str()));
  CG3DFile file;
  ASSERT_TRUE(file.open(path.c_str(), CChunkFile::kModeMemory));
  CMeshes meshes;
  ASSERT_TRUE(file.readMeshes(meshes, "_pyramid"));
  PureGfxPtr texture(file.readTextures("stone"));
  ASSERT_TRUE(texture);
  expectFrame("mesh", [&](CGfxEngine& e) {
    e.setMeshTexture(texture.get());
    e.setBlendFx(7);
    e.setColor(0xFFFFFFFF);
    e.setAngles(30, 0);
    e.drawMeshAt(meshes.meshes[0].get(), 40, 48, false, true, true);
    e.drawMeshAt(meshes.meshes[0].get(), 96, 48, true, false, true);
    // Clears the engine's pointer before texture is freed at the end of the test. The recorded
    // mesh draws still use the texture in the replay, when it is alive.
    e.setMeshTexture(nullptr);
  });
}

}  // namespace
}  // namespace zq
