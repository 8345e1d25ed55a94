// 16-bit pixel arithmetic, block comparison, clipped blits, gap filling and line clipping.
#include "gfx/draw/pixel16.h"

#include <algorithm>
#include <cstring>

#include "gfx/sprites/puregfx.h"
#include "zqgen_lib/diagnostics/message.h"

namespace zq {

namespace {

// The block comparison's four channels; the fourth stays clear.
struct BlockCompareChannels {
    // Each mask selects its channel in place, so masked values stay at their bit position and are
    // never shifted down.
    uint16_t masks[4] = {};
    // Paired with masks by index and held at the same bit position, so a tolerance of one step
    // equals the lowest set bit of its mask.
    uint16_t tolerances[4] = {};
};

// Shared by every comparison and kept until the next setter call. Until masks are set they are all
// 0, each channel difference is then 0, and compareBlocks32x32 accepts any two blocks.
BlockCompareChannels g_blockCompare;

// Index 0 is red and 1 is green; every other index gives blue, so callers loop over 0 to 2.
uint16_t channelMasks(const PixelLayout16& layout, int i)
{
    return i == 0 ? layout.redMask : i == 1 ? layout.greenMask : layout.blueMask;
}

// The rectangle of a blit after clipping to both buffers; false when empty.
struct BlitRect {
    // The x and y pair is the corner in the destination, sourceX and sourceY the matching corner
    // in the source. clipBlit moves both corners together, so they keep naming the same pixel.
    int32_t x, y, sourceX, sourceY, width, height;
};

// Works on r in place. For x = -3, sourceX = 0 and width = 10, left becomes 3, so r ends with x 0,
// sourceX 3 and width 7 before the right edge is cut. When it returns false, r may hold a negative
// size and must not be used.
bool clipBlit(const Buffer16& destination, const ConstBuffer16& source, BlitRect& r)
{
    if (!destination.pixels || !source.pixels)
        return false;
    // Left and top edges of either buffer.
    const int32_t left = std::max({0, -r.x, -r.sourceX});
    const int32_t top = std::max({0, -r.y, -r.sourceY});
    r.x += left;
    r.sourceX += left;
    r.width -= left;
    r.y += top;
    r.sourceY += top;
    r.height -= top;
    // Right and bottom edges.
    r.width = std::min({r.width, destination.width - r.x, source.width - r.sourceX});
    // Needs the corners already moved, because the room left in each buffer is counted from them.
    r.height = std::min({r.height, destination.height - r.y, source.height - r.sourceY});
    return r.width > 0 && r.height > 0;
}

// Besides the format, this checks that the data really holds sWidth x sHeight pixels, which lets
// fillSmallGaps16 index both sprites without further bounds checks.
bool isPlain16(const PUREGFX* sprite)
{
    return sprite && sprite->sBpp == 2 && !(sprite->usFlags & PGA_COMPRESSED) && sprite->pData &&
           sprite->lSize >= 2 * int32_t(sprite->sWidth) * sprite->sHeight;
}

// Both limits are inclusive: with a width of 100, x may run from 1 to 99.
bool insideMap(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return x >= 1 && x <= width - 1 && y >= 1 && y <= height - 1;
}

// Keeps the divisors in clipLineToMap away from 0.
int32_t nonZero(int32_t difference)
{
    return difference == 0 ? 1 : difference;
}

}  // namespace

uint16_t averagePixel16(uint16_t a, uint16_t b, const PixelLayout16& layout)
{
    // The work is done in 32 bits because the sum of two top channels can carry past bit 15.
    uint32_t result = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t m = channelMasks(layout, i);
        // The second mask drops the half step that the shift pushes into the channel below. With
        // green mask 0x03E0, 0x0020 + 0x0040 = 0x0060, halved 0x0030, masked 0x0020.
        result |= (((a & m) + (b & m)) >> 1) & m;
    }
    return uint16_t(result);
}

uint16_t addPixel16Saturated(uint16_t a, uint16_t b, const PixelLayout16& layout)
{
    uint32_t result = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t m = channelMasks(layout, i);
        // The mask is also the channel's largest value, so the minimum saturates it: for 0x03E0,
        // 0x0300 + 0x0200 = 0x0500 becomes 0x03E0. No carry reaches the next channel.
        result |= std::min<uint32_t>((a & m) + (b & m), m);
    }
    return uint16_t(result);
}

uint16_t subPixel16Clamped(uint16_t a, uint16_t b, const PixelLayout16& layout)
{
    uint32_t result = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t m = channelMasks(layout, i);
        // A channel where b is equal or larger adds nothing and stays 0, so no borrow can run into
        // a neighbouring channel.
        if ((a & m) > (b & m))
            result |= (a & m) - (b & m);
    }
    return uint16_t(result);
}

// The order of the arguments must match that of setBlockCompareTolerances, since the two are
// joined only by index.
void setBlockCompareMasks(uint16_t first, uint16_t second, uint16_t third)
{
    g_blockCompare.masks[0] = first;
    g_blockCompare.masks[1] = second;
    g_blockCompare.masks[2] = third;
    g_blockCompare.masks[3] = 0;
}

