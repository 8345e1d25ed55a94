// Pixels drawn by the OpenGL device under the software renderer, read back with screen_capture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zqgapi_lib/tests/gapitest.h"

namespace zq {
namespace {

using test::Rgb;

// Side of the square back buffer in pixels. A quad over all of it gives each texel of an
// n-texel-wide texture kSize / n pixels, so with four texels the probes at x = 4, 12, 20 and 28
// each hit the middle of one.
constexpr int32_t kSize = 32;

// Each test starts with a fresh device in an open frame, one vertex pool, texture pools 0 and 1
// (render targets must come from pool 1) and a projection in which one unit is one back-buffer
// pixel.
class GLRender : public ::testing::Test {
protected:
  void SetUp() override { open(true, D3DFMT_X8R8G8B8); }

  // Also called from test bodies to get a device with other settings. The ASSERTs leave only this
  // function, so a caller runs on after a failure here.
  void open(bool windowed, int32_t format) {
    api = test::openGLDevice(kSize, kSize, windowed, format);
    ASSERT_NE(api, nullptr);
    ASSERT_EQ(api->vcp_create(0, 0x10000), 0);
    ASSERT_EQ(api->tp_create(0), 0);
    ASSERT_EQ(api->tp_create(1), 0);
    api->pipe_begin();
    test::setPixelProjection(*api, 0, 0, kSize, kSize);
  }

  // A texture of one colour (A8R8G8B8 unless told).
  TextureRef solidTexture(uint32_t argb, int32_t w = 4, int32_t h = 4) {
    TextureRef ref;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_EQ(api->texture_create(&ref, 0, w, h, GAPI_FMT_A8R8G8B8), 0);
    void* pixels = nullptr;
    EXPECT_EQ(api->texture_open(&ref, &pixels), 0);
    auto* p = static_cast<uint32_t*>(pixels);
    // Treats the opened texture as w * h texels in a row, with no gap between lines.
    std::fill(p, p + w * h, argb);
    EXPECT_EQ(api->texture_close(), 0);
    return ref;
  }

  // Draws one quad with whatever texture and projection are set at the time. With type 7 the
  // opaque factor alone decides the pixel, so the tests use it, with a vertex colour of 0, to
  // paint flat areas.
  void fill(float x, float y, float w, float h, int32_t type, uint32_t factor, uint32_t vertexColor) {
    api->pipe_setRenderType(type);
    api->pipe_setColor(factor);
    VCRef quad = test::makeQuad(*api, x, y, w, h, vertexColor);
    ASSERT_EQ(api->pipe_renderVC(&quad, GAPI_PRIM_TRIANGLESTRIP), 0);
  }

  // Captures the whole target anew on each call, so the result includes all drawing up to this
  // point.
  Rgb pixel(int32_t x, int32_t y) { return test::pixelAt(test::capture(*api), api->lBBWidth, x, y); }

