#pragma once
// Writes RIFF AVI files: one video stream, uncompressed (24 or 32-bit, bottom-up or top-down rows)
// or "MJPG" (one JPEG picture per frame, optionally without its Huffman tables, as capture cards
// write them), an optional PCM sound stream (8 or 16-bit, interleaved in half-second chunks), and
// an "idx1" index. The bytes can be had before they are written, so tests can break them.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/soundwriter.h"

namespace zq {

struct AviSource {
    int32_t width = 0;
    int32_t height = 0;
    // Frames as red-green-blue pixels in top-down rows of width × 3 bytes.
    std::vector<std::vector<uint8_t>> frames;
    uint32_t rate = 30;  // frames per `scale` seconds
    uint32_t scale = 1;
    bool mjpeg = false;
    int32_t jpegQuality = 85;
    bool omitHuffmanTables = false;
    uint16_t bitCount = 24;  // uncompressed frames: 24 or 32
    bool topDown = false;    // uncompressed frames: rows stored top-down (negative height)
    bool sound = false;
    PcmSamples pcm;
    uint16_t soundBits = 16;
    bool index = true;
};

// The file's bytes.
std::vector<uint8_t> buildAviFile(const AviSource& source);
// Writes the file; false when it cannot be written.
bool writeAviFile(const std::string& path, const AviSource& source);

// A JPEG picture of red-green-blue top-down rows (standard Huffman tables); empty on failure.
std::vector<uint8_t> encodeJpeg(const uint8_t* rgb, int32_t width, int32_t height, int32_t quality);
// The picture without its Huffman table segments.
std::vector<uint8_t> stripHuffmanTables(const std::vector<uint8_t>& jpeg);

// The sample intro's frames: `count` frames of a moving pattern (bars, a box and a frame counter
// strip), width × height.
std::vector<std::vector<uint8_t>> introFrames(int32_t width, int32_t height, int32_t count);

}  // namespace zq
