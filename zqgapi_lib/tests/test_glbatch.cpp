// The OpenGL device's draw batches: how draws become one list, and that a batch draws what the
// single draws would have drawn, in one draw call, broken only by state that needs it.

#include <gtest/gtest.h>

#include <vector>

#include "zqgapi_lib/glbatch.h"
#include "zqgapi_lib/tests/gapitest.h"

namespace zq {
namespace {

using test::Rgb;

// Vertices that name their own index in u.
std::vector<VCVertex> numbered(int32_t n) {
  std::vector<VCVertex> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    v[i].x = static_cast<float>(i);
    v[i].u = static_cast<float>(i);
    v[i].color = 0xFF000000u + static_cast<uint32_t>(i);
  }
  return v;
}

// Reads the vertex order back from u, which the batch copies unchanged whatever the world matrix
// does.
std::vector<int> order(const GLBatch& batch) {
  std::vector<int> out;
  for (size_t i = 0; i < batch.size(); ++i) out.push_back(static_cast<int>(batch.data()[i].u));
  return out;
}

TEST(GLBatch, StripsFansAndLineStripsBecomeListsInDrawingOrder) {
  struct Case {
    int32_t kind;
    int32_t count;
    std::vector<int> expected;
  };
  // In the five-vertex strip the middle triangle has its first two vertices swapped: 0 1 2, then 2
  // 1 3, then 2 3 4. The last two cases have too few vertices for one primitive and must add
  // nothing.
  const Case cases[] = {
      {GAPI_PRIM_TRIANGLELIST, 6, {0, 1, 2, 3, 4, 5}},
      {GAPI_PRIM_TRIANGLESTRIP, 4, {0, 1, 2, 2, 1, 3}},
      {GAPI_PRIM_TRIANGLESTRIP, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {GAPI_PRIM_TRIANGLEFAN, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
      {GAPI_PRIM_LINESTRIP, 4, {0, 1, 1, 2, 2, 3}},
      {GAPI_PRIM_TRIANGLESTRIP, 2, {}},
      {GAPI_PRIM_LINESTRIP, 1, {}},
  };
  for (const Case& c : cases) {
    GLBatch batch;
    const std::vector<VCVertex> v = numbered(c.count);
    batch.append(v.data(), c.kind, c.count, nullptr, 0);
    EXPECT_EQ(order(batch), c.expected) << "kind " << c.kind << ", " << c.count << " vertices";
  }
}

TEST(GLBatch, VerticesAreMovedByTheWorldMatrixAndCarryTheConstantColour) {
  GLBatch batch;
  VCVertex v;
  v.x = 2;
  v.y = 3;
  v.z = 0.5f;
  v.color = 0x80102030;
  VCVertex list[3] = {v, v, v};
  batch.append(list, GAPI_PRIM_TRIANGLELIST, 3, nullptr, 0xFF00FF00);

  // Only the scale and the move are set; the expected w of 1 relies on the other elements' default
  // values.
  GapiMatrix world;  // scale by 2, then move by (10, 20, 0)
  world.m[0] = world.m[5] = world.m[10] = 2;
  world.m[12] = 10;
  world.m[13] = 20;
  batch.append(list, GAPI_PRIM_TRIANGLELIST, 3, &world, 0x40FFFFFF);

  ASSERT_EQ(batch.size(), 6u);
  const BatchVertex& plain = batch.data()[0];
  EXPECT_EQ(plain.x, 2);
  EXPECT_EQ(plain.y, 3);
  EXPECT_EQ(plain.z, 0.5f);
  EXPECT_EQ(plain.w, 1);
  EXPECT_EQ(plain.color, 0x80102030u);
  EXPECT_EQ(plain.factor, 0xFF00FF00u);
  // Index 3 is the first vertex of the second append. Its x is 2 * 2 + 10 = 14, its y 3 * 2 + 20 =
  // 26 and its z 0.5 * 2 = 1.
  const BatchVertex& moved = batch.data()[3];
  EXPECT_EQ(moved.x, 14);
  EXPECT_EQ(moved.y, 26);
  EXPECT_EQ(moved.z, 1);
  EXPECT_EQ(moved.w, 1);
  EXPECT_EQ(moved.factor, 0x40FFFFFFu);
  batch.clear();
  EXPECT_TRUE(batch.empty());
}

constexpr int32_t kSize = 32;

// Gives each test an open device with vertex pool 0 and texture pool 0, which the quad and texture
// helpers draw on. A failed assertion in SetUp keeps the test body from running.
class GLBatchDevice : public ::testing::Test {
protected:
  void SetUp() override {
    api = test::openGLDevice(kSize, kSize);
    ASSERT_NE(api, nullptr);
    ASSERT_EQ(api->vcp_create(0, 0x1000), 0);
    ASSERT_EQ(api->tp_create(0), 0);
    api->pipe_begin();
    test::setPixelProjection(*api, 0, 0, kSize, kSize);
    api->pipe_setRenderType(7);  // the constant colour alone
  }

  TextureRef solidTexture(uint32_t argb) {
    TextureRef ref;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(api->texture_create(&ref, 0, 2, 2, GAPI_FMT_A8R8G8B8), 0);
    paint(ref, argb);
    return ref;
  }

  void paint(TextureRef& ref, uint32_t argb) {
    void* pixels = nullptr;
    ASSERT_EQ(api->texture_open(&ref, &pixels), 0);
    // Fills the 2 x 2 texture as one run of four 32-bit pixels, taking its rows as packed.
    for (int i = 0; i < 4; ++i) static_cast<uint32_t*>(pixels)[i] = argb;
    ASSERT_EQ(api->texture_close(), 0);
  }

  // A 4 x 4 quad at the origin, moved by the world matrix to (x, y).
  void quadAt(float x, float y, uint32_t factor) {
    // Place and colour come from device state while the quad itself stays the same; the batch
    // stores both per vertex, so changing them need not end it.
    api->pipe_setColor(factor);
    api->mtx_loadTranslation(x, y, 0);
    api->pipe_setWorldMatrix();
    VCRef quad = test::makeQuad(*api, 0, 0, 4, 4, 0xFFFFFFFF);
    ASSERT_EQ(api->pipe_renderVC(&quad, GAPI_PRIM_TRIANGLESTRIP), 0);
  }

  // Each call captures the whole screen again, and the capture makes the device draw what is still
  // gathered. Tests that count draws depend on when this is first called.
  Rgb pixel(int32_t x, int32_t y) { return test::pixelAt(test::capture(*api), kSize, x, y); }
  uint64_t deviceDraws() const { return api->stats().deviceDraws; }

  std::unique_ptr<zqgapi_bm> api;
};

TEST_F(GLBatchDevice, ColourAndWorldChangesKeepOneDrawCall) {
  const uint64_t before = deviceDraws();
  // Eight 4-pixel quads fill the diagonal of the 32-pixel screen. The grey step 0x1F reaches 0xD9
  // at i = 7, so no channel carries into the next.
  for (int i = 0; i < 8; ++i) {
    const auto at = static_cast<float>(i * 4);
    quadAt(at, at, 0xFF000000u | (i * 0x1F1F1F));
  }
  // drawCalls counts the requested draws, deviceDraws those really issued; here eight requests
  // must end as one.
  EXPECT_EQ(api->stats().drawCalls, 8u);
  for (int i = 0; i < 8; ++i) {
    const int c = (i * 0x1F1F1F) & 0xFF;
    EXPECT_EQ(pixel(i * 4 + 1, i * 4 + 2), (Rgb{c, c, c})) << "quad " << i;
  }
  EXPECT_EQ(deviceDraws(), before + 1) << "eight draws, one draw call at the capture";
  // A point at the lower left, off the diagonal, must keep the background.
  EXPECT_EQ(pixel(1, 30), (Rgb{0, 0, 0}));
}

TEST_F(GLBatchDevice, TextureBlendViewportAndPrimitiveClassBreakTheBatch) {
  TextureRef red = solidTexture(0xFFFF0000);
  TextureRef blue = solidTexture(0xFF0000FF);
  const uint64_t before = deviceDraws();
  api->pipe_setRenderType(10);  // the texture alone
  api->pipe_setTexture(&red);
  quadAt(0, 0, 0xFFFFFFFF);
  quadAt(4, 0, 0xFFFFFFFF);
  api->pipe_setTexture(&blue);
  quadAt(8, 0, 0xFFFFFFFF);
  api->pipe_setRenderType(10);  // the same type again keeps the batch
  quadAt(12, 0, 0xFFFFFFFF);
  api->pipe_setTexture(nullptr);
  api->pipe_setRenderType(7);
  api->pipe_setViewPort(16, 0, 16, 16);
  // The projection's origin moves along with the viewport, so coordinates remain screen pixels: x
  // = 16 is the viewport's left edge and x = 32 its right.
  test::setPixelProjection(*api, 16, 0, 16, 16);
  quadAt(16, 0, 0xFF00FF00);
  // quadAt left a world move of (16, 0), which would shift the line out of the viewport.
  api->mtx_loadIdentity();
  api->pipe_setWorldMatrix();
  VCRef line = test::makeQuad(*api, 16, 8, 16, 1, 0xFFFFFFFF);
  // A line strip needs a line list, which cannot share a draw with the triangles gathered before
  // it.
  ASSERT_EQ(api->pipe_renderVC(&line, GAPI_PRIM_LINESTRIP), 0);
  EXPECT_EQ(pixel(1, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(5, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(9, 1), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(13, 1), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(17, 1), (Rgb{0, 255, 0}));
  // Checked after the captures, because the line is still waiting until the first one.
  EXPECT_EQ(deviceDraws(), before + 4) << "red, blue, the viewport's quad, the line";
}

TEST_F(GLBatchDevice, TextureRewrittenBetweenDrawsShowsItsOldPixelsInTheEarlierDraw) {
  TextureRef tex = solidTexture(0xFFFF0000);
  api->pipe_setRenderType(10);
  api->pipe_setTexture(&tex);
  quadAt(0, 0, 0xFFFFFFFF);
  // The first quad may still be waiting in the batch here, so it has to be drawn before its
  // texture's pixels change. No setTexture call comes between to force that.
  paint(tex, 0xFF0000FF);
  quadAt(8, 0, 0xFFFFFFFF);
  EXPECT_EQ(pixel(1, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(9, 1), (Rgb{0, 0, 255}));
}

TEST_F(GLBatchDevice, ReleasingTheBatchTextureDrawsTheBatchFirst) {
  TextureRef tex = solidTexture(0xFF00FF00);
  api->pipe_setRenderType(10);
  api->pipe_setTexture(&tex);
  quadAt(0, 0, 0xFFFFFFFF);
  // Taken with the quad still gathered, and compared before any capture, so the one extra draw can
  // only come from the release.
  const uint64_t before = deviceDraws();
  api->texture_release(&tex);
  EXPECT_EQ(deviceDraws(), before + 1);
  EXPECT_EQ(pixel(1, 1), (Rgb{0, 255, 0}));
}

}  // namespace
}  // namespace zq
