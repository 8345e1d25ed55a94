#pragma once
// Font files: chunk files whose "[TGAs]" chunk holds "[CharSet]", one TGA chunk record per glyph,
// and "[ftIdx]", a parallel sequence of chunks each holding a sub-chunk whose first two bytes are
// the glyph's character code (unsigned 16-bit, little-endian).

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/sprites/puregfx.h"

namespace zq {

class CPureGfxList;

struct FontGlyphSource {
    uint16_t code = 0;
    const PUREGFX* glyph = nullptr;  // uncompressed 16-bit 0555
};

// Reads the glyphs of a font file into the list at their codes, converted to the display format
// (0 = 0655, 1 = 0565, 2 = 1555) and compressed. The two sequences are walked side by side and the
// shorter one ends the reading. A code above 255 or a second glyph for a code is skipped with a log
// line naming the file. False, with a log line, when the file or its chunks cannot be read;
// glyphs read before stay in the list.
bool loadFontFile(const char* path, CPureGfxList& list, int32_t displayFormat);

// The names of the fonts the game draws with: "fnt_system", "fnt_small", "fnt_tiny", "fnt_ingame",
// "fnt_ingame_bold", "fnt_dialog", "fnt_digital" and the in-game sizes "fnt_ig0" to "fnt_ig15".
const std::vector<std::string>& gameFontNames();
// Where the sample folder keeps the font of that name: <folder>/gfx/fonts/<name>.fnt.
std::string fontFilePath(const std::string& folder, const std::string& name);

// Writes a font file (replacing the path only when the whole file was written).
bool writeFontFile(const char* path, const std::vector<FontGlyphSource>& glyphs);

}  // namespace zq
