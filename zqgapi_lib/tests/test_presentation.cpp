// Presentation settings as the device takes them at creation: back-buffer format and present
// interval from the windowed, vertical-sync and frame-skip settings.

#include <gtest/gtest.h>

#include <string>

#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"

namespace zq {
namespace {

TEST(Presentation, IntervalAndFormatFollowTheSettings) {
  gapiSetReportSink([](const std::string&) {});
  struct Case {
    bool windowed;
    bool vsync;
    int16_t frameSkip;
    uint32_t interval;
    int32_t format;
  };
  const Case cases[] = {
      {true, true, 0, GAPI_PRESENT_INTERVAL_DEFAULT, D3DFMT_X8R8G8B8},  // windowed: the desktop's format
      {true, false, 2, GAPI_PRESENT_INTERVAL_DEFAULT, D3DFMT_X8R8G8B8},
      {false, true, 0, 1, D3DFMT_R5G6B5},
      {false, true, 1, 2, D3DFMT_R5G6B5},
      {false, true, 2, 4, D3DFMT_R5G6B5},
      {false, true, 3, 8, D3DFMT_R5G6B5},
      {false, true, 4, 1, D3DFMT_R5G6B5},  // any other skip counts as 0
      {false, true, -1, 1, D3DFMT_R5G6B5},
      {false, false, 1, GAPI_PRESENT_INTERVAL_IMMEDIATE, D3DFMT_R5G6B5},
  };
  for (const Case& c : cases) {
    zqgapi_bm_null api;
    api.lBBWidth = 8;
    api.lBBHeight = 8;
    api.lBBFormat = D3DFMT_R5G6B5;
    api.bWindowed = c.windowed;
    api.bVSync = c.vsync;
    api.sFrameSkip = c.frameSkip;
    ASSERT_EQ(api.subapi_init(), 0);
    EXPECT_EQ(api.presentInterval(), c.interval) << c.windowed << c.vsync << c.frameSkip;
    EXPECT_EQ(api.backBufferFormat(), c.format) << c.windowed;
    EXPECT_EQ(api.screen_getFormat(), c.format);
  }
  gapiSetReportSink(nullptr);
}

}  // namespace
}  // namespace zq
