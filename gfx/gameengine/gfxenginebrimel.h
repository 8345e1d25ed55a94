#pragma once
// The game's graphics engine: CGfxEngine with the game's settings (texture budget, shadow size of
// sprite packs) and the texture caches it sets up for that budget, and the one engine of the
// running program, g_gfxEngine. The settings reader writes into it before the device exists;
// applying the window mode opens the device and creates the caches.

#include "gfx/engine/gfxengine.h"
#include "gfx/gameengine/groundtexgrid.h"
#include "gfx/sprites/puregfx.h"
#include "zqgen_lib/resources/resstring.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

class CMemRectBuffer;
class C3DShape;
class CMeshes;
struct ObjectGfxEffect;
class CPureGfxSplitImg;

// The game's opcodes of the render pipe.
enum : int16_t {
    GFXOP_DRAWFOW = 2002,
    GFXOP_MINIMAPSHADETERRAIN = 2009,
    GFXOP_MINIMAPUPLOAD = 2010,
    GFXOP_MINIMAPDRAW = 2011,
    GFXOP_MINIMAPDRAWZOOMED = 2012,
    GFXOP_DRAWSHAPEMESH = 2013,
    GFXOP_DRAWPUREGFXALONGLINE = 2014,
    GFXOP_DRAWPUREGFXRING = 2015,
    GFXOP_DRAWPUREGFXTILEDLINE = 2016,
    GFXOP_DRAWSPLITIMGBLENDED = 2021,
};

// The corner colours (top-left, top-right, bottom-left, bottom-right) of piece (column, row) of a
// split image of columns x rows pieces whose whole area has the given corner colours.
void splitPieceCorners(const uint32_t corners[4], int32_t column, int32_t row, int32_t columns, int32_t rows,
                       uint32_t out[4]);

// How a sprite repeats along a line or ring: the u range from u0 to u1 across, v0 at the start,
// and the length in pixels over which it repeats once.
struct GfxBandUV {
    float u0 = 0;
    float v0 = 0;
    float u1 = 1;
    float repeat = 1;
};

// The band strips: kind 0 flat, kind 1 an arch that rises to 1 in the middle.
inline constexpr int16_t kBandFlat = 0;
inline constexpr int16_t kBandArch = 1;

// The angle a sprite drawn along the line from (x1, y1) to (x2, y2) is turned by: 360 minus the
// line's direction in degrees (0 = +y, 90 = +x).
float lineSpriteAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The sprite flags of a minimap image in the display's 16-bit layout (selector 0, 1 or 2).
uint16_t minimapSpriteFlags(int32_t layoutSelector);

// How one fog cell is drawn from its four corner values (top-left, top-right, bottom-left,
// bottom-right; 255 never seen, 0 visible): not at all, in one colour, or with a centre colour and
// four corner colours; and the marks it leaves.
struct FogCellShade {
    static constexpr uint8_t kMarkCovered = 0x01;      // all four corners 255
    static constexpr uint8_t kMarkTopLeftCover = 0x02; // the top-left corner 255

    bool draw = false;
    int16_t blend = 0;
    bool gradient = false;
    uint32_t colour = 0;      // the single colour, or the centre's
    uint32_t corners[4] = {};
    uint8_t marks = 0;
};
FogCellShade fogCellShade(uint8_t topLeft, uint8_t topRight, uint8_t bottomLeft, uint8_t bottomRight);

class CGfxEngineBrimel : public CGfxEngine {
public:
    // Bit of the static attribute word that the settings reader clears.
    static constexpr uint32_t kAttributeBit3 = 0x8;
    static constexpr int32_t kMegabyte = 1024 * 1024;

    // Values that hold before the settings are read.
    static constexpr uint16_t kDefaultShadowMinification = 2;
    static constexpr float kDefaultVidmemUsage = 0.8f;
    static constexpr int32_t kDefaultVidmemMax = 64;
    // The fewest caches a small or missing texture budget still gets.
    static constexpr int64_t kMinNormalPureGfxTextures = 4;
    static constexpr int64_t kMinMinTileTextures = 5;

    // Without a device given, the engine runs the game's OpenGL device.
    // Side in pixels of the sprite and the min-tile cache textures.
    static constexpr int16_t kPureGfxTextureSize = 256;
    static constexpr int16_t kMinTileTextureSize = 256;

    explicit CGfxEngineBrimel(std::unique_ptr<zqgapi_common> device = nullptr);
    ~CGfxEngineBrimel() override;