void setBlockCompareTolerances(uint16_t first, uint16_t second, uint16_t third)
{
    g_blockCompare.tolerances[0] = first;
    g_blockCompare.tolerances[1] = second;
    g_blockCompare.tolerances[2] = third;
    g_blockCompare.tolerances[3] = 0;
}

// Sets masks and tolerances together, so the two arrays cannot come from different layouts.
void setBlockCompareForLayout(const PixelLayout16& layout)
{
    setBlockCompareMasks(layout.redMask, layout.greenMask, layout.blueMask);
    setBlockCompareTolerances(layout.redUnit, layout.greenUnit, layout.blueUnit);
}

int32_t compareBlocks32x32(const uint16_t* a, const uint16_t* b)
{
    // Equal blocks (the common case of the min-tile comparison) pass at memory speed.
    if (std::memcmp(a, b, 32 * 32 * 2) == 0)
        return 1;
    // Channel 3 has mask 0 and tolerance 0 once the setters have run; its difference of 0 does not
    // exceed the limit of 0, so the outcome rests on the other three.
    constexpr int kOrder[4] = {3, 0, 1, 2};
    int16_t limits[4];
    for (int c = 0; c < 4; ++c)
        limits[c] = int16_t(5 * g_blockCompare.tolerances[c]);
    for (int32_t i = 0; i < 32 * 32; ++i) {
        const uint16_t p = a[i];
        const uint16_t q = b[i];
        if (p == q)
            continue;
        for (int c : kOrder) {
            const uint16_t m = g_blockCompare.masks[c];
            // Differences and limits are both in place. With a green step of 0x0020 the limit is
            // 160: levels 10 and 15 differ by exactly 160 and pass, levels 10 and 16 differ by 192
            // and end the comparison.
            int16_t d = int16_t(uint16_t((p & m) - (q & m)));
            if (d < 0)
                d = int16_t(-d);
            if (d > limits[c])
                return 0;
        }
    }
    return 1;
}

void blitRect16(Buffer16 destination, int32_t x, int32_t y, ConstBuffer16 source, int32_t sourceX, int32_t sourceY,
                int32_t width, int32_t height)
{
    BlitRect r{x, y, sourceX, sourceY, width, height};
    if (!clipBlit(destination, source, r))
        return;
    // Offsets count pixels, while memcpy takes bytes, hence the factor 2 on the width alone. The
    // copied row ranges must not overlap, as memcpy requires.
    for (int32_t row = 0; row < r.height; ++row)
        std::memcpy(destination.pixels + size_t(r.y + row) * size_t(destination.width) + size_t(r.x),
                    source.pixels + size_t(r.sourceY + row) * size_t(source.width) + size_t(r.sourceX),
                    size_t(r.width) * 2);
}

void blitRect16Pairs(Buffer16 destination, int32_t x, int32_t y, ConstBuffer16 source, int32_t sourceX,
                     int32_t sourceY, int32_t width, int32_t height)
{
    BlitRect r{x, y, sourceX, sourceY, width, height};
    if (!clipBlit(destination, source, r))
        return;
    for (int32_t row = 0; row < r.height; ++row) {
        uint16_t* to = destination.pixels + size_t(r.y + row) * size_t(destination.width) + size_t(r.x);
        const uint16_t* from = source.pixels + size_t(r.sourceY + row) * size_t(source.width) + size_t(r.sourceX);
        int32_t i = 0;
        for (; i + 2 <= r.width; i += 2) {
            // Going through memcpy keeps the four-byte access valid for pixel addresses that are
            // only two-byte aligned.
            uint32_t pair;
            std::memcpy(&pair, from + i, 4);
            std::memcpy(to + i, &pair, 4);
        }
        // An odd width leaves one pixel over: for width 7 the pairs cover 0 to 5 and this copies
        // pixel 6.
        if (i < r.width)
            to[i] = from[i];
    }
}

void blitKeyed16(Buffer16 destination, int32_t x, int32_t y, ConstBuffer16 source, int32_t sourceX, int32_t sourceY,
                 int32_t width, int32_t height)
{
    BlitRect r{x, y, sourceX, sourceY, width, height};
    if (!clipBlit(destination, source, r))
        return;
    for (int32_t row = 0; row < r.height; ++row) {
        uint16_t* to = destination.pixels + size_t(r.y + row) * size_t(destination.width) + size_t(r.x);
        const uint16_t* from = source.pixels + size_t(r.sourceY + row) * size_t(source.width) + size_t(r.sourceX);
        for (int32_t i = 0; i < r.width; ++i) {
            // The value 0 is the transparent key, so the destination shows through there.
            if (from[i])
                to[i] = from[i];
        }
    }
}

