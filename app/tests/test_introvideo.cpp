// The intro video on the game window: frames drawn through the device as the file holds them, its
// sound track mixed in order across the half refills, Escape after the first second, and a file
// without sound. Runs without a display (SDL's offscreen driver, Mesa's software renderer) and
// with the virtual-clock sound output.

#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/menu/introsound.h"
#include "app/menu/menuframe.h"
#include "app/tests/headlesswindow.h"
#include "apptestfolder.h"
#include "gfx/display/introvideo.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "platform/input/virtualkeys.h"
#include "platform/testsupport/fakekeystate.h"
#include "platform/threads/clock.h"
#include "platform/window/windowsystem.h"
#include "sound/directsound.h"
#include "sound/soundoutput.h"
#include "tools/aviwriter.h"
#include "zqgen_lib/time/perfcounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// Every read of the counter is 40 ms later: one pass of the intro loop reads it once.
int64_t g_counter = 0;
int64_t steppingCounter()
{
    g_counter += 40 * platform::perfFrequency() / 1000;
    return g_counter;
}

AviSource introSource(bool mjpeg, bool sound)
{
    AviSource s;
    s.width = 640;
    s.height = 360;
    s.rate = 10;
    s.frames = introFrames(640, 360, 20);  // two seconds
    s.mjpeg = mjpeg;
    s.jpegQuality = 90;
    s.omitHuffmanTables = mjpeg;
    s.sound = sound;
    s.pcm = rampSamples(1, 22050, 22050 * 2, 3);
    return s;
}

class IntroVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Virtual);
        InstallIntroSoundSink();
        std::filesystem::create_directories(m_folder.root() / "video");
        ASSERT_TRUE(zq::test::OpenHeadlessGameWindow(m_windows, kWidth, kHeight, true));
    }
    void TearDown() override
    {
        introVideo_streamer().close();
        introVideo_releaseTexture();
        platform::setCounterSource(nullptr);
        ReleaseGraphicsEngine();
        m_windows.shutdown();
        g_gameWindow = 0;
        g_fullScreen = true;
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Sdl);
    }

    void writeIntro(const AviSource& source)
    {
        ASSERT_TRUE(writeAviFile((m_folder.root() / "video" / "zqintro.avi").string(), source));
    }

    std::vector<uint8_t> capture()
    {
        std::vector<uint8_t> pixels(size_t(g_gfxEngine.api().screen_getMem()), 0);
        pixels.resize(size_t(std::max(0, g_gfxEngine.api().screen_capture(pixels.data()))));
        return pixels;
    }

    // Compares the screen with the frame where the frame is flat around the texel the screen pixel
    // shows (the quad starts at (W - 1024) / 2, (H - 768) / 2 and is scaled by 1.33 down from the
    // top edge); answers the largest difference and counts the compared pixels.
    static int32_t compare(const std::vector<uint8_t>& screen, const std::vector<uint8_t>& frame, int32_t& compared)
    {
        const float left = (kWidth - 1024) * 0.5f;
        const float top = (kHeight - 768) * 0.5f;
        int32_t worst = 0;
        compared = 0;
        for (int32_t y = 0; y < kHeight; y += 3) {
            for (int32_t x = 0; x < kWidth; x += 3) {
                const auto tx = int32_t(float(x) + 0.5f - left);
                const auto ty = int32_t((float(y) + 0.5f) / 1.33f - top);
                if (tx < 2 || ty < 2 || tx >= 638 || ty >= 358)
                    continue;
                const uint8_t* texel = frame.data() + (size_t(ty) * 640 + size_t(tx)) * 3;
                bool flat = true;
                for (int32_t dy = -2; dy <= 2 && flat; ++dy)
                    for (int32_t dx = -2; dx <= 2 && flat; ++dx)
                        flat = std::equal(texel, texel + 3, frame.data() + (size_t(ty + dy) * 640 + size_t(tx + dx)) * 3);
                if (!flat)
                    continue;
                ++compared;
                const uint8_t* pixel = screen.data() + (size_t(y) * kWidth + size_t(x)) * 3;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int32_t(pixel[c]) - int32_t(texel[c])));
            }
        }
        return worst;
    }

    zq::test::GameFolder m_folder{false};
    platform::WindowSystem m_windows;
};

