// The run-length stream of compressed 16-bit sprites: encoding and validation.
#include "gfx/sprites/puregfxstream.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// Encodes one row of 16-bit pixels at the end of out.
void compressRow(const uint16_t* row, int32_t width, std::vector<uint32_t>& out)
{
    // A row record starts with its length in bytes, filled in at the end; an index is kept because
    // the vector may move as it grows. The row 0 0 5 6 7 becomes five words: length 20, header 4,
    // header 7, the pair 5 and 6, and 7 alone.
    const size_t lengthAt = out.size();
    out.push_back(0);
    int32_t x = 0;
    while (x < width) {
        const size_t headerAt = out.size();
        if (row[x] == 0) {
            // A header holds the pixel count times two, with bit 0 set for opaque runs, so adding
            // 2 counts one pixel.
            uint32_t header = 0;
            while (x < width && row[x] == 0) {
                header += 2;
                ++x;
            }
            out.push_back(header);
            continue;
        }
        out.push_back(1);
        while (x < width) {
            // row[x] is known to be non-zero here, so only its neighbour decides whether a full
            // pair can be stored.
            if (x + 1 < width && row[x + 1] != 0) {
                out.push_back(uint32_t(row[x]) | uint32_t(row[x + 1]) << 16);
                out[headerAt] += 4;
                x += 2;
                if (x < width && row[x] == 0)
                    break;
                continue;
            }
            // The last pixel of an odd run fills a whole word with a zero upper half, but the
            // header counts just the one pixel.
            out.push_back(row[x]);
            out[headerAt] += 2;
            ++x;
            break;
        }
    }
    out[lengthAt] = static_cast<uint32_t>((out.size() - lengthAt) * 4);
}

}  // namespace

void pureGfx_compress(PUREGFX* sprite)
{
    if (!sprite)
        return;
    if (sprite->sBpp != 2) {
        errorBox("pureGfx_compress: wrong format, expected 2 byte sized...");
        return;
    }
    if (sprite->usFlags & PGA_COMPRESSED) {
        errorBox("pureGfx_compress: wrong format, expected uncompressed...");
        return;
    }
    const int32_t width = sprite->sWidth;
    const int32_t height = sprite->sHeight;
    // The stream grows as needed: an alternating row of odd width takes six bytes a pixel and more.
    std::vector<uint32_t> stream;
    stream.reserve(static_cast<size_t>(width * 3 + 2) * static_cast<size_t>(height) / 2 + 1);
    std::vector<uint16_t> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = sprite->pData + static_cast<size_t>(y) * width * 2;
        for (int32_t x = 0; x < width; ++x)
            row[x] = getLE16(from + x * 2);
        compressRow(row.data(), width, stream);
    }
    // The closing zero cannot be taken for a row, whose length is at least 4 because it includes
    // its own word.
    stream.push_back(0);
    const int32_t bytes = static_cast<int32_t>(stream.size() * 4);
    uint8_t* pixels = pureGfx_allocPixels(bytes);
    for (size_t i = 0; i < stream.size(); ++i)
        putLE32(pixels + i * 4, stream[i]);
    // The old pixels are replaced only now because every row was read from them.
    pureGfx_setPixels(sprite, pixels, bytes);
    sprite->usFlags |= PGA_COMPRESSED;
}

bool pureGfxStream_isValid(const uint8_t* data, int32_t size, int32_t width, int32_t height)
{
    if (!data || size < 4 || width < 0 || height < 0)
        return false;
    int32_t at = 0;
    for (int32_t row = 0; row < height; ++row) {
        if (size - at < 4)
            return false;
        const uint32_t length = getLE32(data + at);
        // Comparing unsigned against the bytes left refuses huge lengths before the cast to
        // int32_t.
        if (length < 4 || length % 4 != 0 || length > static_cast<uint32_t>(size - at))
            return false;
        const int32_t end = at + static_cast<int32_t>(length);
        int32_t x = 0;
        int32_t p = at + 4;
        while (p < end) {
            const uint32_t header = getLE32(data + p);
            p += 4;
            const int32_t count = static_cast<int32_t>(header >> 1);
            if (count <= 0 || count > width - x)
                return false;
            // Three pixels take two words. A run that is too long pushes p past end, which the
            // test after the loop catches.
            if (header & 1)
                p += (count + 1) / 2 * 4;
            x += count;
        }
        if (p != end || x != width)
            return false;
        at = end;
    }
    // Bytes after the closing zero word are accepted.
    return size - at >= 4 && getLE32(data + at) == 0;
}

}  // namespace zq