void addSprite16(Buffer16 destination, int32_t x, int32_t y, ConstBuffer16 source, int32_t sourceX, int32_t sourceY,
                 int32_t width, int32_t height, const PixelLayout16& layout)
{
    BlitRect r{x, y, sourceX, sourceY, width, height};
    if (!clipBlit(destination, source, r))
        return;
    for (int32_t row = 0; row < r.height; ++row) {
        uint16_t* to = destination.pixels + size_t(r.y + row) * size_t(destination.width) + size_t(r.x);
        const uint16_t* from = source.pixels + size_t(r.sourceY + row) * size_t(source.width) + size_t(r.sourceX);
        for (int32_t i = 0; i < r.width; ++i) {
            // Adding 0 would change no channel, but addPixel16Saturated also clears bits outside
            // the three masks, so skipping leaves such destination pixels exactly as they were.
            if (from[i])
                to[i] = addPixel16Saturated(to[i], from[i], layout);
        }
    }
}

uint16_t blockAverage16(ConstBuffer16 buffer, int32_t x, int32_t y, int32_t size, const PixelLayout16& layout)
{
    if (!buffer.pixels || size < 1)
        return 0;
    const int32_t left = std::max(x, 0);
    const int32_t top = std::max(y, 0);
    // The sum is formed in 64 bits so that a large x plus size cannot overflow before the clamp to
    // the buffer.
    const int32_t right = int32_t(std::min(int64_t(x) + size, int64_t(buffer.width)));
    const int32_t bottom = int32_t(std::min(int64_t(y) + size, int64_t(buffer.height)));
    if (left >= right || top >= bottom)
        return 0;
    uint64_t sums[3] = {};
    for (int32_t row = top; row < bottom; ++row) {
        const uint16_t* from = buffer.pixels + size_t(row) * size_t(buffer.width);
        for (int32_t column = left; column < right; ++column)
            for (int c = 0; c < 3; ++c)
                sums[c] += from[column] & channelMasks(layout, c);
    }
    // Each field's sum divided stays a multiple of its lowest bit once masked: the average level.
    const uint64_t n = uint64_t(right - left) * uint64_t(bottom - top);
    // For red mask 0x7C00, the values 0x0400 and 0x0800 sum to 0x0C00; divided by 2 that is
    // 0x0600, and the mask leaves 0x0400.
    uint16_t average = 0;
    for (int c = 0; c < 3; ++c)
        average = uint16_t(average | (uint16_t(sums[c] / n) & channelMasks(layout, c)));
    return average;
}

void fillSmallGaps16(PUREGFX* sprite, const PUREGFX* source, int32_t n)
{
    if (n < 1)
        return;
    if (!isPlain16(sprite) || !isPlain16(source) || sprite->sWidth != source->sWidth ||
        sprite->sHeight != source->sHeight) {
        errorBox("fillSmallGaps16: needs two uncompressed 16-bit sprites of the same size");
        return;
    }
    auto* pixels = reinterpret_cast<uint16_t*>(sprite->pData);
    const auto* from = reinterpret_cast<const uint16_t*>(source->pData);
    const int32_t count = int32_t(sprite->sWidth) * sprite->sHeight;
    // Length of the zero run ending just before pixel i. It is not reset at row ends, so a gap may
    // continue from one row into the next.
    int32_t run = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (pixels[i] == 0) {
            ++run;
            continue;
        }
        // With n = 2, a run of two zeros is filled and a run of three is left whole. Source pixels
        // that are 0 themselves are copied too and stay gaps.
        if (run > 0 && run <= n)
            std::memcpy(pixels + i - run, from + i - run, size_t(run) * 2);
        run = 0;
    }
}

int32_t clipLineToMap(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t width, int32_t height)
{
    const bool firstInside = insideMap(x1, y1, width, height);
    const bool secondInside = insideMap(x2, y2, width, height);
    if (firstInside && secondInside)
        return 1;
    if (!firstInside && !secondInside)
        return 0;
    // From here one end is inside and the other outside; ix and iy are fixed, while ox and oy are
    // references, so writing them moves the caller's outside end.
    const int32_t ix = firstInside ? x1 : x2;
    const int32_t iy = firstInside ? y1 : y2;
    int32_t& ox = firstInside ? x2 : x1;
    int32_t& oy = firstInside ? y2 : y1;
    // Onto the left or right border, then onto the top or bottom one, along the line.
    const int32_t bx = ox < 1 ? 1 : ox > width - 1 ? width - 1 : ox;
    if (bx != ox) {
        // Has to run before ox is overwritten, as it needs the old slope. On a 100 x 100 map,
        // (50,50) to (150,70) gives bx = 99 and oy = 50 + 49 * 20 / 100 = 59.
        oy = int32_t(iy + int64_t(bx - ix) * (oy - iy) / nonZero(ox - ix));
        ox = bx;
    }
    const int32_t by = oy < 1 ? 1 : oy > height - 1 ? height - 1 : oy;
    if (by != oy) {
        // Starts from the end as the first step left it. The new x lies between ix and the clipped
        // ox, so it cannot leave the map again.
        ox = int32_t(ix + int64_t(by - iy) * (ox - ix) / nonZero(oy - iy));
        oy = by;
    }
    return 1;
}

}  // namespace zq
