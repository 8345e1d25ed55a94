#pragma once
// PUREGFX: the in-memory record of every 2-D picture, its pixel format flags and the pureGfx_
// sprite utilities (creation, compression, conversions, derived sprites, min-tile operations).
//
// A sprite owns its pixel block (pData, lSize bytes, allocated with std::malloc); records are
// made by pureGfx_new or pureGfx_alloc and released by pureGfx_free. The three cache links belong
// to the texture caches: nothing here sets them, and none of them ever reaches a file.
//
// Compressed stream (PGA_COMPRESSED, 16-bit sprites), little-endian 32-bit words: per row a row
// record (its byte length, then runs covering sWidth pixels: 2n = n transparent pixels, 1 + 2n =
// n opaque pixels that follow two per word, an odd run padded with 0), then one zero word.

#include <cstdint>
#include <memory>

namespace zq {

class CGfxCachePureGfx;
struct GfxCacheSlot;

enum : uint16_t {
    PGA_FORMAT0555 = 0x0001,
    PGA_FORMAT0565 = 0x0002,
    PGA_FORMAT0655 = 0x0004,
    PGA_FORMAT1555 = 0x0008,
    PGA_FORMAT4444 = 0x0010,
    PGA_FORMAT8BIT = 0x0020,
    PGA_FORMAT16BIT = 0x0040,
    PGA_FORMAT24BIT = 0x0080,
    PGA_COMPRESSED = 0x0100,
    PGA_FORMAT32BIT = 0x0200,
    PGA_INBLOCK = 0x4000,  // record and pixels live in a graphics list's block, freed with it
    PGA_PIECE = 0x8000,
};

// The bits a format conversion keeps besides the ones it sets.
inline constexpr uint16_t kPgaKeepMask = 0xFD00;

struct PUREGFX {
    int16_t sBpp = 0;
    int16_t sWidth = 0;
    int16_t sHeight = 0;
    int16_t sFullWidth = 0;
    int16_t sOffX = 0;
    int16_t sOffY = 0;
    int32_t lSize = 0;
    uint8_t* pData = nullptr;
    // Texture-cache links: the slot record, the cache and the slot number.
    GfxCacheSlot* lCacheTex = nullptr;
    CGfxCachePureGfx* pCache = nullptr;
    uint16_t sCacheSlot = 0;
    uint16_t usFlags = 0;
};

// An inclusive rectangle of pixels.
struct PureGfxRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Owning handle for code that keeps a sprite only for a while.
struct PureGfxDeleter {
    void operator()(PUREGFX* sprite) const;
};
using PureGfxPtr = std::unique_ptr<PUREGFX, PureGfxDeleter>;

class CGfxUtility {
public:
    virtual ~CGfxUtility() = default;
};

class CGfxUtilityJpeg : public CGfxUtility {
public:
    ~CGfxUtilityJpeg() override = default;
};

// Creation and release.
PUREGFX* pureGfx_new(int32_t bytesPerPixel, int32_t width, int32_t height, uint8_t* pixels = nullptr);
PUREGFX* pureGfx_alloc();
void pureGfx_free(PUREGFX*& sprite);
void pureGfx_delete(PUREGFX* sprite, bool freePixels);
// Frees the pixels and empties the size fields (the record stays).
void pureGfx_clearPixels(PUREGFX* sprite);
// Replaces the pixel block by one the sprite takes over.
void pureGfx_setPixels(PUREGFX* sprite, uint8_t* pixels, int32_t size);
void pureGfx_setFormat(PUREGFX* sprite, uint16_t flags);
bool pureGfx_lacksFormat(const PUREGFX* sprite, uint16_t mask);
// A pixel block of the given size from std::malloc, zero-filled; null for a negative size.
uint8_t* pureGfx_allocPixels(int32_t size);

// Compression and copying.
void pureGfx_compress(PUREGFX* sprite);
PUREGFX* pureGfx_copy(const PUREGFX* sprite, const PureGfxRect* rect, bool compress);
bool pureGfx_getBounds(const PUREGFX* sprite, PureGfxRect& out);
void pureGfx_crop(PUREGFX* sprite);

// Pixel format conversions (in place; nothing happens for sBpp other than 2).
void pureGfx_convert555to655(PUREGFX* sprite);
void pureGfx_convert555to565(PUREGFX* sprite);
void pureGfx_convert555to1555(PUREGFX* sprite);
void pureGfx_convert565to555(PUREGFX* sprite);
void pureGfx_convert655to555(PUREGFX* sprite);
void pureGfx_convert555Pixels(PUREGFX* sprite, uint16_t oldValue, uint16_t newValue);
void pureGfx_convert1555to4444(PUREGFX* sprite);
void pureGfx_convert555to4444(const PUREGFX* alpha, PUREGFX* colour);
void pureGfx_check4444(PUREGFX* sprite);
void pureGfx_convertTo16(PUREGFX* sprite, bool dither);
void pureGfx_convert555to8(PUREGFX* sprite);
int32_t pureGfx_expand555to888(const PUREGFX* sprite, uint8_t* destination);
// Converts a 0555 sprite to a display format (0 = 0655, 1 = 0565, 2 = 1555).
void pureGfx_convertToDisplay(PUREGFX* sprite, int32_t displayFormat);

// Derived sprites.
PUREGFX* pureGfx_createMask(const PUREGFX* sprite);
uint16_t pureGfx_blockAverage555(const PUREGFX* sprite, int32_t x, int32_t y, int32_t size);
void pureGfx_shrink555(PUREGFX* sprite, int32_t factor);
void pureGfx_addBorder(PUREGFX* sprite);
PUREGFX* pureGfx_createRenderShadow555(const PUREGFX* shadow, const PUREGFX* original);
PUREGFX* pureGfx_createDelta555(const PUREGFX* original, const PUREGFX* changed, int32_t tolerance);
const PureGfxRect* pureGfx_findMarkerRect(const PUREGFX* sprite, int32_t n, uint16_t topMarker, uint16_t bottomMarker);

// Min-tile operations on large 16-bit pictures cut into 32 x 32 tiles.
bool pureGfxMinTile555_checkIfOpaque(const PUREGFX* alpha, int32_t tile);
bool pureGfxMinTile555_checkIfEmpty(const PUREGFX* alpha, int32_t tile, const PUREGFX* colour);
void pureGfxMinTile555_convertTo4444(PUREGFX* sprite, int32_t tile);

}  // namespace zq
