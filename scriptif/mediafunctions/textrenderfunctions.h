#pragma once
// font::renderTo: a text drawn with one of the standard fonts into a two-dimensional script array.

#include "zqscript_lib/script.h"

#include <cstdint>

namespace zq {

class CFont;
class CMemRectBuffer;

// The standard font of a script's font number: 0 "fnt_tiny", 1 "fnt_small", 2 "fnt_ingame",
// 3 "fnt_ingame_bold", 4 "fnt_system", any other "fnt_ig0".
const char* renderFontName(int32_t number);

// Draws the text's glyphs into the 16-bit grid from (0, 0): a newline goes back to x 0 one line
// height lower, every other character advances by its width. Pixels outside the grid are cut.
void renderTextToGrid(const CFont& font, const char* text, CMemRectBuffer& grid);

// The callback of font::renderTo by its script name; null for other names.
ScriptCommandCallback TextRenderFunction(const char* name);

}  // namespace zq