  std::unique_ptr<zqgapi_bm> api;
};

// What a render type makes of one pixel: the texture-stage product, then the blend.
struct Color {
  float r, g, b, a;
};

// Alpha is the top byte. 0x80C08040 gives r = 192/255, g = 128/255, b = 64/255 and a = 128/255.
Color unpack(uint32_t c) {
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

Color mul(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
Color inv(Color x) { return {1 - x.r, 1 - x.g, 1 - x.b, 1 - x.a}; }

// A software model of one texture stage for the op numbers found in GapiRenderState. It works out
// all four channels; the caller takes colour from one call and alpha from another, since the two
// have separate ops. An op not listed gives the vertex colour.
Color stage(int32_t op, Color tex, Color dif, Color tf) {
  switch (op) {
    case 1: return tex;
    case 2: return dif;
    case 3: return mul(tex, dif);
    case 4: return tf;
    case 5: return mul(tex, tf);
    case 6: return mul(dif, tf);
    case 20: return mul(inv(tex), tf);
    default: return dif;
  }
}

// Works out the wanted pixel on the CPU. The settings come from renderTypeSettings itself, so a
// comparison with this result tests how the device carries out a type's settings, not whether the
// settings are the wanted ones.
Rgb expected(int32_t type, uint32_t background, uint32_t texel, uint32_t vertex, uint32_t factor) {
  GapiRenderState s;
  EXPECT_TRUE(zqgapi_common::renderTypeSettings(type, s));
  const Color dst = unpack(background);
  const Color tex = unpack(texel);
  Color src = stage(s.colorOp, tex, unpack(vertex), unpack(factor));
  src.a = stage(s.alphaOp, tex, unpack(vertex), unpack(factor)).a;
  // Blend 1 adds the source weighted by its alpha, 2 darkens by the source colour, 3 mixes by
  // alpha, and any other value overwrites. Example for 3: texel 0x80C08040 taken as it is over
  // 0xFF204060 gives red 192 * 0.502 + 32 * 0.498 = 112, green 96 and blue 80.
  Color out = src;
  // The key is tested before any blending. An alpha below half of one 8-bit step counts as 0, and
  // such a pixel keeps the background.
  if (s.bColorKey && src.a < 0.5f / 255.0f) out = dst;
  else if (s.blend == 1) out = {src.r * src.a + dst.r, src.g * src.a + dst.g, src.b * src.a + dst.b, 1};
  else if (s.blend == 2) out = {dst.r * (1 - src.r), dst.g * (1 - src.g), dst.b * (1 - src.b), 1};
  else if (s.blend == 3)
    out = {src.r * src.a + dst.r * (1 - src.a), src.g * src.a + dst.g * (1 - src.a),
           src.b * src.a + dst.b * (1 - src.a), 1};
  // Adding can push a channel above 1, so it is clamped before it is rounded to the nearest 8-bit
  // value.
  auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {channel(out.r), channel(out.g), channel(out.b)};
}

::testing::AssertionResult near(const Rgb& got, const Rgb& want, int tolerance) {
  // The tolerance holds for each channel separately, not for their sum.
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << "), want (" << want.r
                                       << "," << want.g << "," << want.b << ")";
}

TEST_F(GLRender, EveryRenderTypeOnAKnownTextureAndColour) {
  // Background, factor, vertex colour and texel all differ, and the last three have different
  // alphas too, so a stage that takes the wrong input shows up as a wrong colour.
  const uint32_t background = 0xFF204060;
  const uint32_t factor = 0x6040A0FF;
  const uint32_t vertex = 0xC0FF8020;
  const int32_t types[] = {0,  1,  2,  3,  5,  6,  7,  8,  10, 11, 12, 13, 14, 16, 21,
                           22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
  // One half-transparent texel, and one white texel with alpha 0 that a colour key can drop.
  for (uint32_t texel : {0x80C08040u, 0x00FFFFFFu}) {
    TextureRef tex = solidTexture(texel);
    for (int32_t type : types) {
      // Repainted for each type, because the blend needs a known destination and the previous type
      // has drawn over it.
      fill(0, 0, kSize, kSize, 7, background, 0);
      api->pipe_setTexture(&tex);
      // Covers pixels 8 to 23 both ways: (16, 16) lies inside, (2, 2) outside.
      fill(8, 8, 16, 16, type, factor, vertex);
      api->pipe_setTexture(nullptr);
      EXPECT_TRUE(near(pixel(16, 16), expected(type, background, texel, vertex, factor), 1))
          << "render type " << type << ", texel " << std::hex << texel;
      EXPECT_EQ(pixel(2, 2), (Rgb{0x20, 0x40, 0x60})) << "outside the quad, type " << type;
    }
  }
}

TEST_F(GLRender, TypesWithoutEntryChangeNothing) {
  api->pipe_setRenderType(25);
  // A copy, since renderState() gives access to the live state and a reference would follow every
  // later change.
  const GapiRenderState before = api->renderState();
  for (int32_t type : {4, 9, 15, 17, 20, 26, 29, 40, -1}) {
    api->pipe_setRenderType(type);
    EXPECT_EQ(std::memcmp(&before, &api->renderState(), sizeof before), 0) << type;
  }
}

TEST_F(GLRender, BackBufferFormatsCapture) {
  fill(0, 0, kSize, kSize, 7, 0xFFFFFFFF, 0);
  EXPECT_EQ(pixel(5, 5), (Rgb{255, 255, 255}));

  struct Case {
    bool windowed;
    int32_t format;
    int32_t reported;
    Rgb white;
  };
  // A full 5-bit channel is 31 and is captured as 31 << 3 = 248; a full 6-bit one is 63 << 2 =
  // 252. The low bits stay 0, so white does not come back as 255 from a 16-bit buffer.
  const Case cases[] = {
      {false, D3DFMT_R5G6B5, D3DFMT_R5G6B5, {248, 252, 248}},
      {false, D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5, {248, 248, 248}},
      {false, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, {248, 248, 248}},
      {true, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, {255, 255, 255}},  // windowed: the desktop's format
  };
  for (const Case& c : cases) {
    // Destroys the old device first. Without this, the assignment in open() would create the new
    // one while the old one still exists.
    api.reset();
    open(c.windowed, c.format);
    EXPECT_EQ(api->screen_getFormat(), c.reported);
    fill(0, 0, kSize, kSize, 7, 0xFFFFFFFF, 0);
    EXPECT_EQ(pixel(5, 5), c.white) << "format " << c.format;
    fill(0, 0, kSize, kSize, 7, 0xFF000000, 0);
    EXPECT_EQ(pixel(5, 5), (Rgb{0, 0, 0}));
  }
  api.reset();
  open(false, D3DFMT_R5G6B5);
  // Changed after creation on purpose: the interval was settled when the device was created and
  // must not follow the field.
  api->bVSync = false;
  EXPECT_EQ(api->presentInterval(), 1u) << "full screen with vsync, frame skip 0: one retrace";
}

TEST_F(GLRender, TextureFormatsAndRowOrder) {
  struct Case {
    int32_t format;
    uint16_t topLeft;
    Rgb want;
  };
  // Each value fills one colour channel of its format, and the alpha bits where the format has
  // them: 0xFC00 is alpha 1 and red 31, 0xFF00 is alpha 15 and red 15. Sampling stretches a full
  // channel to 255, unlike the capture of a 16-bit buffer.
  const Case cases[] = {
      {GAPI_FMT_A1R5G5B5, 0xFC00, {255, 0, 0}},
      {GAPI_FMT_X1R5G5B5, 0x03E0, {0, 255, 0}},
      {GAPI_FMT_R5G6B5, 0x001F, {0, 0, 255}},
      {GAPI_FMT_A4R4G4B4, 0xFF00, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    TextureRef ref;
    ASSERT_EQ(api->texture_create(&ref, 0, 2, 2, c.format), 0);
    void* pixels = nullptr;
    ASSERT_EQ(api->texture_open(&ref, &pixels), 0);
    auto* p = static_cast<uint16_t*>(pixels);
    p[0] = c.topLeft;  // row 0 is the top row
    p[1] = p[2] = p[3] = 0;
    ASSERT_EQ(api->texture_close(), 0);
    api->pipe_setTexture(&ref);
    // Type 10 shows the texture without key or blend. Each of the 2 by 2 texels covers 16 by 16
    // pixels, so (4, 4) reads the top left one and (27, 27) the bottom right one.
    fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);
    api->pipe_setTexture(nullptr);
    EXPECT_EQ(pixel(4, 4), c.want) << "format " << c.format;
    EXPECT_EQ(pixel(27, 27), (Rgb{0, 0, 0})) << "format " << c.format;
  }
}

TEST_F(GLRender, ColourKeyDropsTransparentTexels) {
  // Red with alpha 0. The key goes by alpha, and the red would show on the blue background if the
  // texel were drawn.
  TextureRef clear = solidTexture(0x00FF0000);
  fill(0, 0, kSize, kSize, 7, 0xFF0000FF, 0);
  api->pipe_setTexture(&clear);
  fill(0, 0, kSize, kSize, 12, 0xFFFFFFFF, 0);  // keyed: nothing drawn
  EXPECT_EQ(pixel(9, 9), (Rgb{0, 0, 255}));
  fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);  // not keyed: drawn
  EXPECT_EQ(pixel(9, 9), (Rgb{255, 0, 0}));
}

TEST_F(GLRender, RenderToTextureIsSampledTheRightWayUp) {
  TextureRef target;
  ASSERT_EQ(api->texture_create(&target, 1, 16, 16, GAPI_FMT_A8R8G8B8), 0);
  ASSERT_EQ(api->renderTexture_open(&target), 0);
  EXPECT_EQ(api->screen_getMem(), 16 * 16 * 3) << "the capture reads the current target";
  // The projection has to fit the smaller target while it is open, and is set back for the back
  // buffer after the close.
  test::setPixelProjection(*api, 0, 0, 16, 16);
  // Red above and blue below, so a picture stored or sampled upside down would swap the two
  // colours checked at the end.
  fill(0, 0, 16, 8, 7, 0xFFFF0000, 0);
  fill(0, 8, 16, 8, 7, 0xFF0000FF, 0);
  EXPECT_EQ(pixel(3, 2), (Rgb{255, 0, 0}));
  ASSERT_EQ(api->renderTexture_close(), 0);

  test::setPixelProjection(*api, 0, 0, kSize, kSize);
  api->pipe_setTexture(&target);
  fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);
  EXPECT_EQ(pixel(16, 3), (Rgb{255, 0, 0})) << "top stays on top";
  EXPECT_EQ(pixel(16, 28), (Rgb{0, 0, 255}));
}

TEST_F(GLRender, SixteenBitRenderTargetsCapture) {
  struct Case {
    int32_t format;
    int32_t reported;
    int32_t bytes;  // what the capture writes
    Rgb white;
  };
  const Case cases[] = {
      {GAPI_FMT_R5G6B5, D3DFMT_R5G6B5, 8 * 8 * 3, {248, 252, 248}},
      {GAPI_FMT_A1R5G5B5, D3DFMT_A1R5G5B5, 8 * 8 * 3, {248, 248, 248}},
      {GAPI_FMT_X1R5G5B5, D3DFMT_X1R5G5B5, 8 * 8 * 3, {248, 248, 248}},
      {GAPI_FMT_A4R4G4B4, D3DFMT_A4R4G4B4, 0, {0, 0, 0}},  // a format the capture does not convert
  };
  for (const Case& c : cases) {
    TextureRef target;
    ASSERT_EQ(api->texture_create(&target, 1, 8, 8, c.format), 0);
    ASSERT_EQ(api->renderTexture_open(&target), 0);
    EXPECT_EQ(api->screen_getFormat(), c.reported);
    test::setPixelProjection(*api, 0, 0, 8, 8);
    fill(0, 0, 8, 8, 7, 0xFF000000, 0);
    // White covers only rows 0 to 3 of the black target, so the probes in rows 1 and 6 also check
    // the row order of the capture.
    fill(0, 0, 8, 4, 7, 0xFFFFFFFF, 0);
    // Zeroed beforehand: for the format that is not converted the capture writes nothing, and both
    // probes then read these zeros.
    std::vector<uint8_t> rgb(static_cast<size_t>(api->screen_getMem()), 0);
    EXPECT_EQ(api->screen_capture(rgb.data()), c.bytes) << "format " << c.format;
    EXPECT_EQ(test::pixelAt(rgb, 8, 3, 1), c.white) << "format " << c.format;
    EXPECT_EQ(test::pixelAt(rgb, 8, 3, 6), (Rgb{0, 0, 0})) << "format " << c.format;
    ASSERT_EQ(api->renderTexture_close(), 0);
    api->texture_release(&target);
  }
  EXPECT_FALSE(api->dialogBoxMode()) << "the capture switches the dialog-box mode off again";
}

TEST_F(GLRender, ViewportClipsAndCountsFromTheTop) {
  ASSERT_EQ(api->pipe_setViewPort(4, 2, 8, 6), 0);
  // Given the viewport's own offset, so that coordinates still mean back-buffer pixels.
  test::setPixelProjection(*api, 4, 2, 8, 6);
  // Reaches far beyond the target on all sides, so only the viewport limits it: columns 4 to 11
  // and rows 2 to 7. The probes lie on its corners and one pixel past its left, lower and right
  // edges.
  fill(-100, -100, 300, 300, 7, 0xFF00FF00, 0);
  EXPECT_EQ(pixel(4, 2), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(11, 7), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(3, 2), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(4, 8), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(12, 7), (Rgb{0, 0, 0}));
  // 30 + 8 = 38 passes the width of 32.
  EXPECT_EQ(api->pipe_setViewPort(30, 0, 8, 8), D3DERR_INVALIDCALL) << "outside the target";
}

TEST_F(GLRender, TextureMatrixTranslationRows) {
  TextureRef ref;
  ASSERT_EQ(api->texture_create(&ref, 0, 2, 1, GAPI_FMT_A8R8G8B8), 0);
  void* pixels = nullptr;
  ASSERT_EQ(api->texture_open(&ref, &pixels), 0);
  static_cast<uint32_t*>(pixels)[0] = 0xFFFF0000;
  static_cast<uint32_t*>(pixels)[1] = 0xFF00FF00;
  ASSERT_EQ(api->texture_close(), 0);
  api->pipe_setTexture(&ref);

  fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);
  EXPECT_EQ(pixel(4, 4), (Rgb{255, 0, 0}));

  // Half the texture, moved by half through the third row (mtx_translate2D) ...
  api->mtx_loadScaling(0.5f, 1, 0);
  // Pixel 4 has u = 4.5 / 32 = 0.14, which becomes 0.14 * 0.5 + 0.5 = 0.57, the green half.
  // Scaling alone would give 0.07 and stay red.
  api->mtx_translate2D(0.5f, 0);
  api->pipe_setTextureMatrix();
  fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);
  EXPECT_EQ(pixel(4, 4), (Rgb{0, 255, 0}));
  // ... or through the fourth row (mtx_translate).
  api->mtx_loadScaling(0.5f, 1, 0);
  // Pixel 28 has u = 0.89, which becomes 0.445 + 0.5 = 0.945, green; without the move 0.445 would
  // be red.
  api->mtx_translate(0.5f, 0, 0);
  api->pipe_setTextureMatrix();
  fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);
  EXPECT_EQ(pixel(28, 4), (Rgb{0, 255, 0}));
  api->mtx_loadIdentity();
  api->pipe_setTextureMatrix();
}

