#pragma once
// Test-side TGA writer: the variants the game never writes (uncompressed types, bottom-up rows,
// colour maps, id fields, literal packets), built from pixels given in stored byte order.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zq::test {

struct TgaVariant {
    int32_t type = 2;            // 2, 3 plain; 9, 10, 11, 130 run-length
    int32_t depth = 24;          // bits per pixel
    int32_t width = 1;
    int32_t height = 1;
    bool topFirst = true;
    int32_t idLength = 0;
    int32_t colourMapEntryBits = 0;  // with a value, a 256-entry colour map of that size precedes the pixels
    bool literalPackets = false;     // run-length images: one literal packet per row instead of runs
};

// rows: the pixels in stored byte order, top row first, width * depth / 8 bytes each.
inline std::vector<uint8_t> makeTgaVariant(const TgaVariant& v, const std::vector<std::vector<uint8_t>>& rows)
{
    // The 18-byte header, then the image id (its length is the header's byte).
    const uint8_t idLength = static_cast<uint8_t>(v.idLength);
    std::vector<uint8_t> out(18 + size_t(idLength), 'i');
    std::fill(out.begin(), out.begin() + 18, uint8_t(0));
    out[0] = idLength;
    out[2] = static_cast<uint8_t>(v.type);
    if (v.colourMapEntryBits) {
        out[1] = 1;
        out[5] = 0;
        out[6] = 1;  // 256 entries
        out[7] = static_cast<uint8_t>(v.colourMapEntryBits);
    }
    out[12] = static_cast<uint8_t>(v.width);
    out[13] = static_cast<uint8_t>(v.width >> 8);
    out[14] = static_cast<uint8_t>(v.height);
    out[15] = static_cast<uint8_t>(v.height >> 8);
    out[16] = static_cast<uint8_t>(v.depth);
    out[17] = v.topFirst ? 0x20 : 0;
    if (v.colourMapEntryBits)
        out.insert(out.end(), static_cast<size_t>(256 * v.colourMapEntryBits / 8), 0x5A);
    const size_t bytes = static_cast<size_t>(v.depth / 8);
    const bool packed = v.type == 9 || v.type == 10 || v.type == 11 || v.type == 130;
    for (int32_t r = 0; r < v.height; ++r) {
        const std::vector<uint8_t>& row = rows[static_cast<size_t>(v.topFirst ? r : v.height - 1 - r)];
        if (!packed) {
            out.insert(out.end(), row.begin(), row.end());
            continue;
        }
        if (v.literalPackets) {
            out.push_back(static_cast<uint8_t>(v.width - 1));
            out.insert(out.end(), row.begin(), row.end());
            continue;
        }
        for (int32_t x = 0; x < v.width; ++x) {
            out.push_back(0x80);
            out.insert(out.end(), row.begin() + x * bytes, row.begin() + (x + 1) * bytes);
        }
    }
    return out;
}

}  // namespace zq::test
