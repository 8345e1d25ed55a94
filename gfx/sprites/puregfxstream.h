#pragma once
// The run-length stream of compressed 16-bit sprites: the encoder, the check a stream read from a
// file must pass, and walkers over its runs. Every walker stops at the sprite's lSize.

#include <cstdint>

#include "gfx/sprites/puregfx.h"

namespace zq {

// True when data (size bytes) is a well-formed stream of exactly height rows of width pixels:
// one row record per row whose length matches its runs, runs summing to width, the closing zero
// word inside size.
bool pureGfxStream_isValid(const uint8_t* data, int32_t size, int32_t width, int32_t height);

// Calls visit(value) with a reference to every 16-bit value inside opaque runs, pad values of
// odd runs included, in stream order.
template <typename Visit>
void pureGfxStream_forEachOpaqueValue(PUREGFX* sprite, Visit visit)
{
    uint8_t* data = sprite->pData;
    const int32_t words = sprite->lSize / 4;
    for (int32_t i = 0; i < words;) {
        const uint32_t word = uint32_t(data[i * 4]) | uint32_t(data[i * 4 + 1]) << 8 |
                              uint32_t(data[i * 4 + 2]) << 16 | uint32_t(data[i * 4 + 3]) << 24;
        ++i;
        if (word == 0)
            return;
        if ((word & 1) == 0)
            continue;
        const int32_t pairs = static_cast<int32_t>(((word >> 1) + 1) / 2);
        for (int32_t p = 0; p < pairs && i < words; ++p, ++i) {
            uint8_t* pair = data + i * 4;
            for (int half = 0; half < 2; ++half) {
                uint16_t value = static_cast<uint16_t>(pair[half * 2] | pair[half * 2 + 1] << 8);
                const uint16_t before = value;
                visit(value);
                if (value != before) {
                    pair[half * 2] = static_cast<uint8_t>(value);
                    pair[half * 2 + 1] = static_cast<uint8_t>(value >> 8);
                }
            }
        }
    }
}

// Calls run(row, x, count, pixels) for every opaque run of the stream, row by row (pixels points
// at the run's little-endian 16-bit values). Stops at lSize, at the closing zero word and after
// sHeight rows; a run reaching past the row or the data ends the walk.
template <typename Run>
void pureGfxStream_forEachRun(const PUREGFX* sprite, Run run)
{
    const uint8_t* data = sprite->pData;
    const int32_t size = sprite->lSize;
    auto word = [data](int32_t at) {
        return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
               uint32_t(data[at + 3]) << 24;
    };
    int32_t at = 0;
    for (int32_t row = 0; row < sprite->sHeight && at + 4 <= size; ++row) {
        const uint32_t length = word(at);
        if (length < 4 || length > static_cast<uint32_t>(size - at))
            return;
        const int32_t end = at + static_cast<int32_t>(length);
        int32_t x = 0;
        for (int32_t p = at + 4; p + 4 <= end;) {
            const uint32_t header = word(p);
            p += 4;
            const int32_t count = static_cast<int32_t>(header >> 1);
            if (count <= 0 || count > sprite->sWidth - x)
                return;
            if (header & 1) {
                const int32_t bytes = (count + 1) / 2 * 4;
                if (bytes > end - p)
                    return;
                run(row, x, count, data + p);
                p += bytes;
            }
            x += count;
        }
        at = end;
    }
}

}  // namespace zq
