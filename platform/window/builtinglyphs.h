#pragma once
// The built-in pixel glyphs: a 5 x 8 bitmap for ASCII 32 to 126 and the Latin-1 letters of the
// sample texts. The platform layer draws its tool windows' texts with them (there is no game
// font before the game's data is loaded), and the tools render the game's font files from them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zq::platform {

inline constexpr int32_t kGlyphColumns = 5;
inline constexpr int32_t kGlyphRows = 8;
// The advance of a glyph in a line of text: its columns and one blank column.
inline constexpr int32_t kGlyphAdvance = kGlyphColumns + 1;

// Five column bytes per glyph, bit 0 the top row; row 7 holds the descenders.
struct GlyphBits {
    uint8_t code;
    std::array<uint8_t, kGlyphColumns> columns;
};

// The glyph of a code; null for a code without one (the space among them).
const GlyphBits* findBuiltinGlyph(uint8_t code);
// Every glyph, in code order.
const std::vector<GlyphBits>& builtinGlyphs();

// Calls plot(x, y) for every ink pixel of a line of text at (x, y), glyph after glyph at
// kGlyphAdvance pixels; codes without a glyph leave their room blank. Answers the width drawn.
template <typename Plot>
int32_t forEachTextPixel(const std::string& text, int32_t x, int32_t y, Plot plot)
{
    int32_t left = x;
    for (const char c : text) {
        if (const GlyphBits* glyph = findBuiltinGlyph(uint8_t(c)))
            for (int32_t column = 0; column < kGlyphColumns; ++column)
                for (int32_t row = 0; row < kGlyphRows; ++row)
                    if (glyph->columns[size_t(column)] & (1u << row))
                        plot(left + column, y + row);
        left += kGlyphAdvance;
    }
    return left - x;
}

}  // namespace zq::platform
