#pragma once
// Rectangle screenshots: the part of a screen rectangle inside the back buffer, saved as a JPEG
// file in the write root's "screenshots" folder, its full path put on the clipboard once written.

#include "zqgen_lib/geometry/rect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class CGfxEngine;

inline constexpr const char* kScreenshotNameFormat = "screenshots\\BrimelScreenshot_%02d%02d_%02d%02d%02d.jpg";
inline constexpr int32_t kScreenshotQuality = 50;

// The game path of a screenshot taken now: day, month, hour, minute and second of the local time
// (no year; a second shot within the same second overwrites the first).
std::string ScreenshotName();

// The part of the rectangle (corners ordered, both inclusive) inside a screen of RGB rows, copied
// row by row; the rectangle becomes that part. Empty when no pixel of it is on the screen.
std::vector<uint8_t> CopyRectPixels(const std::vector<uint8_t>& screen, int32_t screenWidth, int32_t screenHeight,
                                    _rect& rect);

// Reads the back buffer, saves the rectangle's part of it at quality 50 and puts the file's full
// path on the clipboard. False (logged, clipboard untouched) when nothing of the rectangle is on
// the screen, the back buffer cannot be read or the file cannot be written.
bool SaveRectScreenshot(CGfxEngine& gfx, const _rect& rect);

}  // namespace zq
