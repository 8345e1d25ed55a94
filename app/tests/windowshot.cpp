// Window screenshots through Xlib, PNG files through stb_image and stb_image_write (Debian's
// libstb), and the tolerant comparison with golden pictures.
#include "app/tests/windowshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <stb_image.h>
#include <stb_image_write.h>

namespace zq::test {

namespace {

// The position of a mask's lowest bit and the mask's width, to turn a pixel word into 8 bits.
int32_t channelOf(unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit for the shift loop to stop at, so it is answered as 0 before the
    // loops run.
    if (mask == 0)
        return 0;
    int32_t shift = 0;
    while (!((mask >> shift) & 1ul))
        ++shift;
    // Counts the unbroken run of set bits above the shift. A mask of 0xF800 gives shift 11 and 5
    // bits.
    int32_t bits = 0;
    while ((mask >> (shift + bits)) & 1ul)
        ++bits;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = (1ul << bits) - 1;
    // Scales by the channel's own maximum, so a full channel becomes 255 at any width. With 5 bits
    // the top is 31, and a value of 16 becomes 16 * 255 / 31 = 131.
    return int32_t(value * 255ul / top);
}

}  // namespace

bool captureWindow(const std::string& display, unsigned long window, RgbImage& image, std::string& error)
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x) {
        error = "cannot open display " + display;
        return false;
    }
    XWindowAttributes attributes{};
    // Stays false on every branch but the successful one, so all of them leave through the single
    // XCloseDisplay at the end.
    bool done = false;
    if (!XGetWindowAttributes(x, Window(window), &attributes)) {
        error = "no window " + std::to_string(window);
    } else if (attributes.map_state != IsViewable) {
        // XGetImage on an unviewable window raises a BadMatch protocol error, which is why the map
        // state is tested first.
        error = "the window is not viewable";
    } else if (XImage* shot = XGetImage(x, Window(window), 0, 0, unsigned(attributes.width),
                                        unsigned(attributes.height), AllPlanes, ZPixmap)) {
        image.width = attributes.width;
        image.height = attributes.height;
        // Three bytes a pixel with no row padding, exactly what the loops below write through the
        // running pointer.
        image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
        uint8_t* out = image.rgb.data();
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t px = 0; px < image.width; ++px) {
                // XGetPixel hides the server's byte order and bits per pixel; the image's masks
                // then say where each colour sits in the word.
                const unsigned long pixel = XGetPixel(shot, px, y);
                *out++ = uint8_t(channelOf(pixel, shot->red_mask));
                *out++ = uint8_t(channelOf(pixel, shot->green_mask));
                *out++ = uint8_t(channelOf(pixel, shot->blue_mask));
            }
        }
        // Frees the pixel data along with the structure, so it has to follow the copying.
        XDestroyImage(shot);
        done = true;
    } else {
        error = "XGetImage failed";
    }
    XCloseDisplay(x);
    return done;
}

bool readPng(const std::string& path, RgbImage& image)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 3 makes stb_image convert grey or alpha files to RGB; `channels` only receives the
    // count stored in the file.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    // On failure the caller's image is left as it was.
    if (!pixels)
        return false;
    image.width = width;
    image.height = height;
    image.rgb.assign(pixels, pixels + size_t(width) * size_t(height) * 3);
    stbi_image_free(pixels);
    return true;
}

bool writePng(const std::string& path, const RgbImage& image)
{
    // Taking an error code keeps a folder problem from throwing; it then shows as a failed write.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return stbi_write_png(path.c_str(), image.width, image.height, 3, image.rgb.data(), image.width * 3) != 0;
}

int64_t differingPixels(const RgbImage& golden, const RgbImage& actual, int32_t channelThreshold)
{
    // With unequal sizes the larger area is the answer: 100x50 against 80x80 gives 6400. Comparing
    // the buffer lengths too keeps the loop's index valid for both.
    if (golden.width != actual.width || golden.height != actual.height || golden.rgb.size() != actual.rgb.size())
        return int64_t(std::max(golden.width * golden.height, actual.width * actual.height));
    int64_t count = 0;
    for (size_t at = 0; at + 2 < golden.rgb.size(); at += 3) {
        for (size_t c = 0; c < 3; ++c) {
            // The threshold itself still passes: at 24, a difference of 24 is accepted and 25
            // counts.
            if (std::abs(int32_t(golden.rgb[at + c]) - int32_t(actual.rgb[at + c])) > channelThreshold) {
                ++count;
                // One channel is enough, so a pixel is counted once at most.
                break;
            }
        }
    }
    return count;
}

