#pragma once
// The built-in pixel font: a 5 x 8 glyph bitmap table (ASCII 32 to 126 and the Latin-1 letters of
// the sample texts) rendered at integer scales into the game's font files.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/sprites/puregfx.h"

namespace zq {

// One glyph of the pixel font at a scale: an uncompressed 0555 sprite, white ink on transparent,
// cropped to its ink with the crop's top as vertical offset and one scaled column of left
// bearing; bold smears the ink one scaled column to the right. Null for a code without a glyph
// (the space among them: the font measures it from the letter A).
PureGfxPtr makePixelGlyph(uint8_t code, int32_t scale, bool bold);

// The codes the pixel font has glyphs for.
std::vector<uint8_t> pixelFontCodes();

// Writes every font the game names into <folder>/gfx/fonts; false with the reason in error.
bool writePixelFonts(const std::string& folder, std::string& error);

}  // namespace zq
