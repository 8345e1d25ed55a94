// font::renderTo: the glyphs of a standard font drawn into a 16-bit grid, then copied into the
// cells of a script's dimarray.
#include "scriptif/mediafunctions/textrenderfunctions.h"

#include "gfx/fonts/font.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/puregfxstream.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptvardimarray.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zq {

namespace {

// The position in this array is the font number scripts pass, so reordering or inserting entries
// changes what existing scripts draw.
constexpr std::array<const char*, 5> kNumberedFonts{"fnt_tiny", "fnt_small", "fnt_ingame", "fnt_ingame_bold",
                                                    "fnt_system"};
constexpr const char* kOtherFont = "fnt_ig0";

// The index counts pixels, not bytes. The low byte comes first, so bytes 0x34 0x12 give 0x1234 on
// any host and at any alignment.
uint16_t pixelAt(const uint8_t* pixels, int32_t index)
{
    return uint16_t(pixels[index * 2] | pixels[index * 2 + 1] << 8);
}

// One glyph's opaque pixels at (x, y) plus its offsets; 16-bit glyphs, packed or plain.
void drawGlyph(const PUREGFX* glyph, int32_t x, int32_t y, CMemRectBuffer& grid)
{
    // Missing glyphs draw nothing, but renderTextToGrid still advances by the character's width.
    if (!glyph || !glyph->pData || glyph->sBpp != 2)
        return;
    const int32_t left = x + glyph->sOffX;
    const int32_t top = y + glyph->sOffY;
    // Clipping is done pixel by pixel, since offsets can push a glyph partly over any edge of the
    // grid.
    auto put = [&grid](int32_t px, int32_t py, uint16_t value) {
        if (grid.isInside(px, py))
            grid.set(px, py, value);
    };
    if (glyph->usFlags & PGA_COMPRESSED) {
        // Packed glyphs hold only runs of pixels to draw, so unlike the plain path below there is
        // no test for 0 here.
        pureGfxStream_forEachRun(glyph, [&](int32_t row, int32_t at, int32_t count, const uint8_t* pixels) {
            for (int32_t i = 0; i < count; ++i)
                put(left + at + i, top + row, pixelAt(pixels, i));
        });
        return;
    }
    const int32_t stride = glyph->sWidth;
    // Two bytes per pixel: a 16 by 12 glyph needs 384 bytes. A glyph whose data is shorter is
    // skipped before any pixel is read.
    const int64_t needed = int64_t(stride) * glyph->sHeight * 2;
    if (stride <= 0 || glyph->sHeight <= 0 || needed > glyph->lSize)
        return;
    for (int32_t row = 0; row < glyph->sHeight; ++row) {
        for (int32_t col = 0; col < stride; ++col) {
            const uint16_t value = pixelAt(glyph->pData, row * stride + col);
            if (value != 0)
                put(left + col, top + row, value);
        }
    }
}

// (fontno, dimarray&, str): leaves the result as it was.
bool cmdRenderTo(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // Zero ends the call with true and a negative state with false; only a positive state goes on
    // to the drawing.
    const int state = scriptCommandPrologue("(fontno,dimarray&,str)", {"*,dimarray&,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* array = dynamic_cast<CScriptVarDimArray*>(scriptParamVar(call->getParam(1)));
    if (!array)
        return true;
    const int32_t width = std::max(array->size1, 0);
    const int32_t height = std::max(array->size2, 0);
    CMemRectBuffer grid;
    grid.create16(width, height);
    // Cleared before the font lookup, so without a font the script gets an array of zeros and not
    // its old contents.
    std::fill(array->cells.begin(), array->cells.end(), 0);
    if (const CFont* font = gameFont(renderFontName(call->getParam(0)->getValue())))
        renderTextToGrid(*font, scriptParamText(call->getParam(2)), grid);
    // The smaller of both counts bounds the copy, so neither the array nor the grid is overrun.
    const size_t count = std::min(array->cells.size(), size_t(width) * size_t(height));
    const auto* cells = static_cast<const int16_t*>(grid.getCells());
    // Cells are read as signed 16-bit values: a pixel of 0xF800 is read as -2048.
    for (size_t i = 0; i < count; ++i)
        array->cells[i] = cells[i];
    return true;
}

constexpr ScriptFunctionEntry kCommands[] = {{"font::renderTo", cmdRenderTo}};

}  // namespace

const char* renderFontName(int32_t number)
{
    // The sign is tested before the cast to size_t; -1 and 5 both end at the fallback font.
    return number >= 0 && number < int32_t(kNumberedFonts.size()) ? kNumberedFonts[size_t(number)] : kOtherFont;
}

void renderTextToGrid(const CFont& font, const char* text, CMemRectBuffer& grid)
{
    int32_t x = 0;
    int32_t y = 0;
    for (const char* p = text; p && *p; ++p) {
        // Through uint8_t, characters above 127 become codes 128 to 255 instead of negative ones
        // where char is signed.
        const auto code = static_cast<uint8_t>(*p);
        if (code == '\n') {
            x = 0;
            y += font.getLineHeight();
            continue;
        }
        drawGlyph(font.glyph(code), x, y, grid);
        x += font.getCharWidth(code);
    }
}

ScriptCommandCallback TextRenderFunction(const char* name)
{
    return findScriptFunction(kCommands, name);
}

}  // namespace zq
