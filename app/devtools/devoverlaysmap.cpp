// The building-grid and min-tile info overlays.
#include "app/devtools/devoverlaysmap.h"

#include <algorithm>
#include <cstdio>

#include "app/console/debugconsole.h"
#include "app/input/mouse.h"
#include "app/view/viewposition.h"
#include "behaviour/developer/devvariables.h"
#include "gfx/draw/drawutils.h"
#include "gfx/engine/gfxengine.h"
#include "map/buildgrid/buildgriddebug.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"

namespace zq {

namespace {

// Shows the building grid and, for the cell under the mouse, the stack of min-tiles with their
// images, colours, effects and flags. The parameterless-looking entry points check the developer
// variables and take the mouse and view from the globals; the longer form does the drawing from
// values passed in. The lookup collects the layers first, and the panel, the text box and the
// swatches are all made from that one result. Screen and map places are tied by cells of 32
// pixels.
constexpr int32_t kCell = 32;
constexpr int32_t kSwatchX = 268;
constexpr int32_t kLowX = 240;
constexpr int32_t kCountOffset = 12;
constexpr int16_t kPanelBlend = 0x6F;
constexpr int16_t kTextBlend = 4;
constexpr uint32_t kPanelColor = 0xC0000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

int32_t floorDiv(int32_t value, int32_t by)
{
    // Rounds towards minus infinity, where plain division rounds towards zero. Map x -1 gives
    // column -1 and -33 gives -2; plain division would put -1 into column 0 and show a cell the
    // mouse is not over.
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

}  // namespace

MinTileInfo minTileInfoAt(CLevelData& level, int32_t mapX, int32_t mapY)
{
    MinTileInfo info;
    info.column = floorDiv(mapX, kCell);
    info.row = floorDiv(mapY, kCell);
    info.totalLayers = level.layerCount();
    // Outside the map the column, row and layer total are still returned, but with no layers, so
    // the text shows the place with a count of 0.
    if (info.column < 0 || info.row < 0 || info.column >= level.columns32() || info.row >= level.rows32())
        return info;
    for (int32_t layer = 0; layer < level.layerCount(); ++layer) {
        MinTileInfoLayer entry;
        entry.number = level.getTile(layer, info.column, info.row, &entry.effect);
        // The number 0xFFFF ends the stack: this layer and those above it are not listed, so the
        // count can be lower than the level's total.
        if (entry.number == 0xFFFF)
            break;
        // Without a tile for the number the flags keep their default, and the layer is still
        // listed.
        if (const _MINTILE* tile = level.levelMap().getTileByNumber(entry.number))
            entry.flags = tile->usFlags;
        entry.colour = level.levelMap().averageColour(entry.number);
        info.layers.push_back(entry);
    }
    return info;
}

std::string minTileInfoText(const MinTileInfo& info)
{
    std::string numbers, effects, flags;
    // Each entry is six characters wide in all three lists, for values of up to five digits, so
    // the number, effect and flags of a layer stand in the same character column.
    for (const MinTileInfoLayer& layer : info.layers) {
        numbers += format("%5d,", layer.number);
        effects += format("%5d,", layer.effect);
        flags += format(" %04X,", layer.flags);
    }
    std::string text = "\\BMinTile-Info                 ;\\b;Layers@Mouse (";
    text += format("%d/%d): %d;tot.Layers: %d;", info.column, info.row, int32_t(info.layers.size()), info.totalLayers);
    return text + "m:" + numbers + ";e:" + effects + ";a:" + flags;
}

void drawBuildGridOverlay(CGfxEngine& gfx)
{
    if (!g_devVars.buildingGridOverlay)
        return;
    gfx.sceneBegin();
    bgridDrawDebug(gfx, ConsoleFont(), g_viewX, g_viewY);
    gfx.sceneEnd();
}

void drawMinTileInfoOverlay(CGfxEngine& gfx)
{
    CLevelData* level = currentLevelData();
    if (!g_devVars.minTileInfo || !level)
        return;
    drawMinTileInfoOverlay(gfx, *level, g_mouseX, g_mouseY, g_viewX, g_viewY);
}

void drawMinTileInfoOverlay(CGfxEngine& gfx, CLevelData& level, int32_t mouseX, int32_t mouseY, int32_t viewX,
                            int32_t viewY)
{
    const MinTileInfo info = minTileInfoAt(level, mouseX + viewX, mouseY + viewY);
    const int32_t count = int32_t(info.layers.size());
    gfx.sceneBegin();
    gfx.setBlendFx(kPanelBlend);
    gfx.setColor(kPanelColor);
    // The panel's lower edge follows the layer count: three layers end it at y 106.
    gfx.drawRect(0, kMinTileInfoTop, kMinTileInfoRight, kCell * count + 10);
    gfx.setFont(ConsoleFont());
    for (int32_t i = 0; i < count; ++i) {
        const MinTileInfoLayer& layer = info.layers[size_t(i)];
        const int32_t y = kMinTileInfoTop + 1 + kCell * i;
        if (_MINTILE* tile = level.levelMap().getTileByNumber(layer.number))
            gfx.drawMinTileBlended(tile, kMinTileInfoImageX, y, 0, 1.0f, true);
        // Set again after the tile image, so the swatch does not depend on the state that drawing
        // left behind.
        gfx.setBlendFx(kPanelBlend);
        // The top byte is forced to full, so the average colour shows opaque.
        gfx.setColor(0xFF000000 | layer.colour);
        gfx.drawRect(kSwatchX, y + 2, kSwatchX + kCell - 5, y + kCell - 3);
        // Read as a signed 16-bit value, the flags are negative exactly when bit 0x8000 is set;
        // such tiles get a frame around their image.
        if (int16_t(layer.flags) < 0) {
            gfx.setColor(kMinTileInfoNegativeColor);
            gfx.drawFrame(kMinTileInfoImageX, y, kMinTileInfoImageX + kCell - 1, y + kCell - 1, 0);
        }
        // Layer 0 is the lowest of the stack but stands at the top of the panel, so it is
        // labelled.
        if (i == 0) {
            gfx.setBlendFx(kTextBlend);
            gfx.setColor(kWhite);
            gfx.drawText("lo", kLowX, y + kCountOffset);
        }
    }
    DrawUtilsContext& utils = drawUtils();
    CGfxEngine* previous = utils.engine;
    // The text box draws through the shared context's engine. It is pointed at this engine for the
    // one call and then put back, so other users of the context keep theirs.
    utils.engine = &gfx;
    drawTextBox(kMinTileInfoTextX, kMinTileInfoTextY, minTileInfoText(info).c_str(), 0);
    utils.engine = previous;
    // Every visible cell with its layer count.
    gfx.setBlendFx(kTextBlend);
    gfx.setColor(kWhite);
    // A view beyond the map's left or top edge gives negative cells, which are raised to 0.
    const int32_t firstColumn = std::max(0, floorDiv(viewX, kCell)), firstRow = std::max(0, floorDiv(viewY, kCell));
    // Cells cut by the right edge are included: view x 100 with a width of 1024 reaches column 35,
    // unless the map ends earlier.
    const int32_t lastColumn = std::min(level.columns32() - 1, floorDiv(viewX + gfx.screenWidth(), kCell));
    const int32_t lastRow = std::min(level.rows32() - 1, floorDiv(viewY + gfx.screenHeight(), kCell));
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t column = firstColumn; column <= lastColumn; ++column)
            gfx.drawText(std::to_string(level.getLayerCountAt(column, row)).c_str(),
                         column * kCell - viewX + kCountOffset, row * kCell - viewY + kCountOffset);
    }
    gfx.sceneEnd();
}

}  // namespace zq
