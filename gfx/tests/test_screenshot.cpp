// A small scene drawn through the engine and its state commands on the OpenGL device: captured,
// compared exactly with its golden image, written by saveJPEG and read back with libjpeg.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>


#include "gfx/display/savejpeg.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/tests/golden.h"
#include "gfx/tests/jpegreader.h"
#include "platform/tests/tempfolder.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace zq {
namespace {

// Small enough to compare byte by byte: a capture is 160 * 120 * 3 = 57600 bytes.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

using test::readJPEG;

// The scene: a background, gradients, a centre-coloured fan, frames, a line, a clipped inflated
// rectangle, a checker texture, transparency and additive light.
void recordScene(CGfxEngine& e, const TextureRef* checker) {
  // Runs before recording starts, so the blend state is reset directly and both tests draw the
  // scene from the same one.
  e.resetBlendFx();
  e.beginPipe();
  e.sceneBegin();
  e.setViewport(0, 0, kWidth, kHeight, 0);
  e.setBlendFx(110);
  e.setColor(0xFF203040);
  e.drawRect(0, 0, kWidth - 1, kHeight - 1);
  e.setBlendFx(50);
  e.setColors4(0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF);
  e.drawRect(8, 8, 71, 47);
  e.setColorsCenter(0xFFFFFF00, 0xFF000000, 0xFF000080, 0xFF008000, 0xFF800000);
  e.drawRect(80, 8, 143, 47);
  e.setColor(0xFFFFFFFF);
  e.setBlendFx(110);
  e.setLineWidth(3);
  e.drawFrame(8, 56, 55, 103, 0);
  e.setLineWidth(1);
  e.drawFrame(60, 56, 99, 79, 0);
  e.drawLine(60, 110, 150, 84, 0);
  // The viewport starts at column 104 and row 56. Inflated by 4, the rectangle starts at 96 and
  // 56, so its left part is cut off at 104 while its top row just fits.
  e.pushViewport(104, 56, 30, 20, 0);
  e.setColor(0xFF00C0C0);
  e.pushInflate(4, 0x10000);
  e.drawRect(100, 60, 120, 70);
  e.popInflate();
  e.popViewport(0);
  e.setBlendFx(7);
  e.setColor(0xFFFFFFFF);
  e.drawRectTexture(checker, 16, 64, 32, 32);
  // The two blended rectangles overlap earlier shapes. The probes of the golden image test lie
  // outside both, so they see unmixed colours.
  e.setBlendFx(113);
  e.setColor(0x80FF8000);
  e.drawRect(30, 30, 100, 70);
  e.setBlendFx(111);
  e.setColor(0x80404040);
  e.drawRect(120, 90, 155, 115);
  e.sceneEnd();
  e.endPipe();
  e.executePipe();
  e.clearPipe();
}

class Screenshot : public test::GLEngineTest {
protected:
  Screenshot() : GLEngineTest(kWidth, kHeight) {}

  void SetUp() override {
    GLEngineTest::SetUp();
    // A fatal assertion in the base SetUp() returns from that function alone. Without this check
    // the code below would go on to use an engine that may not exist.
    if (HasFatalFailure()) return;
    zqgapi& api = engine->api();
    ASSERT_EQ(api.texture_create(&checker, 0, 4, 4, GAPI_FMT_A1R5G5B5), 0);
    void* pixels = nullptr;
    ASSERT_EQ(api.texture_open(&checker, &pixels), 0);
    auto* p = static_cast<uint16_t*>(pixels);
    // Texels whose row and column add up to an odd number are opaque red (0xFC00), the others
    // opaque cyan (0x83FF), so texel (0, 0) is cyan. The pointer is used between texture_open and
    // texture_close.
    for (int i = 0; i < 16; ++i) p[i] = ((i / 4 + i % 4) % 2) ? 0xFC00 : 0x83FF;
    ASSERT_EQ(api.texture_close(), 0);
  }