// A picture in the middle of a shared texture repeats on its own within its wrap rectangle; without
// one the coordinates run on into its neighbours.
TEST_F(GLRender, AWrapRectangleRepeatsPartOfATexture) {
  TextureRef ref;
  ASSERT_EQ(api->texture_create(&ref, 0, 4, 1, GAPI_FMT_A8R8G8B8), 0);
  void* pixels = nullptr;
  ASSERT_EQ(api->texture_open(&ref, &pixels), 0);
  const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  std::memcpy(pixels, texels, sizeof texels);
  ASSERT_EQ(api->texture_close(), 0);
  api->pipe_setTexture(&ref);
  // The quad's coordinates 0 to 1 become 0.25 to 1.25: the picture (texels 1 and 2) twice over.
  api->mtx_loadIdentity();
  api->mtx_translate2D(0.25f, 0);
  api->pipe_setTextureMatrix();
  fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);
  EXPECT_EQ(pixel(4, 4), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(20, 4), (Rgb{255, 255, 255}));

  const float picture[4] = {0.25f, 0.0f, 0.75f, 1.0f};
  // The rectangle is 0.5 wide. Pixel 20 has u = 0.64 + 0.25 = 0.89, which lies 0.64 past the left
  // edge; less one width that is 0.14, so it samples 0.25 + 0.14 = 0.39, the green texel.
  api->pipe_setTextureWrapRect(picture);
  fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);
  EXPECT_EQ(pixel(4, 4), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(12, 4), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(20, 4), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(28, 4), (Rgb{0, 0, 255}));

  api->pipe_setTextureWrapRect(nullptr);
  fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);
  EXPECT_EQ(pixel(20, 4), (Rgb{255, 255, 255}));

  // Another picture of the same texture (texels 2 and 3) after drawing without a rectangle.
  const float second[4] = {0.5f, 0.0f, 1.0f, 1.0f};
  // Coordinates left of the rectangle wrap as well: pixel 4 has u = 0.39, which is 0.11 before the
  // edge at 0.5, and so samples 1.0 - 0.11 = 0.89, the white texel.
  api->pipe_setTextureWrapRect(second);
  fill(0, 0, kSize, kSize, 10, 0xFFFFFFFF, 0);
  EXPECT_EQ(pixel(4, 4), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(12, 4), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(20, 4), (Rgb{255, 255, 255}));
  EXPECT_EQ(pixel(28, 4), (Rgb{0, 0, 255}));
  api->pipe_setTextureWrapRect(nullptr);
  api->mtx_loadIdentity();
  api->pipe_setTextureMatrix();
}

