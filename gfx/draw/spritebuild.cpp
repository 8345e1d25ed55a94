// Frames cut from strips, alpha-table entries and 4444 sprites.
#include "gfx/draw/spritebuild.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "gfx/draw/pixel16.h"
#include "gfx/packs/gfxlist.h"
#include "gfx/packs/gfxpack.h"
#include "gfx/sprites/puregfx.h"
#include "zqgen_lib/diagnostics/message.h"

namespace zq {

namespace {

// The guard before pixel data is indexed directly. The size check makes sure pData covers every
// row, and compressed sprites are refused because their data is a run stream, not an array of
// pixels.
bool isPlain(const PUREGFX* sprite, int32_t bytesPerPixel)
{
    return sprite && sprite->sBpp == bytesPerPixel && !(sprite->usFlags & PGA_COMPRESSED) && sprite->pData &&
           sprite->lSize >= bytesPerPixel * int32_t(sprite->sWidth) * sprite->sHeight;
}

// Reads both records without a null check, so callers run isPlain on them first, which the order
// of their || conditions ensures.
bool sameSize(const PUREGFX* a, const PUREGFX* b)
{
    return a->sWidth == b->sWidth && a->sHeight == b->sHeight;
}

// Gives a view into the sprite's own data, which is valid only while the sprite keeps that data.
const uint16_t* pixels16(const PUREGFX* sprite)
{
    return reinterpret_cast<const uint16_t*>(sprite->pData);
}

// The three 5-bit channels of a pixel of the layout.
struct Channels {
    int32_t c[3];
};

// Red and green are shifted down to start at bit 0; blue is only masked, which relies on the
// layout keeping blue in the lowest bits.
Channels channelsOf(uint16_t pixel, const PixelLayout16& layout)
{
    return {{int32_t((pixel & layout.redMask) >> layout.redShift), int32_t((pixel & layout.greenMask) >> layout.greenShift),
             int32_t(pixel & layout.blueMask)}};
}

// The slot takes over the new sprite and its former one is released. The comparison keeps a sprite
// that is already in the slot from being freed and then stored again.
void replace(PUREGFX*& slot, PUREGFX* sprite)
{
    if (slot != sprite)
        pureGfx_free(slot);
    slot = sprite;
}

// Halving drops the lowest bit of each 5-bit channel. Alpha 15 with channels 31, 16 and 1 gives
// 0xFF80. Alpha must already be 0 to 15.
uint16_t pack4444(int32_t alpha, const Channels& colour)
{
    return uint16_t(alpha << 12 | (colour.c[0] >> 1) << 8 | (colour.c[1] >> 1) << 4 | colour.c[2] >> 1);
}

}  // namespace

bool cutSpriteStrip(AnimTables& tables, const PUREGFX* picture, int32_t count, int32_t first, int32_t top,
                    int32_t height, int32_t frameWidth, int32_t left, const int16_t* positions)
{
    if (!isPlain(picture, 2) || count < 1) {
        errorBox("cutSpriteStrip: needs an uncompressed 16-bit picture and at least one frame");
        return false;
    }
    // Subtracting count from the table size, instead of adding it to first, avoids an overflow for
    // large arguments.
    if (first < 0 || first > kAnimTableSize - count) {
        errorBox("cutSpriteStrip: table indexes %d .. %d lie outside the table", int(first), int(first + count - 1));
        return false;
    }
    // One entry more than there are frames: the last is the right edge of the last frame, so a
    // width is the difference of two neighbours.
    std::vector<int32_t> starts(size_t(count) + 1);
    for (int32_t i = 0; i <= count; ++i)
        starts[size_t(i)] = positions ? positions[i] : left + i * frameWidth;
    // Finding a neighbour pair where the left is greater or equal means a frame of zero or
    // negative width. Since the starts strictly rise, checking just the first and last against the
    // picture covers those between.
    const bool rising = std::adjacent_find(starts.begin(), starts.end(), std::greater_equal<int32_t>()) == starts.end();
    if (!rising || starts.front() < 0 || starts.back() > picture->sWidth || top < 0 || height < 1 ||
        top + height > picture->sHeight) {
        errorBox("cutSpriteStrip: frames must rise and lie inside the %dx%d picture", int(picture->sWidth),
                 int(picture->sHeight));
        return false;
    }
    // All checks are done by now, so a refused call has not touched the table.
    const ConstBuffer16 source{pixels16(picture), picture->sWidth, picture->sHeight};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t width = starts[size_t(i) + 1] - starts[size_t(i)];
        PUREGFX* sprite = pureGfx_alloc();
        sprite->sWidth = int16_t(width);
        sprite->sHeight = int16_t(height);
        sprite->sFullWidth = int16_t(width);
        const int32_t size = 2 * width * height;
        pureGfx_setPixels(sprite, pureGfx_allocPixels(size), size);
        // The new sprite is exactly the size of the frame and the frame lies inside the picture,
        // so the clipping in the blit removes nothing.
        blitRect16Pairs({reinterpret_cast<uint16_t*>(sprite->pData), width, height}, 0, 0, source, starts[size_t(i)],
                        top, width, height);
        // Releases the slot's old sprite while later frames still read the picture, so the picture
        // must not itself be in one of the target slots.
        replace(tables.sprites[first + i], sprite);
    }
    return true;
}