RgbImage differenceImage(const RgbImage& golden, const RgbImage& actual, int32_t channelThreshold)
{
    RgbImage diff = actual;
    const bool sameSize = golden.width == actual.width && golden.height == actual.height;
    for (size_t at = 0; at + 2 < diff.rgb.size(); at += 3) {
        bool differs = !sameSize;
        // With unequal sizes `differs` starts true, so this loop never indexes the golden and the
        // whole picture turns red.
        for (size_t c = 0; c < 3 && !differs; ++c)
            differs = std::abs(int32_t(golden.rgb[at + c]) - int32_t(actual.rgb[at + c])) > channelThreshold;
        if (differs) {
            diff.rgb[at] = 255;
            diff.rgb[at + 1] = 0;
            diff.rgb[at + 2] = 0;
        } else {
            // A quarter of 255 is 63, so the unchanged parts stay dark beside the full red.
            for (size_t c = 0; c < 3; ++c)
                diff.rgb[at + c] = uint8_t(golden.rgb[at + c] / 4);
        }
    }
    return diff;
}

bool updatingGoldens()
{
    // As the fingerprint goldens read it: set and not empty.
    const char* update = std::getenv("ZQ_UPDATE_GOLDEN");
    // Any non-empty value counts, 0 included.
    return update && *update;
}

std::string windowGoldenPath(const std::string& name)
{
    return std::string(ZQ_SOURCE_DIR) + "/app/tests/golden/" + name + ".png";
}

GoldenCheck compareWithGolden(const std::string& name, const RgbImage& actual, const WindowGoldenTolerance& tolerance,
                              bool writeMismatch)
{
    GoldenCheck check;
    RgbImage golden;
    const std::string goldenPath = windowGoldenPath(name);
    const bool haveGolden = readPng(goldenPath, golden);
    // The -1 stands for "nothing compared". It would pass the limit below, hence the second test
    // of haveGolden there.
    const int64_t differing = haveGolden ? differingPixels(golden, actual, tolerance.channelThreshold) : -1;
    if (haveGolden && differing <= tolerance.maxDifferingPixels) {
        check.matched = true;
        return check;
    }
    // The message stays empty on this path; only `matched` tells the result.
    if (!writeMismatch)
        return check;
    const std::string folder = std::string(ZQ_BINARY_DIR) + "/golden/";
    const std::string actualPath = folder + name + "_actual.png";
    writePng(actualPath, actual);
    check.message = "the window's picture (" + actualPath + ")";
    // The actual picture is already written here, but without a golden there is nothing to make a
    // difference picture from.
    if (!haveGolden) {
        check.message += " has no golden " + goldenPath + " (scripts/retake-goldens.sh takes it)";
        return check;
    }
    const std::string diffPath = folder + name + "_diff.png";
    // Uses the same threshold as the count, so for equal sizes the red pixels are the ones
    // counted.
    writePng(diffPath, differenceImage(golden, actual, tolerance.channelThreshold));
    check.message += " differs from " + goldenPath + " in " + std::to_string(differing) + " pixels (" +
                     std::to_string(golden.width) + "x" + std::to_string(golden.height) + " against " +
                     std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", at most " +
                     std::to_string(tolerance.maxDifferingPixels) + " allowed); the differences in red: " + diffPath;
    return check;
}

RgbImage cropImage(const RgbImage& image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A rectangle may touch the edge: in a 100 wide image, x 90 with width 10 fits and width 11
    // yields the empty image.
    if (x + width > image.width || y + height > image.height)
        return {};
    RgbImage part{width, height, {}};
    for (int32_t row = y; row < y + height; ++row) {
        // Rows are cut from the source by its full width, not the part's. For a 100 wide image,
        // row 2 and x 10 start at byte (200 + 10) * 3 = 630.
        const auto begin = image.rgb.begin() + (ptrdiff_t(row) * image.width + x) * 3;
        part.rgb.insert(part.rgb.end(), begin, begin + ptrdiff_t(width) * 3);
    }
    return part;
}

}  // namespace zq::test
