// The statistics graphs: zoom factors and their text, series picked and dropped by clicks in the
// measurement tree, the legend and palette hit tests, the thinning of narrow panels, and the two
// grey panels with the series' lines on the null device.
#include "commands/developer/statisticsgraphs.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/diagnostics/rtmdata.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zq {
namespace {

// The line height of the overlay without a font.
constexpr int32_t kLineHeight = 12;
// The panel widths and palette position expected below follow from this width: 800 - 100 = 700 for
// the upper panel, 800 / 2 - 20 = 380 for the lower one.
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;

TEST(StatisticsGraphs, ZoomFactorsAndText)
{
    // The factor is piecewise linear around slider 50. Above it each 5 steps add 1, so 55 gives 2
    // and 100 gives 11; below it each step takes off 1/55, so 45 gives 50/55 and 0 gives 5/55 =
    // 1/11. It stays above 0 at the lowest position.
    struct Case {
        int32_t slider;
        float factor;
    } cases[] = {{0, 1.0f / 11.0f}, {50, 1.0f}, {100, 11.0f}, {55, 2.0f}, {45, 1.0f - 5.0f / 55.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CStatisticsGraphs::zoomFactor(c.slider), c.factor) << c.slider;
    // Both sliders in the middle give no text at all. Otherwise each step away from 50 counts as
    // 10 percent, so 60 reads 100% and 0 reads -500%, which is not the factor that zoomFactor
    // returns.
    EXPECT_EQ(CStatisticsGraphs::zoomText(50, 50), "");
    EXPECT_EQ(CStatisticsGraphs::zoomText(60, 50), "X: 100% Y:0%");
    EXPECT_EQ(CStatisticsGraphs::zoomText(0, 100), "X: -500% Y:500%");
}

TEST(StatisticsGraphs, ThePaletteHoldsFourLevelsOfSevenColours)
{
    const auto& palette = CStatisticsGraphs::palette();
    // An index is level * 7 + colour: 21 is the first entry of the fourth level and 27 = 3 * 7 + 6
    // its red. The level sets the alpha byte as well as the channels, 0xA0 here and 0xFF in the
    // last.
    EXPECT_EQ(palette[0], 0xA0A0A0A0u);
    EXPECT_EQ(palette[1], 0xA000A0A0u) << "cyan";
    EXPECT_EQ(palette[6], 0xA0A00000u) << "red";
    EXPECT_EQ(palette[21], 0xFFFFFFFFu);
    EXPECT_EQ(palette[27], 0xFFFF0000u);
}

TEST(StatisticsGraphs, ClicksInTheTreeAddAndRemoveSeriesAndTheLegendAnswersItsLines)
{
    _rtmMgr manager;
    manager.add("frame");
    manager.add("frame/script");
    manager.add("net");
    CStatisticsGraphs graphs(manager);
    // The tree: "frame" at y 25, "frame/script" at 37, "net" at 49, from x 30.
    EXPECT_EQ(graphs.treeHit(40, 40, kScreenWidth, kScreenHeight, kLineHeight)->name, "frame/script");
    EXPECT_EQ(graphs.treeHit(40, 52, kScreenWidth, kScreenHeight, kLineHeight)->name, "net");
    EXPECT_EQ(graphs.treeHit(40, 62, kScreenWidth, kScreenHeight, kLineHeight), nullptr);
    EXPECT_EQ(graphs.treeHit(20, 25, kScreenWidth, kScreenHeight, kLineHeight), nullptr);

    GraphFrameInput input;
    input.tabDown = true;
    input.mouseX = 40;
    input.mouseY = 40;
    auto engine = std::make_unique<CGfxEngineBrimel>(std::make_unique<zqgapi_bm_null>());
    gapiSetReportSink([](const std::string&) {});
    ASSERT_EQ(engine->init(nullptr, false, kScreenWidth, kScreenHeight, 0, 0, false, 32, 1), 0);
    // One full click takes three draws, because the graphs compare the button with its state in
    // the draw before. The release has to be drawn too, or the next call's press would look like
    // the same button still held.
    const auto clickOnce = [&] {
        engine->beginPipe();
        input.mouseDown = true;
        graphs.draw(*engine, input);
        graphs.draw(*engine, input);  // held: no second click
        input.mouseDown = false;
        graphs.draw(*engine, input);
        engine->endPipe();
        engine->clearPipe();
    };
    clickOnce();
    ASSERT_EQ(graphs.series().size(), 1u);
    EXPECT_EQ(graphs.series()[0].name, "frame/script");
    // A clicked series gets its colour from the graphs: opaque, with each channel 0, 127 or 254,
    // the multiples of 127 that fit in a byte.
    const uint32_t color = graphs.series()[0].color;
    EXPECT_EQ(color >> 24, 0xFFu);
    for (const int32_t shift : {0, 8, 16})
        EXPECT_EQ((color >> shift & 0xFF) % 127, 0u) << shift;
    input.mouseY = 52;
    clickOnce();
    ASSERT_EQ(graphs.series().size(), 2u);
    input.mouseY = 40;
    clickOnce();
    ASSERT_EQ(graphs.series().size(), 1u) << "a second click removes the series";
    EXPECT_EQ(graphs.series()[0].name, "net");
    gapiSetReportSink(nullptr);

    // With one series left the legend has a single line, y 410 to 421. The answer is the index
    // into series(), or -1 beside it.
    EXPECT_EQ(graphs.legendHit(409, kLineHeight), -1);
    EXPECT_EQ(graphs.legendHit(410, kLineHeight), 0);
    EXPECT_EQ(graphs.legendHit(422, kLineHeight), -1);
    uint32_t swatch = 0;
    // The 28 swatches are 16 wide and start 468 left of the screen's middle, so they end at 468 -
    // 448 = 20 left of it. The three misses are one pixel before the first, the first pixel past
    // the last, and a y below the row. The hit is the left edge of swatch 27.
    EXPECT_FALSE(graphs.paletteHit(kScreenWidth / 2 - 469, 412, kScreenWidth, kLineHeight, swatch));
    EXPECT_FALSE(graphs.paletteHit(kScreenWidth / 2 - 20, 412, kScreenWidth, kLineHeight, swatch));
    EXPECT_FALSE(graphs.paletteHit(kScreenWidth / 2 - 400, 430, kScreenWidth, kLineHeight, swatch));
    ASSERT_TRUE(graphs.paletteHit(kScreenWidth / 2 - 468 + 16 * 27, 412, kScreenWidth, kLineHeight, swatch));
    EXPECT_EQ(swatch, CStatisticsGraphs::palette()[27]);
}

// Below 2.5 pixels per sample only points on new pixels are kept; zooming drops the oldest.
TEST(StatisticsGraphs, NarrowPanelsSkipPointsOnTheSamePixel)
{
    std::vector<_rtmGraphPoint> points;
    // The value is the same in every point, so two neighbours can only differ in their x pixel.
    for (int32_t i = 0; i < 200; ++i)
        points.push_back({float(i) / 199.0f, 0.5f});
    const GraphPanel wide{100, 600, 300, 10.0f, false};
    EXPECT_EQ(CStatisticsGraphs::panelPoints(points, 10, wide, 1.0f).size(), 200u) << "3 pixels per sample";
    // 200 samples on 100 pixels are half a pixel each, so about every second point is dropped. The
    // bounds leave one point either way for rounding.
    const GraphPanel narrow{100, 100, 300, 10.0f, false};
    const auto thinned = CStatisticsGraphs::panelPoints(points, 10, narrow, 1.0f);
    EXPECT_LE(thinned.size(), 101u);
    EXPECT_GE(thinned.size(), 99u);
    for (size_t i = 1; i < thinned.size(); ++i)
        EXPECT_NE(thinned[i], thinned[i - 1]);
    // At zoom 2 the samples lie 6 pixels apart, so nothing is thinned and the 100 missing points
    // are those pushed out on the left. The newest stays on the right edge, 10 + 600, and 0.5 lies
    // halfway down the 300 high panel that starts at y 100.
    const auto zoomed = CStatisticsGraphs::panelPoints(points, 10, wide, 2.0f);
    EXPECT_EQ(zoomed.size(), 100u) << "twice the zoom shows the newer half";
    EXPECT_EQ(zoomed.back()[0], 10 + 600);
    EXPECT_EQ(zoomed.back()[1], 100 + 150);
}

TEST(StatisticsGraphs, TwoGreyPanelsAndTheSeriesLinesOnTheNullDevice)
{
    _rtmMgr manager;
    _rtmData* data = manager.add("frame");
    // A changing history gives the series a line that is not flat.
    for (size_t i = 0; i < data->countHistory.size(); ++i)
        data->countHistory[i] = int32_t(i % 7);
    CStatisticsGraphs graphs(manager);
    graphs.toggleSeries("frame", 0xFF00FF00);
    gapiSetReportSink([](const std::string&) {});
    auto engine = std::make_unique<CGfxEngineBrimel>(std::make_unique<zqgapi_bm_null>());
    ASSERT_EQ(engine->init(nullptr, false, kScreenWidth, kScreenHeight, 0, 0, false, 32, 1), 0);
    engine->setViewportFull();
    engine->beginPipe();
    graphs.draw(*engine, GraphFrameInput{});
    std::vector<std::array<int32_t, 4>> rects;
    int32_t lines = 0;
    // Shapes add their plain colour (blend mode 111), never a texture a sprite before them left
    // bound; texts add their glyphs (mode 4).
    int64_t blend = -1;
    int32_t texturedShapes = 0, texts = 0;
    // The pipe is read before endPipe and clearPipe, while the recorded commands are still there.
    // A blend command holds for the commands after it, so the loop carries the last one along;
    // starting at -1 makes a shape drawn before the first blend command count as wrong.
    for (const CGfxPipeCmd* cmd : engine->pipe()) {
        if (cmd->sOpcode == GFXOP_SETBLENDFX)
            blend = cmd->lParamA;
        if (cmd->sOpcode == GFXOP_DRAWRECT)
            rects.push_back({cmd->sX, cmd->sY, cmd->sW, cmd->sH});
        if (cmd->sOpcode == GFXOP_DRAWLINE)
            ++lines;
        if ((cmd->sOpcode == GFXOP_DRAWRECT || cmd->sOpcode == GFXOP_DRAWLINE || cmd->sOpcode == GFXOP_DRAWFRAME) &&
            blend != 111)
            ++texturedShapes;
        if (cmd->sOpcode == GFXOP_DRAWTEXT) {
            ++texts;
            EXPECT_EQ(blend, 4);
        }
    }
    engine->endPipe();
    engine->clearPipe();
    gapiSetReportSink(nullptr);
    // The assertion ends the test before rects[0] and rects[1] would be read from a shorter list.
    // Further rectangles are allowed, but the two panels must come first, the upper one before the
    // lower.
    ASSERT_GE(rects.size(), 2u);
    EXPECT_EQ(rects[0], (std::array<int32_t, 4>{10, 100, kScreenWidth - 100, 300}));
    EXPECT_EQ(rects[1], (std::array<int32_t, 4>{10, 401, kScreenWidth / 2 - 20, 100}));
    // Four grid lines per panel and the series in both.
    EXPECT_GT(lines, 8 + 100);
    EXPECT_EQ(texturedShapes, 0);
    EXPECT_EQ(texts, 9) << "the four scale labels of each panel and the legend's name";
}

}  // namespace
}  // namespace zq