bool buildAlphaSprite(AnimTables& tables, const PUREGFX* alpha, int32_t percent, float threshold, int32_t frame,
                      const PixelLayout16& layout)
{
    if (frame < 0 || frame >= kAnimTableSize) {
        errorBox("buildAlphaSprite: frame %d lies outside the table", int(frame));
        return false;
    }
    PUREGFX* sprite = tables.sprites[frame];
    if (!isPlain(sprite, 2)) {
        errorBox("buildAlphaSprite: frame %d is not an uncompressed 16-bit sprite", int(frame));
        return false;
    }
    if (!alpha || !(isPlain(alpha, 1) || isPlain(alpha, 2)) || !sameSize(alpha, sprite)) {
        errorBox("buildAlphaSprite: the alpha picture of frame %d must be of 1 or 2 bytes per pixel and %dx%d",
                 int(frame), int(sprite->sWidth), int(sprite->sHeight));
        return false;
    }
    const int32_t width = sprite->sWidth;
    const int32_t count = width * sprite->sHeight;
    // Two 16-bit words for each frame pixel: word 2i is the colour and word 2i + 1 the inverted
    // alpha.
    PUREGFX* pairs = pureGfx_new(2, 2 * width, sprite->sHeight);
    auto* out = reinterpret_cast<uint16_t*>(pairs->pData);
    auto* pixels = reinterpret_cast<uint16_t*>(sprite->pData);
    // The fraction is cut off, so a threshold of 12.9 acts as 12 and an alpha of 13 still counts.
    const int32_t floor = int32_t(threshold);
    for (int32_t i = 0; i < count; ++i) {
        int32_t t;
        if (alpha->sBpp == 1) {
            // An alpha byte of 200 at 50 percent gives 100, and so 155 is stored in the pair.
            t = alpha->pData[i] * percent / 100;
        } else {
            const Channels c = channelsOf(pixels16(alpha)[i], layout);
            // Scales the brightest 5-bit channel towards the byte range: 31 becomes 248, so at 100
            // percent such a pixel is still stored as blended, with 7.
            t = std::max({c.c[0], c.c[1], c.c[2]}) * 8 * percent / 100;
        }
        t = std::min(t, 255);
        if (t <= floor)
            t = 0;
        // Three cases follow from m: 0 is opaque and the pixel stays in the frame, 255 is
        // transparent and the pixel is only cleared, and anything between moves into the pair and
        // is then cleared.
        const int32_t m = 255 - t;
        if (m == 0)
            continue;
        if (m != 255) {
            // A colour of 0 would read as transparent, so black is stored as the darkest blue
            // instead.
            out[2 * i] = pixels[i] ? pixels[i] : layout.blueUnit;
            out[2 * i + 1] = uint16_t(m);
        }
        pixels[i] = 0;
    }
    // The slot is changed only after the whole frame has been split, and the table owns the pairs
    // from here on.
    replace(tables.alphas[frame], pairs);
    return true;
}

PUREGFX* buildAlpha4444(const PUREGFX* colour, const PUREGFX* alpha, const PUREGFX* light, const PixelLayout16& layout)
{
    if (!isPlain(colour, 2) || !isPlain(alpha, 1) || !sameSize(colour, alpha) ||
        (light && (!isPlain(light, 2) || !sameSize(colour, light)))) {
        errorBox("buildAlpha4444: needs a 16-bit colour sprite, an 8-bit alpha picture and an optional 16-bit light "
                 "picture, uncompressed and of one size");
        return nullptr;
    }
    constexpr int32_t kBackgroundRed = 25;
    PUREGFX* result = pureGfx_new(2, colour->sWidth, colour->sHeight);
    result->usFlags = PGA_FORMAT4444;
    auto* out = reinterpret_cast<uint16_t*>(result->pData);
    const int32_t count = int32_t(colour->sWidth) * colour->sHeight;
    for (int32_t i = 0; i < count; ++i) {
        const Channels c = channelsOf(pixels16(colour)[i], layout);
        const int32_t a = alpha->pData[i];
        if (!light) {
            out[i] = pack4444(a >> 4, c);
            continue;
        }
        const Channels l = channelsOf(pixels16(light)[i], layout);
        // Here the colour sprite is ignored and just a black shadow can result. The darker the
        // light's red is below 25, the stronger the shadow: red 13 gives 12 / 1.667 = 7.2, stored
        // as 0x7000.
        if (a == 0) {
            if (l.c[0] < kBackgroundRed)
                out[i] = uint16_t(int32_t(float(kBackgroundRed - l.c[0]) / (25.0f / 15.0f)) << 12);
            continue;
        }
        // A fully opaque pixel keeps full alpha whatever the light picture shows.
        if (a == 255) {
            out[i] = pack4444(15, c);
            continue;
        }
        // The strongest colour channel is compared with the same channel of the light; on a tie
        // the first of red, green and blue is taken.
        const int k = int(std::max_element(c.c, c.c + 3) - c.c);
        // Colour 12 against light 20 gives 1 - 8 / 25 = 0.68, and so alpha 10. A light darker than
        // the colour is capped at 1, and a difference above 25 turns negative and is clamped to 0
        // below.
        const float v = std::min(1.0f, 1.0f - float(l.c[k] - c.c[k]) / 25.0f);
        out[i] = pack4444(std::clamp(int32_t(15.0f * v), 0, 15), c);
    }
    return result;
}

