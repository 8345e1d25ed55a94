#pragma once
// CPureGfxSplitImg: a picture larger than a texture, cut into square pieces that the texture caches
// can hold. The pieces are the list's sprites, row by row: piece (r, c) is entry r * sCols + c.
// Pixels of a piece outside the source picture belong to the piece all the same.

#include <cstdint>

#include "gfx/sprites/puregfxlist.h"

namespace zq {

// The cropped area of a loaded picture: left, top, width, height.
struct SplitImgCrop {
    int16_t left = 0;
    int16_t top = 0;
    int16_t width = 0;
    int16_t height = 0;
};

class CPureGfxSplitImg : public CPureGfxList {
public:
    CPureGfxSplitImg() = default;
    ~CPureGfxSplitImg() override;

    // Frees every piece (which leaves its texture-cache slot) and empties the grid.
    void release();
    // Cuts an uncompressed 16-bit sprite into compressed pieces of size x size; black and the
    // area outside the picture become the opaque value 1. False, emptied, for any other sprite.
    bool setFromSprite(int32_t size, const PUREGFX* sprite);
    // Loads an image file from the game folder and cuts whole pieces from it; with a crop record
    // the pieces are cut from the area that differs from the top-left pixel, written to the record.
    // With opaque set, transparent pixels become opaque black. False, emptied, when the file
    // cannot be loaded.
    bool load(const char* fileName, int32_t size, SplitImgCrop* crop, bool opaque);

    int16_t sRows = 0;
    int16_t sCols = 0;
    int16_t sPieceSize = 0;
};

}  // namespace zq
