// Split images: cutting sprites and loaded pictures into square pieces.
#include "gfx/sprites/puregfxsplitimg.h"

#include <cstring>

#include "gfx/sprites/tgautility.h"
#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {

namespace {

// Both devices take 32-bit pictures as they are: they go to the 8888 texture caches in 4-byte
// pieces instead of being reduced to 4444 when they are read.
constexpr bool kDisplaySupports32Bit = true;
constexpr int32_t kDisplay1555 = 2;

int16_t pieceCount(int32_t length, int32_t size, bool partial)
{
    return static_cast<int16_t>(length / size + (partial && length % size != 0 ? 1 : 0));
}

// Replaces every pixel of value 0 by the value given (16-bit pieces) or by opaque black (32-bit).
void makeOpaque(PUREGFX* piece, uint16_t value16)
{
    const int32_t count = piece->sWidth * piece->sHeight;
    if (piece->sBpp == 2) {
        auto* pixels = reinterpret_cast<uint16_t*>(piece->pData);
        for (int32_t i = 0; i < count; ++i)
            if (pixels[i] == 0)
                pixels[i] = value16;
    } else if (piece->sBpp == 4) {
        auto* pixels = reinterpret_cast<uint32_t*>(piece->pData);
        for (int32_t i = 0; i < count; ++i)
            if (pixels[i] == 0)
                pixels[i] = 0xFF000000u;
    }
}

uint32_t pixelAt(const PUREGFX* picture, int32_t index)
{
    uint32_t value = 0;
    std::memcpy(&value, picture->pData + static_cast<size_t>(index) * picture->sBpp, static_cast<size_t>(picture->sBpp));
    return value;
}

// The area spanned by the first and the last pixel, in row order, that differ from the top-left
// one; false when every pixel equals it.
bool findCrop(const PUREGFX* picture, SplitImgCrop& crop)
{
    const int32_t count = picture->sWidth * picture->sHeight;
    if (count <= 0)
        return false;
    const uint32_t background = pixelAt(picture, 0);
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < count; ++i)
        if (pixelAt(picture, i) != background) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return false;
    const int32_t w = picture->sWidth;
    crop.left = static_cast<int16_t>(first % w);
    crop.top = static_cast<int16_t>(first / w);
    crop.width = static_cast<int16_t>(last % w - first % w + 1);
    crop.height = static_cast<int16_t>(last / w - first / w + 1);
    return true;
}

PUREGFX* cutPiece(const PUREGFX* picture, int32_t left, int32_t top, int32_t size)
{
    const PureGfxRect rect{left, top, left + size - 1, top + size - 1};
    return pureGfx_copy(picture, &rect, false);
}

}  // namespace

CPureGfxSplitImg::~CPureGfxSplitImg()
{
    release();
}

void CPureGfxSplitImg::release()
{
    freeAll();
    sRows = sCols = sPieceSize = 0;
}

bool CPureGfxSplitImg::setFromSprite(int32_t size, const PUREGFX* sprite)
{
    release();
    if (!sprite || size <= 0 || !(sprite->usFlags & PGA_FORMAT16BIT) || (sprite->usFlags & PGA_COMPRESSED) ||
        sprite->sBpp != 2)
        return false;
    sCols = pieceCount(sprite->sWidth, size, true);
    sRows = pieceCount(sprite->sHeight, size, true);
    sPieceSize = static_cast<int16_t>(size);
    for (int32_t r = 0; r < sRows; ++r)
        for (int32_t c = 0; c < sCols; ++c) {
            PUREGFX* piece = cutPiece(sprite, c * size, r * size, size);
            makeOpaque(piece, 1);
            pureGfx_compress(piece);
            piece->usFlags |= PGA_PIECE;
            setAt(static_cast<size_t>(r * sCols + c), piece);
        }
    return true;
}

bool CPureGfxSplitImg::load(const char* fileName, int32_t size, SplitImgCrop* crop, bool opaque)
{
    release();
    if (!fileName || size <= 0)
        return false;
    PureGfxPtr picture(pureGfx_alloc());
    const uint32_t options = kDisplaySupports32Bit ? TGA_24TO16 : TGA_24TO16 | TGA_32TO4444;
    CTGAUtility tga;
    if (!tga.load(fileName, picture.get(), options))
        return false;
    const int32_t display = g_pixelLayout16.selector;
    if (picture->sBpp == 1)
        pureGfx_convertTo16(picture.get(), false);
    else if (picture->sBpp == 2 && (picture->usFlags & PGA_FORMAT0555))
        pureGfx_convertToDisplay(picture.get(), display);

    SplitImgCrop area{0, 0, picture->sWidth, picture->sHeight};
    if (crop) {
        findCrop(picture.get(), area);
        *crop = area;
    }
    sCols = pieceCount(area.width, size, false);
    sRows = pieceCount(area.height, size, false);
    sPieceSize = static_cast<int16_t>(size);
    const uint16_t opaqueValue = display == kDisplay1555 ? 0x8001 : 1;
    for (int32_t r = 0; r < sRows; ++r)
        for (int32_t c = 0; c < sCols; ++c) {
            PUREGFX* piece = cutPiece(picture.get(), area.left + c * size, area.top + r * size, size);
            if (opaque)
                makeOpaque(piece, opaqueValue);
            // 4-byte pieces stay uncompressed: only 16-bit sprites have a compressed form.
            if (piece->sBpp == 2)
                pureGfx_compress(piece);
            piece->usFlags |= PGA_PIECE;
            setAt(static_cast<size_t>(r * sCols + c), piece);
        }
    return true;
}

}  // namespace zq
