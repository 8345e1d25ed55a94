#pragma once
// C3DShape: a textured shape laid over the map, made of control vertices (CVs) in map units
// around an origin, with the mesh built from them, texture coordinates by mode (grid, map, map at
// half the scroll, along the rows), scrolling and a vertex wave, its bounds, hit test and the
// 32 x 32 min-tiles it covers. C3DShapePatch is a regular grid of CVs drawn as one strip per
// column. The game's engine draws them through its shape-mesh command.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/meshes/mesh.h"

namespace zq {

class CGfxEngineBrimel;

class C3DShapeCV {
public:
    static constexpr int16_t kSelected = 0x1;

    virtual ~C3DShapeCV() = default;

    int16_t sFlags = 0;
    float fX = 0, fY = 0, fZ = 0;
    float fU = 0, fV = 0;
    int32_t lColor = -1;
};

// A covered min-tile in 32-pixel units.
struct ShapeTile {
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const ShapeTile&) const = default;
};

struct ShapeRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ShapeRect&) const = default;
};

// Engine option flags that change how shapes are drawn.
enum : uint32_t {
    SHAPEOPT_FLAT = 0x100,        // effects 20..29 become 50..53
    SHAPEOPT_NOBLENDED = 0x80,    // shapes of effect 51 or 52 are not drawn
    SHAPEOPT_DEBUGRED = 0x4000,   // every shape in effect 111, colour 0xFF400000
};

// The engine's blend effect for a shape's blend mode, texture number and the option flags.
int16_t shapeBlendEffect(int16_t blendMode, int16_t texture, uint32_t options);

class C3DShape {
public:
    enum : int16_t {
        DIRTY_APPLYUV = 0x1,
        DIRTY_COMPUTEUV = 0x2,
        DIRTY_TILES = 0x4,
        DIRTY_BOUNDS = 0x8,
    };
    static constexpr int32_t kEmptyBound = 10000000;
    // Flag word bit 3: the shape was read from a level's object definitions.
    static constexpr uint32_t kFlagFromLevel = 0x8;

    C3DShape() = default;
    C3DShape(const C3DShape& other);
    C3DShape& operator=(const C3DShape&) = delete;
    virtual ~C3DShape();

    virtual std::unique_ptr<C3DShape> clone() const = 0;
    // Builds the mesh from the CVs; false (an empty mesh) when the indices name a missing CV.
    virtual bool buildMesh(uint32_t options) = 0;
    // The editing overlay of the CVs on the screen of a view scrolled to (viewX, viewY).
    virtual void drawOverlay(CGfxEngineBrimel&, bool /*highlight*/, int32_t /*viewX*/, int32_t /*viewY*/) {}
    virtual void computeUV(int32_t viewX, int32_t viewY);
    virtual void applyUV();
    // Prepares the shape (texture coordinates, tiles) and hands it to the engine at its place on
    // the screen of a view scrolled to (viewX, viewY).
    virtual void draw(CGfxEngineBrimel& engine, int32_t viewX, int32_t viewY);
    // Draws the shape, then with showOverlay its overlay (highlighted with highlight), and with
    // showTiles a dark red square on every min-tile it covers.
    virtual void drawWithTiles(CGfxEngineBrimel& engine, int32_t viewX, int32_t viewY, bool showOverlay,
                               bool highlight, bool showTiles);
    // Marks one CV: a grey frame, then a red one when it is selected, else a grey one.
    virtual void drawCV(CGfxEngineBrimel& engine, size_t index, int32_t viewX, int32_t viewY);
    virtual void animate(int32_t step, bool deform);

    void refresh(int32_t viewX, int32_t viewY);
    ShapeRect getBounds();
    bool hitTest(int32_t x, int32_t y) const;
    void refreshTiles();
    const std::vector<ShapeTile>& tileList() const { return tiles; }
    // The mesh the engine draws: the wave's copy while a wave deforms it.
    const CMesh& drawnMesh() const { return pWaveMesh ? *pWaveMesh : mesh; }
    CMesh& drawnMesh() { return pWaveMesh ? *pWaveMesh : mesh; }
    const CMesh* waveMesh() const { return pWaveMesh.get(); }

