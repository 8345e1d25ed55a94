// Rectangle screenshots of the paused game.
#include "app/input/rectscreenshot.h"

#include "gfx/display/savejpeg.h"
#include "gfx/engine/gfxengine.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/system/genwindowsfuncs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace zq {

namespace {

// Turns a screen rectangle into a JPEG file. SaveRectScreenshot reads the whole back buffer, has
// CopyRectPixels cut out the visible part, names the file after the current time and touches the
// clipboard last. An empty pixel vector is the sign of failure between these steps, and the first
// failure ends the job with a log line and false.
constexpr int32_t kBytesPerPixel = 3;

// The whole back buffer as RGB rows; empty when the device cannot deliver it.
std::vector<uint8_t> captureBackBuffer(CGfxEngine& gfx, int32_t& width, int32_t& height)
{
    width = gfx.screenWidth();
    const int32_t bytes = gfx.api().screen_getMem();
    // The width is tested first because the remainder divides by it. A size that is not a whole
    // number of rows is refused, as the height comes from it: 1440000 bytes at width 800 give
    // 1440000 / 2400 = 600 rows.
    if (width <= 0 || bytes <= 0 || bytes % (width * kBytesPerPixel) != 0)
        return {};
    height = bytes / (width * kBytesPerPixel);
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    if (gfx.api().screen_capture(pixels.data()) != bytes)
        return {};
    return pixels;
}

}  // namespace

std::string ScreenshotName()
{
    char name[64];
    std::snprintf(name, sizeof name, kScreenshotNameFormat, int(CGenWindowsFuncs::getDatePart(1)),
                  int(CGenWindowsFuncs::getDatePart(2)), int(CGenWindowsFuncs::getDatePart(5)),
                  int(CGenWindowsFuncs::getDatePart(4)), int(CGenWindowsFuncs::getDatePart(6)));
    return name;
}

std::vector<uint8_t> CopyRectPixels(const std::vector<uint8_t>& screen, int32_t screenWidth, int32_t screenHeight,
                                    _rect& rect)
{
    // The corners are inclusive, hence the minus 1. On an 800 by 600 screen (-10, 5)-(20, 8) is
    // trimmed to (0, 5)-(20, 8), which is 21 by 4 pixels or 252 bytes.
    if (screenWidth <= 0 || screenHeight <= 0 || !rect.intersect(_rect(0, 0, screenWidth - 1, screenHeight - 1)))
        return {};
    const size_t rowBytes = static_cast<size_t>(rect.width()) * kBytesPerPixel;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(rect.height()));
    for (int32_t y = rect.y0; y <= rect.y1; ++y) {
        // The trimming above keeps x0 and y from being negative, which this unsigned arithmetic
        // needs.
        const size_t from = (static_cast<size_t>(y) * screenWidth + rect.x0) * kBytesPerPixel;
        std::memcpy(pixels.data() + static_cast<size_t>(y - rect.y0) * rowBytes, screen.data() + from, rowBytes);
    }
    return pixels;
}

bool SaveRectScreenshot(CGfxEngine& gfx, const _rect& rect)
{
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    const std::vector<uint8_t> screen = captureBackBuffer(gfx, screenWidth, screenHeight);
    if (screen.empty()) {
        dbgLog("[E] screenshot: the back buffer cannot be read\n");
        return false;
    }
    // The trimmed copy, not the caller's rectangle, gives the JPEG its width and height, so they
    // match the pixels copied.
    _rect inside = rect;
    const std::vector<uint8_t> pixels = CopyRectPixels(screen, screenWidth, screenHeight, inside);
    if (pixels.empty()) {
        dbgLog("[W] screenshot: the rectangle lies outside the screen\n");
        return false;
    }
    const std::string name = ScreenshotName();
    const std::string path = platform::writePath(name);
    if (path.empty() || !saveJPEG(inside.width(), path.c_str(), kScreenshotQuality, pixels.data(), inside.height())) {
        dbgLog("[E] screenshot: %s cannot be written\n", name.c_str());
        return false;
    }
    // The clipboard gets the path as the system's file manager and terminal take it.
    CGenWindowsFuncs::setClipboardText(std::filesystem::absolute(path).lexically_normal().c_str());
    return true;
}

}  // namespace zq
