// Map shapes: the patch's mesh and indices, texture-coordinate modes, scrolling and the wave,
// bounds, hit test and covered tiles, CV and grid editing with the magnet, the blend effects,
// copies, and the drawing through the engine's shape-mesh command with the editing overlays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/gameengine/c3dshape.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/tests/brimeltest.h"

namespace zq {
namespace {

C3DShapePatch patch(int16_t columns, int16_t rows, int16_t width, int16_t height)
{
    C3DShapePatch shape;
    shape.buildGrid(columns, rows, width, height);
    EXPECT_TRUE(shape.buildMesh(0));
    return shape;
}

TEST(C3DShapePatch, ATwoByOnePatchIsTwoStripsOverSixCVs)
{
    C3DShapePatch shape = patch(2, 1, 64, 32);
    EXPECT_EQ(shape.vecCV.size(), 6u);
    EXPECT_EQ(shape.mesh.rclIndices, (rcl{0, 1, 3, 4, -2, 1, 2, 4, 5, -2}));
    EXPECT_FLOAT_EQ(shape.mesh.vertices[5].x, 640.0f);
    EXPECT_FLOAT_EQ(shape.mesh.vertices[5].y, -320.0f);
    shape.sCols = 3;  // a grid that names CVs it does not have is refused
    EXPECT_FALSE(shape.buildMesh(0));
    EXPECT_TRUE(shape.mesh.rclIndices.empty());
}

TEST(C3DShapePatch, TextureCoordinatesByMode)
{
    C3DShapePatch shape = patch(2, 1, 64, 32);
    shape.sX = 100;
    shape.sY = 50;
    shape.fTexWidth = 128;
    shape.fTexHeight = 64;
    struct Case {
        int16_t mode;
        float u5, v5;  // CV 5 at (64, 32)
    };
    const Case cases[] = {
        {0, 64.0f / 128, 32.0f / 64},                        // the grid
        {1, (64.0f + 100) / 128, (32.0f + 50) / 64},         // the map
        {2, (64.0f + 100 - 200) / 128, (32.0f + 50 - 40) / 64},  // half the scroll (400, 80)
        {3, 32.0f / 128, 32.0f / 64},                        // along the rows
    };
    for (const Case& c : cases) {
        shape.sUVMode = c.mode;
        shape.sDirty = C3DShape::DIRTY_COMPUTEUV;
        shape.refresh(400, 80);
        EXPECT_FLOAT_EQ(shape.vecCV[5].fU, c.u5) << c.mode;
        EXPECT_FLOAT_EQ(shape.vecCV[5].fV, c.v5) << c.mode;
        EXPECT_FLOAT_EQ(shape.mesh.vertices[5].u, c.u5) << c.mode;
    }
    // Mode 2 moves the texture by half of a scroll.
    shape.sUVMode = 2;
    shape.refresh(464, 80);
    EXPECT_FLOAT_EQ(shape.vecCV[5].fU, (64.0f + 100 - 232) / 128);
}

TEST(C3DShapePatch, TheWaveReadsWholeDegreesAndACopyHasNoWaveMesh)
{
    C3DShapePatch shape = patch(1, 1, 32, 32);
    shape.sWaveMode = 2;
    shape.fWaveX = shape.fWaveY = 0;
    shape.fWaveT = -0.1f;
    shape.animate(300, true);  // angle -30: the entry of 330
    ASSERT_NE(shape.waveMesh(), nullptr);
    EXPECT_NEAR(shape.waveMesh()->vertices[0].x, -20.0f, 1e-4);
    EXPECT_EQ(shape.waveMesh()->vertices[0].y, 0.0f);  // x only
    EXPECT_EQ(shape.mesh.vertices[0].x, 0.0f);
    const std::unique_ptr<C3DShape> copy = shape.clone();
    EXPECT_EQ(copy->waveMesh(), nullptr);
    EXPECT_EQ(copy->mesh.rclIndices, shape.mesh.rclIndices);
    EXPECT_EQ(copy->lTime, 300);
}

TEST(C3DShapePatch, ScrollCurvesAdvanceTheTextureOffset)
{
    C3DShapePatch shape = patch(1, 1, 32, 32);
    shape.fScroll1Type = 0;
    shape.animate(500, false);
    EXPECT_EQ(shape.fScrollU, 0.0f);  // both curves off: type 0 and an unknown type
    shape.fScroll1Type = 0.0f;
    shape.fScroll2Type = 0.0f;
    shape.fScroll1Type = 1;  // late start: nothing before 0.8 of the period
    shape.lTime = 0;
    shape.animate(1000, false);
    EXPECT_FLOAT_EQ(shape.fScrollU, 10.0f / 256);
    EXPECT_FLOAT_EQ(shape.fScrollV, 10.0f / 256);
}

TEST(C3DShapePatch, BoundsHitTestAndTilesOfATriangle)
{
    C3DShapePatch empty;
    empty.sDirty = C3DShape::DIRTY_BOUNDS;
    EXPECT_EQ(empty.getBounds(), (ShapeRect{10000000, 10000000, -10000000, -10000000}));

    C3DShapePatch shape;
    shape.vecCV.resize(3);
    shape.vecCV[1].fX = 64;
    shape.vecCV[2].fY = 64;
    shape.sX = 32;
    shape.sY = 32;
    shape.mesh.vertices = {{0, 0}, {640, 0}, {0, -640}};
    shape.mesh.rclIndices = {0, 1, 2, -1};
    shape.sDirty = C3DShape::DIRTY_BOUNDS | C3DShape::DIRTY_TILES;
    EXPECT_EQ(shape.getBounds(), (ShapeRect{32, 32, 96, 96}));
    EXPECT_TRUE(shape.hitTest(40, 40));
    EXPECT_FALSE(shape.hitTest(90, 90));
    shape.refreshTiles();
    // Every tile with a corner inside the triangle or on its edges; (2, 2) touches the long edge.
    EXPECT_EQ(shape.tileList(), (std::vector<ShapeTile>{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {1, 3}}));
}

TEST(C3DShapePatch, TheMagnetPullsByDistance)
{
    C3DShapePatch shape = patch(2, 1, 100, 50);
    shape.selectAll(true);
    shape.magnet(0, 0, 100, 8, 4);
    EXPECT_FLOAT_EQ(shape.vecCV[0].fX, 6.0f);  // at the centre: 0.75 of the move
    EXPECT_FLOAT_EQ(shape.vecCV[0].fY, 3.0f);
    EXPECT_FLOAT_EQ(shape.vecCV[2].fX, 100.0f);  // at the radius: not at all
    EXPECT_FLOAT_EQ(shape.vecCV[1].fX, 50.0f + 8 * 0.5f * 0.75f);
}

// The indices of the selected CVs.
std::vector<size_t> selection(const C3DShape& shape)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < shape.vecCV.size(); ++i)
        if (shape.vecCV[i].sFlags & C3DShapeCV::kSelected)
            out.push_back(i);
    return out;
}