  TextureRef checker;
};

TEST_F(Screenshot, SceneMatchesItsGoldenImage) {
  recordScene(*engine, &checker);
  const std::vector<uint8_t> rgb = capture();

  // Packs the three bytes of a pixel as 0xRRGGBB; rows run from the top, three bytes a pixel
  // without padding.
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * kWidth + x) * 3;
    return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
  };
  EXPECT_EQ(at(2, 2), 0x203040) << "background";
  EXPECT_EQ(at(9, 57), 0xFFFFFF) << "wide frame";
  EXPECT_EQ(at(12, 60), 0x203040) << "inside the wide frame";
  EXPECT_EQ(at(104, 56), 0x00C0C0) << "the inflated rectangle, clipped by its viewport";
  EXPECT_EQ(at(103, 56), 0x203040);
  // The 4 by 4 texture is drawn 32 pixels wide from column 16, eight pixels a texel: column 17
  // falls into texel 0 and column 25 into texel 1.
  EXPECT_EQ(at(17, 65), 0x00FFFF) << "checker texel (0, 0)";
  EXPECT_EQ(at(25, 65), 0xFF0000) << "checker texel (1, 0)";

  test::expectGolden("scene", rgb, kWidth, kHeight);
}

TEST_F(Screenshot, SavedAndReadBack) {
  recordScene(*engine, &checker);
  const std::vector<uint8_t> rgb = capture();
  platform::test::TempFolder folder;
  const std::string path = folder.path() + "/shot0001.jpg";
  ASSERT_TRUE(saveJPEG(kWidth, path.c_str(), 95, rgb.data(), kHeight));
  int32_t width = 0;
  int32_t height = 0;
  const std::vector<uint8_t> back = readJPEG(path, width, height);
  ASSERT_EQ(width, kWidth);
  ASSERT_EQ(height, kHeight);
  // Must hold before the loop, which reads both images with the same index.
  ASSERT_EQ(back.size(), rgb.size());
  double total = 0;
  size_t far = 0;
  for (size_t i = 0; i < rgb.size(); ++i) {
    const int diff = std::abs(static_cast<int>(rgb[i]) - static_cast<int>(back[i]));
    total += diff;
    // Counts single channel values that are off by more than 24. At most a twentieth of them may
    // be, below 2880 of 57600, so a few blurred edges pass but a shifted or swapped picture does
    // not.
    far += diff > 24;
  }
  // Quality 95 with the library's default chroma subsampling blurs the coloured edges a little.
  EXPECT_LT(total / static_cast<double>(rgb.size()), 4.0);
  EXPECT_LT(far, rgb.size() / 20);

  // Between a present and the next frame's drawing a capture shows the frame on screen.
  engine->sceneFlush();
  EXPECT_EQ(capture(), rgb);
}

TEST(SaveJPEG, TinyImageAndFailures) {
  platform::test::TempFolder folder;
  const uint8_t pixel[3] = {10, 200, 30};
  const std::string tiny = folder.path() + "/tiny.jpg";
  ASSERT_TRUE(saveJPEG(1, tiny.c_str(), 50, pixel, 1));
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> back = readJPEG(tiny, w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  ASSERT_EQ(back.size(), 3u);
  // Green carries most of the brightness, which JPEG keeps best, but the value is still lossy and
  // gets some room.
  EXPECT_NEAR(back[1], 200, 8);

  const std::string missing = folder.path() + "/no/such/folder/shot.jpg";
  ::testing::internal::CaptureStderr();
  // The target folder does not exist and is not created; the failure to open is reported on stderr
  // with the path.
  EXPECT_FALSE(saveJPEG(1, missing.c_str(), 50, pixel, 1));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "can't open " + missing + "\n");
  EXPECT_FALSE(std::filesystem::exists(missing));

  // The library's own failures return false and leave no file behind.
  const std::string empty = folder.path() + "/empty.jpg";
  // An image without pixels is refused by the library after the file has been opened, so the file
  // has to be removed again.
  EXPECT_FALSE(saveJPEG(0, empty.c_str(), 50, pixel, 0));
  EXPECT_FALSE(std::filesystem::exists(empty));
  // This device opens normally and fails on writing. The clean-up that removes a half-written file
  // must leave the device node alone.
  EXPECT_FALSE(saveJPEG(1, "/dev/full", 50, pixel, 1)) << "a full disk";
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
}  // namespace zq
