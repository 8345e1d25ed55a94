// Display modes: the filter, the grouping by resolution and the getters, over a fake source and
// over SDL's offscreen driver.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/display/displaymodeenumerator.h"

namespace zq {
namespace {

using Mode = IDisplayModeSource::Mode;

// Runs the display mode enumerator over a fake source with two adapters and checks what its
// getters answer, then does the same once over SDL. An enumerator answers with empty lists until
// enumerate() has run, so the tests call it before they read modes. Adapter 0 carries two formats
// with repeated, unsorted and undersized modes; adapter 1 has one mode that must not appear in the
// answers. Modes below 1024 x 768 drop out, so 1280 x 700 goes for its height alone.
FakeDisplayModeSource twoAdapters() {
  FakeDisplayModeSource source;
  source.adapterModes = {
      {{0, 800, 600, 60}, {0, 1024, 768, 60}, {0, 1024, 768, 75}, {0, 1024, 768, 60}, {0, 1280, 1024, 85},
       {0, 1280, 700, 60}, {1, 1024, 768, 70}, {1, 1024, 768, 60}, {1, 1600, 1200, 60}},
      {{0, 1920, 1080, 60}},
  };
  return source;
}

TEST(DisplayModes, FilterGroupAndSort) {
  FakeDisplayModeSource source = twoAdapters();
  DisplayModeEnumeratorFrom modes(source);
  EXPECT_EQ(modes.getFormatCount(), 0) << "nothing before enumeration";
  EXPECT_FALSE(modes.isVideoModeValid(1024, 768, -1));
  ASSERT_EQ(modes.enumerate(), 1);
  EXPECT_EQ(modes.enumerate(), 1);
  EXPECT_EQ(source.openCount, 1) << "enumerating twice opens the source once";

  EXPECT_EQ(modes.adapters().size(), 2u);
  EXPECT_EQ(modes.adapters()[0].sTotalModeCount, 9) << "counted before any mode is dropped";
  EXPECT_EQ(modes.getFormatCount(), 2);
  // Format 0 shrinks from six modes to 1024 x 768 and 1280 x 1024, because the three 1024 x 768
  // entries fold into one resolution.
  ASSERT_EQ(modes.getVideoModeCount(0), 2);
  EXPECT_EQ(modes.getVideoModeCount(1), 2);
  EXPECT_EQ(modes.getVideoModeCount(2), 0);

  int32_t w = 0, h = 0, rate = 0;
  const char* desc = nullptr;
  ASSERT_TRUE(modes.getVideoMode(0, 0, &w, &h, &rate, &desc));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  // The rate that comes with a mode is the highest of its sorted list 60, 60, 75; the repeated 60
  // stays as an entry of its own.
  EXPECT_EQ(rate, 75);
  EXPECT_STREQ(desc, "1024x768");
  ASSERT_EQ(modes.getVideoModeFreqCount(0, 0), 3);
  EXPECT_EQ(modes.getVideoModeFreq(0, 0, 0), 60);
  EXPECT_EQ(modes.getVideoModeFreq(0, 0, 1), 60);
  EXPECT_EQ(modes.getVideoModeFreq(0, 0, 2), 75);
  // An index past the last rate answers 0.
  EXPECT_EQ(modes.getVideoModeFreq(0, 0, 3), 0);
  EXPECT_TRUE(modes.getVideoMode(1, 1, nullptr, nullptr, nullptr, nullptr));

  // No mode has a width of -5, so a write by a refused call would show.
  w = -5;
  EXPECT_FALSE(modes.getVideoMode(2, 0, &w, nullptr, nullptr, nullptr));
  EXPECT_FALSE(modes.getVideoMode(0, -1, &w, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, -5) << "nothing written";
  EXPECT_EQ(modes.getVideoModeFreqCount(0, 9), 0);
}

TEST(DisplayModes, ValidityLooksAtTheFirstMatchingResolution) {
  FakeDisplayModeSource source = twoAdapters();
  DisplayModeEnumeratorFrom modes(source);
  modes.enumerate();
  EXPECT_TRUE(modes.isVideoModeValid(1024, 768, -1));
  EXPECT_TRUE(modes.isVideoModeValid(1600, 1200, -1)) << "found in the 16-bit list";
  EXPECT_TRUE(modes.isVideoModeValid(1024, 768, 75));
  // Format 0 is searched first and its 1024 x 768 entry settles the answer, so the 70 Hz of format
  // 1 is not reached.
  EXPECT_FALSE(modes.isVideoModeValid(1024, 768, 70)) << "only the 16-bit list has 70 Hz";
  EXPECT_FALSE(modes.isVideoModeValid(800, 600, -1));
  EXPECT_FALSE(modes.isVideoModeValid(1920, 1080, -1)) << "only adapter 0 counts";

  int32_t mode = -1, rate = -1;
  EXPECT_TRUE(modes.getVideoModeIndices(1, 1024, 768, 70, &mode, &rate));
  EXPECT_EQ(mode, 0);
  // The rates of this format sort to 60, 70, though the source lists 70 first.
  EXPECT_EQ(rate, 1);
  EXPECT_TRUE(modes.getVideoModeIndices(0, 1280, 1024, -1, &mode, &rate));
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(rate, 0);
  EXPECT_FALSE(modes.getVideoModeIndices(0, 1280, 1024, 60, &mode, &rate));
  EXPECT_TRUE(modes.getVideoModeIndices(0, 1024, 768, 60, nullptr, nullptr));
}

TEST(DisplayModes, FailuresLeaveAnEmptyList) {
  FakeDisplayModeSource source;
  source.failOpen = true;
  DisplayModeEnumeratorFrom failing(source);
  EXPECT_EQ(failing.enumerate(), 0);
  EXPECT_EQ(failing.getFormatCount(), 0);

  FakeDisplayModeSource none;
  DisplayModeEnumeratorFrom noAdapters(none);
  EXPECT_EQ(noAdapters.enumerate(), 1);
  EXPECT_EQ(noAdapters.getFormatCount(), 0);
  EXPECT_EQ(noAdapters.getVideoModeCount(0), 0);
}

TEST(DisplayModes, ListedThroughSDL) {
  // SDL picks its video driver when its video part starts, so the variable is set before the
  // enumerator exists; the last argument 1 overrides a value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  DisplayModeEnumeratorSDL modes;
  ASSERT_EQ(modes.enumerate(), 1);
  ASSERT_GE(modes.adapters().size(), 1u);
  // The offscreen driver offers no full-screen mode of 1024 x 768 or more.
  for (int32_t format = 0; format < modes.getFormatCount(); ++format) {
    for (int32_t m = 0; m < modes.getVideoModeCount(format); ++m) {
      int32_t w = 0, h = 0;
      ASSERT_TRUE(modes.getVideoMode(format, m, &w, &h, nullptr, nullptr));
      EXPECT_GE(w, 1024);
      EXPECT_GE(h, 768);
    }
  }
  DisplayModeEnumerator::setInstance(&modes);
  EXPECT_EQ(DisplayModeEnumerator::instance(), &modes);
}

}  // namespace
}  // namespace zq