TEST(C3DShapePatch, SelectionByRectangleRadiusAndColour)
{
    // A 2 x 2 grid of 9 CVs 32 units apart, its origin at (100, 200).
    C3DShapePatch shape = patch(2, 2, 64, 64);
    shape.sX = 100;
    shape.sY = 200;
    shape.vecCV[4].lColor = int32_t(0xFF0000FF);
    shape.vecCV[8].lColor = int32_t(0xFF0000FF);
    using Select = void (*)(C3DShapePatch&);
    struct Case {
        const char* what;
        Select select;
        std::vector<size_t> selected;
    };
    const Case cases[] = {
        {"rectangle, edges included", [](C3DShapePatch& s) { s.selectRect(132, 200, 164, 232, true); }, {1, 2, 4, 5}},
        {"radius", [](C3DShapePatch& s) { s.selectRadius(132, 232, 32, true); }, {1, 3, 4, 5, 7}},
        {"colour", [](C3DShapePatch& s) { s.selectColour(int32_t(0xFF0000FF), true); }, {4, 8}},
        {"deselect by radius", [](C3DShapePatch& s) { s.selectAll(true); s.selectRadius(100, 200, 1, false); },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"invert", [](C3DShapePatch& s) { s.selectColour(int32_t(0xFF0000FF), true); s.invertSelection(); },
         {0, 1, 2, 3, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        shape.selectAll(false);
        c.select(shape);
        EXPECT_EQ(selection(shape), c.selected) << c.what;
    }
    shape.selectAll(false);
    EXPECT_EQ(shape.selectedColour(), -1);
    shape.selectRect(164, 264, 164, 264, true);
    EXPECT_EQ(shape.selectedColour(), int32_t(0xFF0000FF));
    shape.setSelectedColour(0x7F102030);
    EXPECT_EQ(shape.vecCV[8].lColor, 0x7F102030);
    EXPECT_EQ(shape.vecCV[4].lColor, int32_t(0xFF0000FF));
    EXPECT_EQ(shape.findCV(135, 236), 4);  // within 5 units
    EXPECT_EQ(shape.findCV(137, 236), -1);
}

TEST(C3DShapePatch, MovingTurningAndScalingTheSelection)
{
    C3DShapePatch shape = patch(2, 2, 64, 64);
    shape.sX = 100;
    shape.sY = 200;
    shape.sUVMode = 1;
    shape.sDirty = 0;
    shape.selectRect(164, 200, 164, 264, true);  // the last column
    EXPECT_EQ(shape.sDirty, C3DShape::DIRTY_COMPUTEUV | C3DShape::DIRTY_TILES | C3DShape::DIRTY_BOUNDS);
    shape.moveCVs(10, -4, true);
    EXPECT_FLOAT_EQ(shape.vecCV[2].fX, 74.0f);
    EXPECT_FLOAT_EQ(shape.vecCV[2].fY, -4.0f);
    EXPECT_FLOAT_EQ(shape.vecCV[1].fX, 32.0f);
    shape.moveCVs(-10, 4, false);
    EXPECT_FLOAT_EQ(shape.vecCV[2].fX, 64.0f);
    EXPECT_FLOAT_EQ(shape.vecCV[1].fX, 22.0f);
    // A quarter turn about the middle CV (map 132, 232) takes (64, 0) to (64, 64).
    shape.rotateSelected(132, 232, 90);
    EXPECT_NEAR(shape.vecCV[2].fX, 64.0f, 1e-3);
    EXPECT_NEAR(shape.vecCV[2].fY, 64.0f, 1e-3);
    EXPECT_NEAR(shape.vecCV[8].fX, 0.0f, 1e-3);
    shape.scaleSelected(132, 232, 0.5f);
    EXPECT_NEAR(shape.vecCV[2].fX, 48.0f, 1e-3);
    EXPECT_NEAR(shape.vecCV[2].fY, 48.0f, 1e-3);
    EXPECT_FLOAT_EQ(shape.vecCV[0].fX, -10.0f);  // not selected

    // Without a map-bound texture mode an edit only marks the bounds.
    shape.sUVMode = 0;
    shape.sDirty = 0;
    shape.moveCVs(1, 1, false);
    EXPECT_EQ(shape.sDirty, C3DShape::DIRTY_BOUNDS);
    ASSERT_TRUE(shape.buildMesh(0));
    EXPECT_FLOAT_EQ(shape.mesh.vertices[0].x, -90.0f);  // a rebuilt mesh shows the edit
}

TEST(C3DShapePatch, GridSidesAreSelectedAddedAndRemoved)
{
    C3DShapePatch shape = patch(2, 1, 64, 32);  // 3 x 2 CVs
    using Side = C3DShapePatch::Side;
    struct Case {
        Side side;
        std::vector<size_t> cvs;
    };
    const Case sides[] = {
        {C3DShapePatch::SIDE_FIRSTROW, {0, 1, 2}},
        {C3DShapePatch::SIDE_LASTROW, {3, 4, 5}},
        {C3DShapePatch::SIDE_LASTCOLUMN, {2, 5}},
        {C3DShapePatch::SIDE_FIRSTCOLUMN, {0, 3}},
    };
    for (const Case& c : sides) {
        shape.selectSide(c.side);
        EXPECT_EQ(selection(shape), c.cvs) << c.side;
        EXPECT_EQ(shape.selectedSide(), c.side);
    }
    shape.selectAll(true);  // every side: the first row is found first
    EXPECT_EQ(shape.selectedSide(), C3DShapePatch::SIDE_FIRSTROW);
    shape.selectAll(false);
    EXPECT_EQ(shape.selectedSide(), C3DShapePatch::SIDE_NONE);

    // A column after the last: copies of its CVs, alone selected.
    shape.selectAll(true);
    ASSERT_TRUE(shape.addSide(C3DShapePatch::SIDE_LASTCOLUMN));
    EXPECT_EQ(shape.sCols, 3);
    ASSERT_EQ(shape.vecCV.size(), 8u);
    EXPECT_EQ(selection(shape), (std::vector<size_t>{3, 7}));
    EXPECT_FLOAT_EQ(shape.vecCV[3].fX, 64.0f);
    EXPECT_FLOAT_EQ(shape.vecCV[7].fY, 32.0f);
    shape.moveCVs(32, 0, true);
    // A row before the first.
    ASSERT_TRUE(shape.addSide(C3DShapePatch::SIDE_FIRSTROW));
    EXPECT_EQ(shape.sRows, 2);
    ASSERT_EQ(shape.vecCV.size(), 12u);
    EXPECT_EQ(selection(shape), (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(shape.vecCV[3].fX, 96.0f);
    EXPECT_EQ(shape.selectedSide(), C3DShapePatch::SIDE_FIRSTROW);
    ASSERT_TRUE(shape.buildMesh(0));
    EXPECT_EQ(shape.mesh.rclIndices.size(), size_t(3 * (3 * 2 + 1)));

    // Removing: the first column, then rows down to one; the last row stays.
    ASSERT_TRUE(shape.removeSide(C3DShapePatch::SIDE_FIRSTCOLUMN));
    EXPECT_EQ(shape.sCols, 2);
    EXPECT_FLOAT_EQ(shape.vecCV[0].fX, 32.0f);
    EXPECT_TRUE(shape.removeSide(C3DShapePatch::SIDE_LASTROW));
    EXPECT_FALSE(shape.removeSide(C3DShapePatch::SIDE_FIRSTROW));
    EXPECT_EQ(shape.sRows, 1);
    EXPECT_EQ(shape.vecCV.size(), 6u);
    EXPECT_FALSE(shape.addSide(C3DShapePatch::SIDE_NONE));
    // A grid at its largest count grows no further.
    shape.sRows = 32766;
    EXPECT_FALSE(shape.addSide(C3DShapePatch::SIDE_LASTROW));
}

TEST(ShapeBlendEffect, ModesTexturesAndOptions)
{
    struct Case {
        int16_t mode, texture;
        uint32_t options;
        int16_t effect;
    };
    const Case cases[] = {
        {0, 1, 0, 20}, {9, 1, 0, 29}, {1, 0, 0, 51}, {4, 0, 0, 51}, {2, 0, 0, 52}, {5, 0, 0, 52}, {3, 0, 0, 23},
        {1, 1, SHAPEOPT_FLAT, 51}, {5, 1, SHAPEOPT_FLAT, 52}, {6, 1, SHAPEOPT_FLAT, 53}, {7, 1, SHAPEOPT_FLAT, 50},
        {0, 1, SHAPEOPT_FLAT, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shapeBlendEffect(c.mode, c.texture, c.options), c.effect) << c.mode << " " << c.options;

    C3DShapePatch shape;
    shape.buildGrid(1, 1, 32, 32);
    shape.vecCV[0].lColor = int32_t(0x80FF8040);
    shape.sBlendMode = 1;  // effect 21: premultiplied
    ASSERT_TRUE(shape.buildMesh(0));
    EXPECT_EQ(shape.mesh.vertices[0].color, 0xFF804020u);
    shape.sBlendMode = 2;  // effect 22: opaque
    ASSERT_TRUE(shape.buildMesh(0));
    EXPECT_EQ(shape.mesh.vertices[0].color, 0xFFFF8040u);
}

class ShapeDrawing : public test::BrimelNullTest {
protected:
    int renders(C3DShape& shape)
    {
        engine->beginPipe();
        shape.draw(*engine, 100, 100);
        replay();
        return test::deviceRenders(*null);
    }
};

TEST_F(ShapeDrawing, AShapeDrawsItsStripsUnlessAnOptionHidesIt)
{
    C3DShapePatch shape = patch(2, 1, 64, 32);
    shape.sTexture = 0;
    shape.sBlendMode = 1;  // 51
    shape.sX = 200;
    shape.sY = 150;
    EXPECT_EQ(renders(shape), 2);
    EXPECT_EQ(engine->deviceBlendMode(), 51);
    engine->setOptions(SHAPEOPT_NOBLENDED);
    EXPECT_EQ(renders(shape), 0);
    engine->setOptions(SHAPEOPT_DEBUGRED);
    EXPECT_EQ(renders(shape), 2);
    EXPECT_EQ(engine->deviceBlendMode(), 111);
    C3DShapePatch empty;
    EXPECT_EQ(renders(empty), 0);
}

TEST_F(ShapeDrawing, TheDrawnVerticesCarryTheCVColours)
{
    // Vertices without their colours are transparent black, which the colour key of the shapes'
    // effects throws away: the shape would not show.
    C3DShapePatch shape = patch(1, 1, 32, 32);
    shape.vecCV[3].lColor = int32_t(0xFF336699);
    ASSERT_TRUE(shape.buildMesh(0));
    shape.sX = 200;
    shape.sY = 150;
    ASSERT_EQ(renders(shape), 1);
    ASSERT_EQ(shape.mesh.cacheRefs.size(), 1u);
    const VCRef& ref = shape.mesh.cacheRefs[0];
    const VCPool* pool = null->vcp_getPool(int16_t(ref.lPool));
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(ref.count(), 4);  // strip 0, 1, 2, 3
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(pool->vertices[size_t(ref.first() + i)].color, 0xFFFFFFFFu) << i;
    EXPECT_EQ(pool->vertices[size_t(ref.first() + 3)].color, 0xFF336699u);
    // A wave's copy keeps them.
    shape.sWaveMode = 1;
    shape.animate(40, true);
    ASSERT_NE(shape.waveMesh(), nullptr);
    EXPECT_EQ(shape.waveMesh()->bUseVertexValues, shape.mesh.bUseVertexValues);
}

TEST_F(ShapeDrawing, TheEditingOverlayDrawsTheGridTheCVsAndTheCoveredTiles)
{
    C3DShapePatch shape = patch(2, 1, 64, 32);  // 3 x 2 CVs: 4 lines across, 3 down
    shape.sTexture = 0;
    shape.sX = 200;
    shape.sY = 150;
    auto overlay = [&](bool showOverlay, bool highlight, bool showTiles) {
        engine->beginPipe();
        shape.drawWithTiles(*engine, 100, 100, showOverlay, highlight, showTiles);
        replay();
        return test::deviceRenders(*null);
    };
    EXPECT_EQ(overlay(false, false, false), 2);
    EXPECT_EQ(overlay(true, false, false), 2 + 7);
    EXPECT_EQ(test::deviceColours(*null).back(), "0xFF202020");
    EXPECT_EQ(overlay(true, true, false), 2 + 7);
    EXPECT_EQ(test::deviceColours(*null).back(), "0xFFFFFFFF");
    EXPECT_EQ(engine->deviceBlendMode(), 110);
    shape.sDirty = int16_t(shape.sDirty | C3DShape::DIRTY_TILES);
    shape.refreshTiles();
    ASSERT_EQ(shape.tileList().size(), 6u);  // 3 x 2 tiles of 32 from (200, 150): rows 4 and 5
    EXPECT_EQ(overlay(false, false, true), 2 + 6);
    EXPECT_EQ(test::deviceColours(*null).back(), "0xFF200000");

    // A CV: the grey frame, then red when selected.
    engine->beginPipe();
    shape.drawCV(*engine, 4, 100, 100);
    shape.vecCV[4].sFlags = C3DShapeCV::kSelected;
    shape.drawCV(*engine, 4, 100, 100);
    shape.drawCV(*engine, 99, 100, 100);  // no such CV
    replay();
    EXPECT_EQ(test::deviceRenders(*null), 4);
    const std::vector<std::string> colours = test::deviceColours(*null);
    EXPECT_EQ(colours, (std::vector<std::string>{"0xFF808080", "0xFF808080", "0xFF808080", "0xFFFF0000"}));
}

}  // namespace
}  // namespace zq
