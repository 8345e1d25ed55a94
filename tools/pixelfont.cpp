// The built-in pixel font and the game's font files made from it.
#include "tools/pixelfont.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "gfx/fonts/fontfile.h"
#include "platform/window/builtinglyphs.h"

namespace zq {

namespace {

// Makes the game's font files from the platform's built-in glyph bitmaps. writePixelFonts goes
// through the game's font names; for each, fontFor picks a scale and weight, and writeFont has
// makePixelGlyph draw every built-in code as a trimmed, enlarged sprite before the font file is
// written. In the bitmaps each byte is a column, and bit r of it is row r counted from the top.
constexpr int32_t kColumns = platform::kGlyphColumns;
constexpr int32_t kRows = platform::kGlyphRows;
constexpr uint16_t kInk = 0x7FFF;

using platform::GlyphBits;

// The glyph's columns, smeared one column to the right when bold (six columns then).
std::array<uint8_t, kColumns + 1> inkColumns(const GlyphBits& g, bool bold)
{
    std::array<uint8_t, kColumns + 1> ink{};
    for (int32_t c = 0; c < kColumns; ++c) {
        ink[c] |= g.columns[c];
        // Or-ing keeps the next column's own ink, so bold strokes widen without erasing anything.
        if (bold)
            ink[c + 1] |= g.columns[c];
    }
    return ink;
}

struct Fonts {
    const char* name;
    int32_t scale;
    bool bold;
};

// A name outside the table must be "fnt_ig" and a number, otherwise stoi throws. In that case the
// result points into the caller's string and is valid only as long as it.
Fonts fontFor(const std::string& name)
{
    static const Fonts kNamed[] = {{"fnt_system", 2, false}, {"fnt_small", 1, false}, {"fnt_tiny", 1, false},
                                   {"fnt_ingame", 2, false}, {"fnt_ingame_bold", 2, true}, {"fnt_dialog", 2, false},
                                   {"fnt_digital", 3, false}};
    for (const Fonts& f : kNamed)
        if (name == f.name)
            return f;
    // "fnt_ig<n>": growing with the number, four sizes of four.
    const int32_t n = std::stoi(name.substr(6));
    // Integer division steps the scale: 0 to 3 give 1, 4 to 7 give 2.
    return {name.c_str(), 1 + n / 4, false};
}

bool writeFont(const std::string& folder, const std::string& name)
{
    const Fonts font = fontFor(name);
    // Owns the sprites until the file is written, since the glyph entries hold bare pointers to
    // them.
    std::vector<PureGfxPtr> sprites;
    std::vector<FontGlyphSource> glyphs;
    for (uint8_t code : pixelFontCodes()) {
        sprites.push_back(makePixelGlyph(code, font.scale, font.bold));
        glyphs.push_back({code, sprites.back().get()});
    }
    return writeFontFile(fontFilePath(folder, name).c_str(), glyphs);
}

}  // namespace

std::vector<uint8_t> pixelFontCodes()
{
    std::vector<uint8_t> codes;
    for (const GlyphBits& g : platform::builtinGlyphs())
        codes.push_back(g.code);
    return codes;
}

PureGfxPtr makePixelGlyph(uint8_t code, int32_t scale, bool bold)
{
    const GlyphBits* bits = platform::findBuiltinGlyph(code);
    if (!bits || scale < 1)
        return nullptr;
    const auto ink = inkColumns(*bits, bold);
    // The bounds start inside out, so the first inked pixel sets all four; right stays -1 for a
    // glyph without ink, which yields null.
    int32_t left = kColumns + 1, right = -1, top = kRows, bottom = -1;
    for (int32_t c = 0; c <= kColumns; ++c)
        for (int32_t r = 0; r < kRows; ++r)
            if (ink[c] & (1u << r)) {
                left = std::min(left, c);
                right = std::max(right, c);
                top = std::min(top, r);
                bottom = std::max(bottom, r);
            }
    if (right < 0)
        return nullptr;
    // Both edges count: ink in columns 1 to 3 at scale 2 is (3 - 1 + 1) * 2 = 6 pixels wide.
    const int32_t width = (right - left + 1) * scale;
    const int32_t height = (bottom - top + 1) * scale;
    PureGfxPtr sprite(pureGfx_new(2, width, height));
    auto* pixels = reinterpret_cast<uint16_t*>(sprite->pData);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (ink[left + x / scale] & (1u << (top + y / scale)))
                pixels[y * width + x] = kInk;
    sprite->sOffX = static_cast<int16_t>(scale);
    // Restores the blank rows trimmed off above the ink, so that glyphs of different heights keep
    // their place on the line.
    sprite->sOffY = static_cast<int16_t>(top * scale);
    return sprite;
}

bool writePixelFonts(const std::string& folder, std::string& error)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(folder) / "gfx" / "fonts", ignored);
    // Stops at the first font that fails; those already written stay in the folder.
    for (const std::string& name : gameFontNames())
        if (!writeFont(folder, name)) {
            error = "cannot write the font " + fontFilePath(folder, name);
            return false;
        }
    return true;
}

}  // namespace zq