    // Opens the device, then fills the texture budget with caches; the device's result.
    int32_t init(void* window, bool fullscreen, int32_t rx, int32_t ry, int32_t fskip, int32_t rrate, bool vsync,
                 int32_t bbdepth, int32_t bbcount) override;
    // Empties and destroys both cache tables, then releases the device.
    int32_t free() override;
    // The engine's commands first, then the game's; true only for the engine's.
    bool executeCommand(const CGfxPipeCmd* cmd) override;
    // Creates the sprite and min-tile caches the texture budget allows, after emptying both
    // tables, and writes the division to the debug log.
    void printTextureStats();

    // The texture memory the caches may fill: the device's available texture memory capped at
    // vidmemMax megabytes, times vidmemUsage.
    static int64_t textureBudget(int64_t availableBytes);

    // Minimap: image 1 (the map's tile colours, drawn through a split image) and image 2 (the
    // terrain shading, drawn zoomed), trunc(map size x scale) pixels each. Makes both images
    // anew with an empty split image; the split image is given back.
    CPureGfxSplitImg* minimapCreate(int32_t mapWidth, int32_t mapHeight, float scale1, float scale2);
    // Shades image 2 from a height grid: the mean of the four grid points right and below each
    // cell, / 8, in the display's grey unit, opaque.
    void minimapShadeTerrain(CMemRectBuffer* heights);
    // Cuts image 1 into the split image again when it changed since.
    void minimapUpload();
    // Image 1 through its split image at (x, y) minus the window (wx, wy) at scale 1, scaled by k
    // about (x, y).
    void minimapDraw(int32_t x, int32_t y, float k, float wx, float wy);
    // Image 2 the same way.
    void minimapDrawZoomed(int32_t x, int32_t y, float k, float wx, float wy);
    // The texture window of side 1 / zoom around the map point (x, y) in image 1, kept inside it.
    void minimapTexCoords(float zoom, float x, float y, float& u0, float& v0, float& u1, float& v1) const;
    // The cells of image 1 for the map code to render the tile colours into, then mark changed.
    CMemRectBuffer* minimapCells1() { return m_minimapCells[0].get(); }
    CMemRectBuffer* minimapCells2() { return m_minimapCells[1].get(); }
    void minimapMarkChanged() { m_minimapChanged = true; }
    // The scale of image i (0 or 1) as the last minimapCreate set it; 0 before.
    float minimapScale(int i) const { return m_minimapScale[i]; }
    bool minimapChanged() const { return m_minimapChanged; }
    const PUREGFX* minimapSprite(int i) const { return m_minimapSprites[i]; }
    CPureGfxSplitImg* minimapSplitImage() { return m_minimapSplit.get(); }

    // The fog of war over the visible map: a grid of fog values (low byte: 0 visible, 127 seen
    // before, 255 never seen) in cells of cw x ch map pixels, with the screen's top-left corner at
    // the map point (sx, sy).
    void drawFow(CMemRectBuffer* fog, float cw, float ch, int32_t sx, int32_t sy);
    // The marks the last fog pass left on the visible cell (c, r); 0 outside its range.
    uint8_t fogMark(int32_t c, int32_t r) const;
    // The console's switch that keeps the fog pass from drawing, and its distorter value.
    void setFogDrawingOff(bool off) { m_fogDrawingOff = off; }
    void setFowDistorter(int32_t value) { m_fowDistorter = value; }

    // Mesh number index of a mesh set at a screen point, half height, turned by the engine's
    // angles unless the set's flag 0x04 says otherwise; drawMesh first resolves the set's own
    // graphic (once).
    void drawMeshes(CMeshes& meshes, int32_t index, int32_t x, int32_t y);
    void drawMesh(CMeshes& meshes, int32_t index, int32_t x, int32_t y);

    // A map shape's mesh at a screen point, textured by sprite texture - 1 of the sprite list
    // "maps" (none for 0), its texture moved by the shape's scroll offset.
    void drawShapeMesh(C3DShape* shape, int32_t x, int32_t y, int32_t layer);
    // The engine's option word (shape drawing options), 0 unless the command line or the console
    // sets it.
    uint32_t options() const { return m_options; }
    void setOptions(uint32_t word) { m_options = word; }