// A capture between a present and the next frame's first draw (a script's screenshot during the
// game tick) reads the frame on screen; once the next frame draws, its cleared back buffer.
TEST_F(GLRender, PresentShowsAndClearsTheBackBuffer) {
  fill(0, 0, kSize, kSize, 7, 0xFFFF00FF, 0);
  api->pipe_end();
  EXPECT_EQ(api->pipe_flush(), 0);
  EXPECT_EQ(api->stats().presents, 1u);
  EXPECT_EQ(pixel(1, 1), (Rgb{255, 0, 255})) << "the presented frame";
  api->pipe_begin();
  // Covers only the corner, so (20, 20) shows whether the magenta of the frame before is gone.
  fill(0, 0, 4, 4, 7, 0xFF00FF00, 0);
  EXPECT_EQ(pixel(1, 1), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(20, 20), (Rgb{0, 0, 0})) << "the next frame starts black";
  api->pipe_end();
  EXPECT_EQ(api->pipe_flush(), 0);
  EXPECT_EQ(pixel(20, 20), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(1, 1), (Rgb{0, 255, 0}));
  api->pipe_begin();
}

TEST_F(GLRender, TriangleListDrawsWholeTrianglesOnly) {
  VCRef ref;
  api->vcp_initRef(&ref, 0, 8);
  ASSERT_EQ(api->vcp_lock(&ref), 0);
  // Two triangles on the left, a would-be third on the right from vertices 7 and 8 alone.
  const float pos[16] = {0, 0, 16, 0, 0, 16, 16, 0, 16, 16, 0, 16, 20, 0, 32, 0};
  api->vc_addPoints2D(pos, 8);
  // Sets the vertex counter back to the first vertex, so the colours go to the vertices that just
  // got their positions. Without it the range would be full and each vc_color would fail.
  api->vc_reset();
  for (int i = 0; i < 8; ++i) api->vc_color(0xFFFFFF00);
  api->vcp_unlock();
  api->pipe_setRenderType(2);
  ASSERT_EQ(api->pipe_renderVC(&ref, GAPI_PRIM_TRIANGLELIST), 0);
  // 8 / 3 rounds down to 2; the last two vertices are left out.
  EXPECT_EQ(api->stats().lastPrimitiveCount, 2);
  EXPECT_EQ(pixel(8, 8), (Rgb{255, 255, 0}));
  EXPECT_EQ(pixel(26, 2), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace zq