    // CV editing, in map coordinates. Each edit marks the bounds (and, for texture modes 1 to 3,
    // the texture coordinates and tiles) to be computed again; a change of positions or colours
    // shows once the mesh is built again (buildMesh).
    void selectAll(bool on);
    void selectRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool on);
    void selectRadius(float x, float y, float radius, bool on);
    void selectColour(int32_t colour, bool on);
    void invertSelection();
    void setSelectedColour(int32_t colour);
    // The colour of the first selected CV; -1 when none is selected.
    int32_t selectedColour() const;
    // Moves the selected CVs, or all of them, by (dx, dy).
    void moveCVs(float dx, float dy, bool selectedOnly);
    // Turns the selected CVs about (x, y) by whole degrees.
    void rotateSelected(float x, float y, int32_t degrees);
    // Scales the selected CVs' distances from (x, y) by the factor.
    void scaleSelected(float x, float y, float factor);
    // Every selected CV within radius of (x, y) moves by (dx, dy) x (radius - distance) / radius
    // x 0.75.
    void magnet(float x, float y, float radius, float dx, float dy);
    // The CV whose map position lies within 5 units of (x, y); -1 when none.
    int32_t findCV(float x, float y) const;
    // The CV's place on the screen of a view scrolled to (viewX, viewY), in whole pixels.
    int32_t cvScreenX(size_t index, int32_t viewX) const { return int32_t(float(sX) + vecCV[index].fX - float(viewX)); }
    int32_t cvScreenY(size_t index, int32_t viewY) const { return int32_t(float(sY) + vecCV[index].fY - float(viewY)); }

    std::vector<C3DShapeCV> vecCV;
    CMesh mesh;
    int16_t sExtra = 2048;
    float fTexWidth = 256, fTexHeight = 256;
    float fScrollU = 0, fScrollV = 0;
    float fScroll1U = 10, fScroll1V = 10;
    float fScroll1Period = 1000, fScroll1Type = 0;
    float fScroll2U = 0, fScroll2V = 0;
    float fScroll2Period = 1000, fScroll2Type = -100;
    int32_t lTime = 0;
    int16_t sBlendMode = 0;
    int16_t sTexture = 1;
    int16_t sUVMode = 0;
    int16_t sDirty = 0;
    float fWaveX = 1, fWaveY = -1, fWaveT = 0.1f;
    float fWaveAmpX = 4, fWaveAmpY = 4;
    int16_t sWaveMode = 0;
    int16_t sX = 0, sY = 0;
    uint32_t lFlags = 0;

protected:
    void editDone();
    // Moves each selected CV by transform(centre, point) about the map point (x, y).
    template <class Transform>
    void transformSelected(float x, float y, Transform transform);
    // The map points of the mesh's triangles.
    template <class Visit>
    void forEachTriangle(Visit visit) const;

    std::unique_ptr<CMesh> pWaveMesh;
    std::vector<ShapeTile> tiles;
    ShapeRect rcBounds;
};

class C3DShapePatch : public C3DShape {
public:
    C3DShapePatch() = default;
    C3DShapePatch(const C3DShapePatch&) = default;

    // The sides of the grid.
    enum Side : int32_t { SIDE_NONE = 0, SIDE_FIRSTROW = 1, SIDE_LASTROW = 2, SIDE_LASTCOLUMN = 3, SIDE_FIRSTCOLUMN = 4 };

    std::unique_ptr<C3DShape> clone() const override;
    bool buildMesh(uint32_t options) override;
    void computeUV(int32_t viewX, int32_t viewY) override;
    // The grid's lines between neighbouring CVs: white when highlighted, else dark grey.
    void drawOverlay(CGfxEngineBrimel& engine, bool highlight, int32_t viewX, int32_t viewY) override;

    // A grid of (columns + 1) x (rows + 1) CVs over width x height map units.
    void buildGrid(int16_t columns, int16_t rows, int16_t width, int16_t height);
    // Selects exactly the CVs of one side.
    void selectSide(Side side);
    // The side whose CVs are all selected (first row, last row, first column, last column in that
    // order); SIDE_NONE when none.
    Side selectedSide() const;
    // Adds a row or column beyond one side, a copy of that side's CVs, which alone are selected
    // afterwards; false when the grid cannot grow there.
    bool addSide(Side side);
    // Removes the row or column of one side; false when the grid has no other row or column.
    bool removeSide(Side side);

    int16_t sPatchWidth = 0, sPatchHeight = 0;
    int16_t sCols = 1, sRows = 1;

private:
    void computeRowUV();
    bool onSide(size_t index, Side side) const;
};

}  // namespace zq