    // Sprites stretched along a line, around a ring (radius, segment count, vertical factor) and
    // along a band of segments lying in the ground plane, each in the engine's line width.
    bool drawPureGfxAlongLine(PUREGFX* sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const GfxBandUV& uv);
    bool drawPureGfxRing(PUREGFX* sprite, int32_t x, int32_t y, int32_t radius, int32_t segments, float vertical,
                         const GfxBandUV& uv);
    bool drawPureGfxTiledLine(PUREGFX* sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t segments,
                              int16_t kind, const GfxBandUV& uv);
    // A split image at (x, y), or repeated over the viewport when tiled; corner colours that
    // differ are spread over the image, each piece getting its share.
    bool drawSplitImgBlended(CPureGfxSplitImg* image, int32_t x, int32_t y, bool tiled);

    // The vertices of a band of n segments of a kind, from a ring of five kept strips.
    const VCRef& getBandStrip(int32_t n, int32_t kind);

    // Sprite effects: the engine draws every sprite through drawPureGfxEffect while an object's
    // effect (or a plain effect mode) is set. Null sets no effect.
    void applyObjectGfxEffect(const ObjectGfxEffect* effect);
    const ObjectGfxEffect* effectObject() const { return m_effectObject; }
    // The effect callback the start-up installs: mode 0x7000000 an outline at the parameter's
    // distance; with parameter 0 a mode of its own (0xFF a pulsing glow, 0x1000000 to 0x6000000
    // tints); otherwise the parameter is an object's effect words and mode its flags.
    static void drawPureGfxEffect(CGfxEngine* engine, const PUREGFX* sprite, int32_t x, int32_t y, uint32_t mode,
                                  uintptr_t parameter);

    // The ground texture grid, made for the screen by init and released by free.
    CGroundTexGrid& groundGrid() { return m_groundGrid; }

    // Share of the texture memory the caches may fill, and its cap in megabytes.
    static float vidmemUsage;
    static int32_t vidmemMax;
    // Divisor of the width and height of the shadow images of sprite packs (at least 1).
    static uint16_t shadowMinification;
    // The least transparency of the map's tiles, as level scripts set it (gfx::setTileTransparency).
    int16_t minTileTransparency = 0;

private:
    CGroundTexGrid m_groundGrid{*this};
    // The fog pass's marks over its last cell range.
    std::vector<uint8_t> m_fogMarks;
    int32_t m_fogC0 = 0, m_fogR0 = 0, m_fogColumns = 0, m_fogRows = 0;
    bool m_fogDrawingOff = false;
    int32_t m_fowDistorter = 0;

    CGfxPipeCmd* recordBand(int16_t opcode, PUREGFX* sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            const GfxBandUV& uv);
    bool bindBandSprite(const PUREGFX* sprite);
    void setBandTextureMatrix(const GfxBandUV& uv, float length);
    void executeBand(const CGfxPipeCmd* cmd);
    void drawSplitPiece(CPureGfxSplitImg& image, int32_t column, int32_t row, float x, float y);
    struct BandSlot {
        uint32_t key = 0;
        bool used = false;
        VCRef ref;
    };
    BandSlot m_bandStrips[5];
    int32_t m_bandStripPos = 0;
    std::vector<const CMeshes*> m_resolvedMeshSets;
    const ObjectGfxEffect* m_effectObject = nullptr;
    uint32_t m_options = 0;
    std::unique_ptr<CResString> m_mapsList;
    PUREGFX* shapeTexture(const C3DShape& shape);

    void minimapFree();
    void recordMinimapDraw(int16_t opcode, int32_t x, int32_t y, float k, float wx, float wy);
    float m_minimapScale[2] = {1.0f, 0.0f};
    int16_t m_minimapWidth[2] = {};
    int16_t m_minimapHeight[2] = {};
    std::unique_ptr<CMemRectBuffer> m_minimapCells[2];
    PUREGFX* m_minimapSprites[2] = {};  // own their pixels, which the cell buffers show
    std::unique_ptr<CPureGfxSplitImg> m_minimapSplit;
    bool m_minimapChanged = false;
};

// The program's graphics engine. It exists from the start and lives until the process ends (it is
// never destroyed, so nothing of it runs after the log and the message bus are gone); its device
// opens when the window mode is applied (never on a dedicated server) and the exit sequence
// releases it.
extern CGfxEngineBrimel& g_gfxEngine;

// Switches the program engine's overdraw grid off.
void disableMaskBuffer();

// Folder of the graphics below the game folder ("GFX\" once the settings are read).
extern char g_gfxFolderName[16];

}  // namespace zq
