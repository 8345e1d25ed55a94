#pragma once
// Sprites built from pictures: frames cut from a strip into the animation table, alpha-table
// entries split off a frame by an alpha picture, and 4444 sprites from a colour and an alpha
// picture (optionally with a light render for shadows).

#include <cstdint>
#include <vector>

#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {

struct AnimTables;
struct GfxPackDirEntry;
struct PUREGFX;

// Cuts count frames lying side by side in an uncompressed 16-bit picture into new sprites at
// table indexes first, first + 1, ...: frame i from (x, top), height rows high. With count + 1
// rising x positions frame i spans positions[i] .. positions[i + 1]; without them every frame is
// frameWidth wide and the first starts at left. The records get only size and pixels (bytes per
// pixel and flags stay 0). Frames outside the picture or the table cut nothing and say so.
bool cutSpriteStrip(AnimTables& tables, const PUREGFX* picture, int32_t count, int32_t first, int32_t top,
                    int32_t height, int32_t frameWidth, int32_t left, const int16_t* positions);

// Splits frame's uncompressed 16-bit sprite by an alpha picture (1 or 2 bytes per pixel, the
// frame's size) into a new alpha-table entry of pairs (pixel, 255 - alpha) twice the frame's
// width: alpha = picture value x percent / 100 (16-bit: its largest 5-bit channel x 8), capped at
// 255 and 0 at or below the threshold. Opaque pixels stay in the frame, transparent ones and
// blended ones leave it. False (nothing changed, the function says why) for wrong input.
bool buildAlphaSprite(AnimTables& tables, const PUREGFX* alpha, int32_t percent, float threshold, int32_t frame,
                      const PixelLayout16& layout = g_pixelLayout16);

// A new 4444 sprite of the colour sprite's colours (top four of each 5-bit channel) and the
// 8-bit alpha picture's alpha (its top four bits), or, with a light picture (a 16-bit render of
// the scene on a plain background of red 25), shadows where the alpha is 0 and the alpha taken
// from the light where it is neither 0 nor 255. Null (the function says why) for wrong input.
PUREGFX* buildAlpha4444(const PUREGFX* colour, const PUREGFX* alpha, const PUREGFX* light,
                        const PixelLayout16& layout = g_pixelLayout16);

// A sprite record of the size with 2 x width x height zeroed pixel bytes; bytes per pixel and
// flags stay 0 for the caller. Null for a negative size.
PUREGFX* pureGfx_newBlank16(int32_t width, int32_t height);
// Compresses an uncompressed 16-bit sprite into a mask stream: the rows and run headers of the
// compressed format, but opaque runs carry no pixel words.
void pureGfx_compressMask(PUREGFX* sprite);

// The index of the pack directory entry whose base name (the name without its extension) is the
// name's, compared without case; a leading "pack(" part up to ")" is dropped first. -1 when
// no entry matches.
int32_t findPackEntry(const char* name, const std::vector<GfxPackDirEntry>& directory);

}  // namespace zq
