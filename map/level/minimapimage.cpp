// The minimap image: cell colours blended over the layers and converted to 1-5-5-5 pixels.
#include "map/level/minimapimage.h"

#include "gfx/engine/mintile.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/colour/colortools.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

namespace {

// Paints level cells into a 16-bit image. For each target pixel the cell under it is worked out,
// the average colours of its visible layers are blended, the result is greyed unless the raw
// colour is wanted, and the colour is packed into 15 bits plus a set top bit. Nothing is kept
// between pixels, so any range of cells can be redrawn alone.
constexpr uint8_t kShownEffectKind = 0x60;

bool layerShown(uint8_t effect)
{
    // Compares the top three bits only: effects 0x60 to 0x7F are shown, 0x20 or 0x80 are not.
    return effect == 0 || (effect & 0xE0) == kShownEffectKind;
}

uint32_t desaturate(uint32_t colour)
{
    float h = 0, s = 0, l = 0, r = 0, g = 0, b = 0;
    CColorTools::rgbToHsl(float((colour >> 16) & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                          float(colour & 255) / 255.0f, h, s, l);
    CColorTools::hslToRgb(h, s / 5.0f, l, r, g, b);
    auto channel = [](float v) { return uint32_t(v * 255.0f + 0.5f) & 255; };
    return (colour & 0xFF000000u) | channel(r) << 16 | channel(g) << 8 | channel(b);
}

uint16_t toPixel1555(uint32_t colour)
{
    const uint32_t r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
    // Each channel keeps its upper five bits: 0xFF8040 gives 31, 16 and 8, packed as 0xFE08.
    return uint16_t(0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

}  // namespace

uint32_t miniMapCellColour(CLevelData& level, int32_t column, int32_t row, bool rawColour)
{
    const CLevelMap& map = level.levelMap();
    uint32_t colour = 0;
    for (int32_t i = 0, n = level.getLayerCountAt(column, row); i < n; ++i) {
        uint8_t effect = 0;
        const uint16_t number = level.getTile(i, column, row, &effect);
        const _MINTILE* entry = map.getTileByNumber(number);
        if (!layerShown(effect) || !entry || (entry->usFlags & MINTILE_CODEMASK) == kMinTileEmptyCode)
            continue;
        const uint32_t average = map.averageColour(number);
        // The average's own alpha is the blend weight, so a half-transparent min-tile lets the
        // layers below show through.
        colour = blendARGB(colour, average, float(average >> 24) / 255.0f);
    }
    return rawColour ? colour : desaturate(colour);
}

void renderMiniMapImage(CLevelData& level, CMemRectBuffer& target, int32_t firstColumn, int32_t firstRow,
                        int32_t columns, int32_t rows, float scale, bool rawColour)
{
    if (scale <= 0.0f)
        return;
    const float cellPixels = 32.0f * scale;
    // Both edges come from absolute cell numbers, so neighbouring ranges meet without a gap. At
    // scale 0.125 a cell is 4 pixels wide, and columns 3 and 4 cover pixels 12 to 19.
    const int32_t x0 = int32_t(float(firstColumn) * cellPixels), x1 = int32_t(float(firstColumn + columns) * cellPixels);
    const int32_t y0 = int32_t(float(firstRow) * cellPixels), y1 = int32_t(float(firstRow + rows) * cellPixels);
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t row = int32_t(float(y) / scale / 32.0f);
        for (int32_t x = x0; x < x1; ++x) {
            const int32_t column = int32_t(float(x) / scale / 32.0f);
            // A range may reach beyond the target; pixels outside it are skipped.
            if (target.isInside(x, y))
                target.set(x, y, toPixel1555(miniMapCellColour(level, column, row, rawColour)));
        }
    }
}

}  // namespace zq
