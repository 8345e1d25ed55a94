#pragma once
// Screenshots of a program's window on an X display and their golden images: the window read with
// XGetImage, PNG files read and written, and the comparison with a tolerance for the software
// renderer's rounding.
//
// Goldens are PNG files below the source tree that a person can open. Two pictures match when at
// most `maxDifferingPixels` pixels differ in some channel by more than `channelThreshold`. A
// failed comparison writes the actual picture and a difference picture (the golden darkened,
// differing pixels red) into <build>/golden/ and names both. With ZQ_UPDATE_GOLDEN=1 the capture
// is written as the new golden instead (scripts/retake-goldens.sh).

#include <cstdint>
#include <string>
#include <vector>

namespace zq::test {

struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel

    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const RgbImage& other) const = default;
};

// The window's picture as the X server holds it (the pointer is not part of it); false with the
// reason when the display or the window cannot be read.
bool captureWindow(const std::string& display, unsigned long window, RgbImage& image, std::string& error);

// The rectangle of the image; empty when it does not lie within the image.
RgbImage cropImage(const RgbImage& image, int32_t x, int32_t y, int32_t width, int32_t height);

bool readPng(const std::string& path, RgbImage& image);
bool writePng(const std::string& path, const RgbImage& image);

struct WindowGoldenTolerance {
    // llvmpipe rounds blends and filtered texels a step or two differently between builds.
    int32_t channelThreshold = 24;
    // An edge pixel or two may fall the other way; a missing caption is far more.
    int32_t maxDifferingPixels = 48;
};

// The pixels that differ by more than the threshold in some channel; every pixel when the sizes
// differ.
int64_t differingPixels(const RgbImage& golden, const RgbImage& actual, int32_t channelThreshold);
// The golden darkened to a quarter, with the differing pixels in red.
RgbImage differenceImage(const RgbImage& golden, const RgbImage& actual, int32_t channelThreshold);

// Whether ZQ_UPDATE_GOLDEN (=1) asks to write goldens instead of comparing.
bool updatingGoldens();
// The golden's path: <source>/app/tests/golden/<name>.png.
std::string windowGoldenPath(const std::string& name);

// The result of one comparison with a golden.
struct GoldenCheck {
    bool matched = false;
    std::string message;  // what differs and where the pictures were written
};

// Compares with the golden; a mismatch writes <build>/golden/<name>_actual.png and _diff.png
// (unless writeMismatch is false) and names them in the message.
GoldenCheck compareWithGolden(const std::string& name, const RgbImage& actual,
                              const WindowGoldenTolerance& tolerance = {}, bool writeMismatch = true);

}  // namespace zq::test
