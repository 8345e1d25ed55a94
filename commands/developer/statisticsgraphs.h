#pragma once
// The statistics graphs: a developer overlay that plots the run-time measurements (_rtmMgr) as
// line graphs over the game view. While Tab is held the measurement tree is shown and a click on
// a measurement adds it as a series (a second click removes it); otherwise an integer graph (the
// measurements' counts per frame) and a float graph (their milliseconds per frame) with a legend
// are drawn. Two developer variables zoom the graphs (552 along x toward the newest samples, 553
// along y), 50 being neutral.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zqgen_lib/diagnostics/rtmmgr.h"

namespace zq {

class CFont;
class CGfxEngine;
class _rtmData;

struct GraphSeries {
    uint32_t color = 0;
    std::string name;
    bool shown = true;
};

// What the overlay reads of the frame besides the engine.
struct GraphFrameInput {
    bool tabDown = false;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    bool mouseDown = false;
    int32_t nowMs = 0;
    int32_t zoomX = 50;
    int32_t zoomY = 50;
};

// One graph panel.
struct GraphPanel {
    int32_t top;
    int32_t width;
    int32_t height;
    float baseScale;
    bool floats;
};

class CStatisticsGraphs {
public:
    static constexpr int32_t kLeft = 10;
    static constexpr int32_t kIntTop = 100;
    static constexpr int32_t kIntHeight = 300;
    static constexpr float kIntScale = 10.0f;
    static constexpr int32_t kFloatTop = 401;
    static constexpr int32_t kFloatHeight = 100;
    static constexpr float kFloatScale = 500.0f;
    static constexpr int32_t kLegendTop = 410;
    static constexpr int32_t kTreeLeft = 30;
    static constexpr int32_t kTreeTop = 25;
    static constexpr int32_t kSwatch = 16;
    static constexpr int32_t kPaletteSize = 28;
    static constexpr uint32_t kPanelGrey = 0xFF808080;
    static constexpr float kMinPixelsPerSample = 2.5f;

    explicit CStatisticsGraphs(_rtmMgr& manager) : m_manager(manager) {}

    // The zoom factor of a slider value: (v - 50) / 5 + 1 from 50 on (1 to 11), (v - 50) / 55 + 1
    // below (down to 1/11).
    static float zoomFactor(int32_t slider);
    // The zoom text, or "" when both sliders are at 50.
    static std::string zoomText(int32_t zoomX, int32_t zoomY);
    // The 28 colours: for each level 0xA0, 0xC0, 0xE0, 0xFF its grey and the six colours with one
    // or two channels at 0.
    static const std::array<uint32_t, kPaletteSize>& palette();

    GraphSeries* findSeries(const char* name);
    // Removes the series of the name when there is one, else adds one in the colour.
    void toggleSeries(const char* name, uint32_t color);
    const std::vector<GraphSeries>& series() const { return m_series; }

    // The measurement whose line of the drawn tree lies under the point; null when none.
    const _rtmData* treeHit(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight, int32_t lineHeight) const;
    // The legend line under y, -1 when none.
    int32_t legendHit(int32_t y, int32_t lineHeight) const;
    // The palette colour under the point on a legend line; false when the point is on no legend
    // line or outside the palette.
    bool paletteHit(int32_t x, int32_t y, int32_t screenWidth, int32_t lineHeight, uint32_t& color) const;

    // The screen points of a series' graph points (x and y from 0 to 1, y down) in a panel, x
    // zoomed by the factor toward the newest samples; points left of the panel are dropped, and
    // where the panel gives fewer than 2.5 pixels per sample only points on new pixels are kept.
    static std::vector<std::array<int32_t, 2>> panelPoints(const std::vector<_rtmGraphPoint>& points, int32_t left,
                                                           const GraphPanel& panel, float zoomX);

    // One frame of the overlay.
    void draw(CGfxEngine& gfx, const GraphFrameInput& input);

private:
    struct TreeLine {
        const _rtmData* data;
        int32_t depth;
    };
    std::vector<TreeLine> treeLines() const;
    void drawTree(CGfxEngine& gfx, const GraphFrameInput& input, int32_t lineHeight);
    void drawPanel(CGfxEngine& gfx, const GraphPanel& panel, const GraphFrameInput& input, int32_t highlighted,
                   int32_t lineHeight);
    void drawLegend(CGfxEngine& gfx, const GraphFrameInput& input, int32_t highlighted, int32_t lineHeight);
    void click(const GraphFrameInput& input, int32_t screenWidth, int32_t screenHeight, int32_t lineHeight);

    _rtmMgr& m_manager;
    std::vector<GraphSeries> m_series;
    bool m_wasDown = false;
};

// The game's overlay over the process-wide measurements, drawn while the statistics overlay
// variable (545) is 3, reading Tab, the mouse and the zoom variables.
CStatisticsGraphs& statisticsGraphs();
inline constexpr int16_t kStatisticsGraphsMode = 3;
void DrawStatisticsGraphs(CGfxEngine& gfx, const CFont* font);

}  // namespace zq