TEST_F(IntroVideoTest, CapturedFramesAreTheFilesFrames)
{
    for (bool mjpeg : {false, true}) {
        const AviSource source = introSource(mjpeg, false);
        writeIntro(source);
        ASSERT_TRUE(introVideo_createTexture());
        ASSERT_TRUE(introVideo_open());
        EXPECT_EQ(introVideo_getDuration(), 2000);
        for (int32_t k : {0, 7, 19}) {
            introVideo_buildQuads();
            introVideo_updateFrame(k * 100 + 50);
            // The back buffer is read before the present, which clears it.
            introVideo_draw();
            int32_t compared = 0;
            const std::vector<uint8_t> shot = capture();
            g_gfxEngine.api().pipe_flush();
            const int32_t worst = compare(shot, source.frames[size_t(k)], compared);
            EXPECT_GT(compared, 500) << k;
            EXPECT_LE(worst, mjpeg ? 12 : 0) << "frame " << k << (mjpeg ? " (MJPEG)" : "");
        }
        introVideo_streamer().close();
        introVideo_releaseTexture();
    }
}

TEST_F(IntroVideoTest, TheMixedOutputHoldsTheTracksSamplesInOrderAcrossHalfRefills)
{
    const AviSource source = introSource(false, true);
    writeIntro(source);
    ASSERT_TRUE(introVideo_createTexture());
    ASSERT_TRUE(introVideo_open());
    CVirtualSoundOutput& output = *getDirectSound()->virtualOutput();
    std::vector<int16_t> left;
    // Quarter seconds, each followed by the refill the intro loop makes.
    for (int32_t step = 0; step < 7; ++step) {
        output.clear();
        output.render(22050 / 4);
        const std::vector<int16_t>& samples = output.samples();
        for (size_t i = 0; i < samples.size(); i += 2)
            left.push_back(samples[i]);
        introVideo_updateFrame(step * 250);
    }
    ASSERT_EQ(left.size(), size_t(22050 / 4 * 7));
    size_t wrong = 0;
    for (size_t i = 0; i < left.size(); ++i)
        wrong += left[i] != source.pcm.samples[i] ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
}

TEST_F(IntroVideoTest, EscapeEndsTheIntroOnlyAfterItsFirstSecond)
{
    writeIntro(introSource(false, true));
    platform::ScopedFakeKeyState keys;
    g_counter = platform::perfCounter();
    platform::setCounterSource(steppingCounter);
    ResetGameTicks();

    // Each pass is 40 ms of video: without Escape the two seconds take 51 passes (t = 40 … 2040).
    uint64_t before = g_gfxEngine.api().stats().presents;
    PlayIntroVideo();
    EXPECT_EQ(g_gfxEngine.api().stats().presents - before, 51u);

    // Held from the start, Escape ends it at the first pass from 1000 ms on.
    keys.fake.setKeyDown(platform::VK_ESCAPE, true);
    before = g_gfxEngine.api().stats().presents;
    PlayIntroVideo();
    EXPECT_EQ(g_gfxEngine.api().stats().presents - before, 25u);
}

TEST_F(IntroVideoTest, AFileWithoutSoundPlaysSilently)
{
    writeIntro(introSource(true, false));
    ASSERT_TRUE(introVideo_createTexture());
    ASSERT_TRUE(introVideo_open());
    EXPECT_FALSE(introVideo_streamer().hasSound());
    introVideo_updateFrame(500);
    CVirtualSoundOutput& output = *getDirectSound()->virtualOutput();
    output.clear();
    output.render(4000);
    for (int16_t sample : output.samples())
        ASSERT_EQ(sample, 0);
    EXPECT_NE(introVideo_streamer().getFrame(500), nullptr);
}

}  // namespace
