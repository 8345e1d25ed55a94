/*
 * Checks how the video settings text becomes a record and how a 16-bit pixel layout is set up and
 * used. Settings are tested from the single line up to the whole file: each recognised line
 * overwrites its own fields in a record the caller supplies, so whatever no line mentions keeps
 * its earlier value. The layout tests first select the masks, shifts and units, then unpack pixels
 * with them into 32-bit colours.
 */
#include "app/settings/videosettings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/tests/tempfolder.h"
#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {
namespace {

TEST(VideoSettings, LinesSetTheirFields)
{
    struct Case {
        const char* line;
        VideoSettings expected;
    };
    const VideoSettings d;
    // The keyword is matched in either case after leading blanks, and only the first one on a line
    // counts: "vsync 0 skipframes 3" leaves skipframes at 0. A missing or non-numeric value reads
    // as 0, "16bit" as 16, and a number too large stops at INT32_MAX.
    const Case cases[] = {
        {"  RESOLUTION   800     600", {800, 600, 32, 60, 1, 0}},
        {"resolution 800", {800, 0, 32, 60, 1, 0}},
        {"resolution", {0, 0, 32, 60, 1, 0}},
        {"bitdepth sixteen", {1024, 768, 0, 60, 1, 0}},
        {"bitdepth 16bit", {1024, 768, 16, 60, 1, 0}},
        {"vsync 0 skipframes 3", {1024, 768, 32, 60, 0, 0}},
        {"\tskipframes\t2\r\n", {1024, 768, 32, 60, 1, 2}},
        {"refreshrate -75", {1024, 768, 32, -75, 1, 0}},
        {"refreshrate 99999999999", {1024, 768, 32, INT32_MAX, 1, 0}},
        {"unknown 5", d},
        {"", d},
        {"x resolution 640 480", d},
    };
    for (const Case& c : cases) {
        VideoSettings s;
        ParseVideoSettingsLine(c.line, s);
        EXPECT_EQ(s, c.expected) << c.line;
    }
}

TEST(VideoSettings, FileWithLaterLinesOverriding)
{
    platform::test::TempFolder folder;
    const std::string path = folder.path() + "/video-settings.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. It mixes both line endings and a blank line.
    std::ofstream(path) << "resolution 800 600\r\nbitdepth 16\n\nresolution 1280 1024\nvsync 0\n";
    VideoSettings s;
    ReadVideoSettings(path.c_str(), s);
    EXPECT_EQ(s, (VideoSettings{1280, 1024, 16, 60, 0, 0}));
}

TEST(VideoSettings, OverlongLineIsReadInPieces)
{
    platform::test::TempFolder folder;
    const std::string path = folder.path() + "/video-settings.txt";
    // 1023 characters fill one read; the rest of the line is read as a line of its own.
    std::ofstream(path) << "resolution 640 480" << std::string(1023 - 18, ' ') << "bitdepth 16\n";
    VideoSettings s;
    ReadVideoSettings(path.c_str(), s);
    EXPECT_EQ(s, (VideoSettings{640, 480, 16, 60, 1, 0}));
}

TEST(VideoSettings, MissingFileKeepsTheRecord)
{
    // All six values but the height differ from the fallback mode's or are set apart from it, so a
    // reset in place of a kept record would show.
    VideoSettings s{800, 600, 16, 75, 0, 2};
    ReadVideoSettings("/nonexistent/video-settings.txt", s);
    EXPECT_EQ(s, (VideoSettings{800, 600, 16, 75, 0, 2}));
    ResetToFallbackMode(s);
    EXPECT_EQ(s, (VideoSettings{1024, 768, 32, 60, 1, 0}));
}

TEST(PixelLayout16, ConstantsBySelector)
{
    PixelLayout16 layout;
    SetPixelLayout16(1, layout);
    EXPECT_EQ(layout.redMask, 0xF800);
    EXPECT_EQ(layout.greenMask, 0x07E0);
    EXPECT_EQ(layout.blueMask, 0x001F);
    EXPECT_EQ(layout.redShift, 11);
    EXPECT_EQ(layout.greenShift, 6);
    // The grey unit is the sum of one step per channel: 0x0800 + 0x0040 + 0x0001 = 0x0841.
    EXPECT_EQ(layout.greyUnit, 0x0841);
    for (int32_t selector : {0, 2}) {
        SetPixelLayout16(selector, layout);
        EXPECT_EQ(layout.redMask, 0x7C00);
        EXPECT_EQ(layout.greenMask, 0x03E0);
        EXPECT_EQ(layout.redShift, 10);
        EXPECT_EQ(layout.greenShift, 5);
        EXPECT_EQ(layout.redUnit, 0x0400);
        EXPECT_EQ(layout.greenUnit, 0x0020);
        EXPECT_EQ(layout.greyUnit, 0x0421);
    }
    // Another selector keeps the constants and only sums the units again.
    SetPixelLayout16(1, layout);
    // Changed by hand to show the new sum: 0x0800 + 0x0020 + 0x0001 = 0x0821, while the masks stay
    // those of selector 1.
    layout.greenUnit = 0x0020;
    SetPixelLayout16(7, layout);
    EXPECT_EQ(layout.redMask, 0xF800);
    EXPECT_EQ(layout.greyUnit, 0x0821);
}

TEST(PixelLayout16, UnpackPixel)
{
    PixelLayout16 layout;
    SetPixelLayout16(0, layout);
    EXPECT_EQ(unpackPixel16(0x7FFF, layout), 0xFFF8F8F8u);
    EXPECT_EQ(unpackPixel16(0x7C00, layout), 0xFFF80000u);
    EXPECT_EQ(unpackPixel16(0x0000, layout), 0xFF000000u);
    // Three grey units put 3 into each channel, and 3 shifted left by 3 is 0x18. Full channels
    // give 31 × 8 = 0xF8, not 0xFF.
    EXPECT_EQ(unpackPixel16(static_cast<uint16_t>(3 * layout.greyUnit), layout), 0xFF181818u);
    SetPixelLayout16(1, layout);
    EXPECT_EQ(unpackPixel16(0xFFFF, layout), 0xFFF8F8F8u);
    EXPECT_EQ(unpackPixel16(0x07E0, layout), 0xFF00F800u);
    EXPECT_EQ(unpackPixel16(0x0020, layout), 0xFF000000u);  // the dropped lowest green bit
}

}  // namespace
}  // namespace zq
