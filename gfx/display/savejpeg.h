#pragma once
// Screenshots as JPEG files: rows of 24-bit RGB pixels (top row first, red, green, blue, packed
// without padding), as the device's screen capture gives them.

#include <cstdint>

namespace zq {

// Compresses height rows of width pixels at a quality of 1 to 100 (the library clamps other
// values) into the file at path (a game path). False when the file cannot be opened ("can't
// open %s\n" on standard error) or the library fails (full disk, bad image size): the game goes
// on, and a file this call created is removed again.
bool saveJPEG(int32_t width, const char* path, int32_t quality, const uint8_t* pixels, int32_t height);

}  // namespace zq