PUREGFX* pureGfx_newBlank16(int32_t width, int32_t height)
{
    // The upper limit matches the 16-bit size fields and also keeps the byte count in range: 2 x
    // 32767 x 32767 = 2147352578 still fits an int32_t.
    if (width < 0 || height < 0 || width > INT16_MAX || height > INT16_MAX)
        return nullptr;
    PUREGFX* sprite = pureGfx_alloc();
    sprite->sWidth = int16_t(width);
    sprite->sHeight = int16_t(height);
    const int32_t size = 2 * width * height;
    pureGfx_setPixels(sprite, pureGfx_allocPixels(size), size);
    return sprite;
}

void pureGfx_compressMask(PUREGFX* sprite)
{
    if (!sprite)
        return;
    if (!isPlain(sprite, 2)) {
        errorBox("pureGfx_compressMask: wrong format, expected an uncompressed 2 byte sized sprite...");
        return;
    }
    const int32_t width = sprite->sWidth;
    const int32_t height = sprite->sHeight;
    const uint16_t* pixels = pixels16(sprite);
    // The stream is built apart from the sprite because the loop reads the old pixels until the
    // last row.
    std::vector<uint32_t> stream;
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* row = pixels + size_t(y) * size_t(width);
        // Remembers where the row's length word goes, as its value is known only after the runs.
        // An index is kept because push_back may move the vector's storage.
        const size_t lengthAt = stream.size();
        stream.push_back(0);
        // Runs of 2n transparent or 1 + 2n opaque pixels, headers only.
        for (int32_t x = 0; x < width;) {
            const bool opaque = row[x] != 0;
            int32_t n = 0;
            while (x < width && (row[x] != 0) == opaque) {
                ++n;
                ++x;
            }
            stream.push_back(uint32_t(2 * n + (opaque ? 1 : 0)));
        }
        // The length is in bytes and counts its own word. A row of two transparent and three
        // opaque pixels gives the words 12, 4, 7.
        stream[lengthAt] = uint32_t((stream.size() - lengthAt) * 4);
    }
    // A zero word ends the stream; no row length can be 0, since each counts at least its own 4
    // bytes.
    stream.push_back(0);
    const int32_t bytes = int32_t(stream.size() * 4);
    uint8_t* data = pureGfx_allocPixels(bytes);
    // Little-endian words, as the compressed format stores them.
    for (size_t i = 0; i < stream.size(); ++i)
        for (int b = 0; b < 4; ++b)
            data[i * 4 + size_t(b)] = uint8_t(stream[i] >> (8 * b));
    pureGfx_setPixels(sprite, data, bytes);
    // From now on isPlain refuses the sprite, so a second call reports an error instead of reading
    // the stream as pixels.
    sprite->usFlags |= PGA_COMPRESSED;
}

int32_t findPackEntry(const char* name, const std::vector<GfxPackDirEntry>& directory)
{
    if (!name)
        return -1;
    std::string wanted = name;
    const size_t open = wanted.find('(');
    // Everything up to the first parenthesis is dropped, whatever the word before it. Without a
    // closing one the rest of the name is used.
    if (open != std::string::npos) {
        const size_t close = wanted.find(')', open + 1);
        wanted = wanted.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    upperAscii(wanted);
    for (size_t i = 0; i < directory.size(); ++i) {
        // Only the directory name loses its extension, from its last dot on; a name without a dot
        // is kept whole. So "pack(hero)" finds "Hero.pcx", but "hero.pcx" as the wanted name does
        // not.
        std::string base = directory[i].name.substr(0, directory[i].name.rfind('.'));
        upperAscii(base);
        if (base == wanted)
            return int32_t(i);
    }
    return -1;
}

}  // namespace zq
