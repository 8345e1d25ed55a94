// The statistics graphs over the run-time measurements.
#include "commands/developer/statisticsgraphs.h"

#include "behaviour/developer/devvariables.h"
#include "commands/gameshell.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "platform/input/keystate.h"
#include "platform/input/virtualkeys.h"
#include "zqgen_lib/diagnostics/rtmdata.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/perfcounter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace zq {

namespace {

// Keeps a list of picked measurements and draws them as line graphs, with a tree for picking them
// and a legend for recolouring or hiding them. DrawStatisticsGraphs gathers the frame's input and
// calls draw, which handles a fresh mouse press first and then paints either the tree or both
// panels and the legend. The hit tests repeat the layout arithmetic of the drawing methods, so a
// position changed in one must be changed in the other. Shapes and texts need different blend
// modes, so each drawing step sets its mode before it draws.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kGridGrey = 0xFF404040;
constexpr uint32_t kCycleColors[] = {0xFFFF0000, 0xFFFFFF00, 0xFFFFFFFF, 0xFF0000FF};
constexpr int32_t kCycleMs = 250;
constexpr int32_t kPulseMs = 3000;
constexpr int32_t kZoomTextX = 12;
constexpr int32_t kZoomTextY = 102;
constexpr int32_t kTreeIndent = 10;
constexpr int32_t kLegendGap = 20;
// Equals 28 swatches of 16 pixels plus the 20 pixel legend gap (448 + 20), so the palette ends
// exactly where paletteHit stops accepting points. Changing the swatch size, the palette size or
// the gap means changing this too.
constexpr int32_t kPaletteReach = 468;
// Texts add their glyphs' texture tinted by the colour; shapes add the plain colour, whatever
// texture the frame's last sprite left bound (the minimap's, below the graphs).
constexpr int16_t kOverlayBlend = 4;
constexpr int16_t kShapeBlend = 111;
constexpr int32_t kGridLines = 4;
constexpr int32_t kLabelWidth = 60;

// A random colour whose red, green and blue are each 0, 127 or 254, fully opaque.
uint32_t randomSeriesColor()
{
    uint32_t color = 0xFF000000;
    // The cast makes the remainder unsigned, so it is 0, 1 or 2. The largest channel value, 254,
    // fits its byte and cannot spill into the next one.
    for (int32_t shift = 0; shift < 24; shift += 8)
        color |= uint32_t(visualRandom().next()) % 3u * 127u << shift;
    return color;
}

// The result is at least 1 because the tree layout divides by it; 12 stands in when no font is
// set.
int32_t lineHeightOf(const CGfxEngine& gfx)
{
    const CFont* font = gfx.font();
    return font ? std::max(1, font->getLineHeight()) : 12;
}

}  // namespace

// Both branches give 1 at 50, so the zoom has no jump there. Slider 60 gives 3, 100 gives 11 and 0
// gives 1/11.
float CStatisticsGraphs::zoomFactor(int32_t slider)
{
    const float v = float(slider);
    return slider >= 50 ? (v - 50.0f) / 5.0f + 1.0f : (v - 50.0f) / 55.0f + 1.0f;
}

std::string CStatisticsGraphs::zoomText(int32_t zoomX, int32_t zoomY)
{
    if (zoomX == 50 && zoomY == 50)
        return {};
    char text[64];
    // The percentage is ten times the slider's distance from 50, not the factor of zoomFactor:
    // sliders 60 and 45 print 100% and -50%.
    std::snprintf(text, sizeof text, "X: %-d%% Y:%-d%%", zoomX * 10 - 500, zoomY * 10 - 500);
    return text;
}

const std::array<uint32_t, CStatisticsGraphs::kPaletteSize>& CStatisticsGraphs::palette()
{
    // Built once, on the first call. Four levels of seven colours fill the 28 entries exactly, and
    // the level also serves as alpha: index 9 is the third colour of level 0xC0, 0xC0C000C0.
    static const std::array<uint32_t, kPaletteSize> colors = [] {
        std::array<uint32_t, kPaletteSize> list{};
        size_t at = 0;
        for (const uint32_t level : {0xA0u, 0xC0u, 0xE0u, 0xFFu}) {
            const uint32_t alpha = level << 24;
            const uint32_t r = level << 16, g = level << 8, b = level;
            for (const uint32_t rgb : {r | g | b, g | b, r | b, r | g, b, g, r})
                list[at++] = alpha | rgb;
        }
        return list;
    }();
    return colors;
}

// Compares the full measurement path, not the short name shown in the tree. The pointer leads into
// m_series, so it must not be kept across a toggleSeries call, which adds or erases elements.
GraphSeries* CStatisticsGraphs::findSeries(const char* name)
{
    for (GraphSeries& entry : m_series) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

void CStatisticsGraphs::toggleSeries(const char* name, uint32_t color)
{
    if (GraphSeries* found = findSeries(name)) {
        // The distance from the start of the storage turns the pointer back into the iterator that
        // erase needs.
        m_series.erase(m_series.begin() + (found - m_series.data()));
        return;
    }
    GraphSeries entry;
    entry.color = color;
    entry.name = std::string(name).substr(0, 255);
    m_series.push_back(std::move(entry));
}

// Walks depth first, each parent before its children. A line's position in this list is its place
// on the screen for both drawTree and treeHit, so the two must use the same order. The entries
// only point at the manager's data, so the list is built anew for each use.
std::vector<CStatisticsGraphs::TreeLine> CStatisticsGraphs::treeLines() const
{
    std::vector<TreeLine> lines;
    const std::function<void(const _rtmData&, int32_t)> walk = [&](const _rtmData& data, int32_t depth) {
        lines.push_back({&data, depth});
        for (const auto& child : data.children)
            walk(*child, depth + 1);
    };
    for (const auto& top : m_manager.measurements)
        walk(*top, 0);
    return lines;
}

const _rtmData* CStatisticsGraphs::treeHit(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight,
                                           int32_t lineHeight) const
{
    const int32_t perColumn = std::max(1, (screenHeight - 50) / std::max(1, lineHeight));
    const int32_t columnWidth = std::max(1, screenWidth / 3);
    // Integer division rounds toward zero, so without this test points slightly left of or above
    // the tree would count as column or row 0.
    if (x < kTreeLeft || y < kTreeTop)
        return nullptr;
    const int32_t column = (x - kTreeLeft) / columnWidth;
    const int32_t row = (y - kTreeTop) / lineHeight;
    // Below the last row the index would run on into the first lines of the next column.
    if (row >= perColumn)
        return nullptr;
    const std::vector<TreeLine> lines = treeLines();
    const size_t index = size_t(column) * size_t(perColumn) + size_t(row);
    return index < lines.size() ? lines[index].data : nullptr;
}

// Only y counts, so a line stays highlighted while the mouse moves from its name across to the
// palette on the left. An empty series list gives -1 for every y.
int32_t CStatisticsGraphs::legendHit(int32_t y, int32_t lineHeight) const
{
    if (lineHeight <= 0 || y < kLegendTop || y >= kLegendTop + int32_t(m_series.size()) * lineHeight)
        return -1;
    return (y - kLegendTop) / lineHeight;
}

bool CStatisticsGraphs::paletteHit(int32_t x, int32_t y, int32_t screenWidth, int32_t lineHeight,
                                   uint32_t& color) const
{
    if (legendHit(y, lineHeight) < 0)
        return false;
    const int32_t left = screenWidth / 2 - kPaletteReach;
    if (x < left || x >= screenWidth / 2 - kLegendGap)
        return false;
    // The range test above keeps the offset between 0 and 447, so the index stays within 0 to 27.
    color = palette()[size_t((x - left) / kSwatch)];
    return true;
}

std::vector<std::array<int32_t, 2>> CStatisticsGraphs::panelPoints(const std::vector<_rtmGraphPoint>& points,
                                                                   int32_t left, const GraphPanel& panel, float zoomX)
{
    std::vector<std::array<int32_t, 2>> out;
    if (points.empty())
        return out;
    const float pixelsPerSample = float(panel.width) * zoomX / float(points.size());
    const bool thin = pixelsPerSample < kMinPixelsPerSample;
    for (const _rtmGraphPoint& point : points) {
        // Scales the distance from the right edge, so the newest sample at 1 stays put. With
        // factor 2, 0.75 moves to 0.5 and 0.4 moves to -0.2 and is dropped; a factor below 1
        // squeezes the curve toward the right.
        const float x = 1.0f - (1.0f - point.x) * zoomX;
        if (x < 0.0f)
            continue;
        const float y = std::clamp(point.y, 0.0f, 1.0f);
        const std::array<int32_t, 2> pixel = {left + int32_t(x * float(panel.width)),
                                              panel.top + int32_t(y * float(panel.height))};
        // Compares with the last kept point only, which is enough to drop runs of samples on one
        // pixel while the curve's shape stays the same.
        if (thin && !out.empty() && out.back() == pixel)
            continue;
        out.push_back(pixel);
    }
    return out;
}

void CStatisticsGraphs::drawTree(CGfxEngine& gfx, const GraphFrameInput&, int32_t lineHeight)
{
    gfx.setBlendFx(kShapeBlend);
    gfx.setColor(kBlack);
    gfx.drawRect(0, 0, gfx.screenWidth() - 1, gfx.screenHeight() - 1);
    gfx.setBlendFx(kOverlayBlend);
    const int32_t perColumn = std::max(1, (gfx.screenHeight() - 50) / lineHeight);
    const int32_t columnWidth = gfx.screenWidth() / 3;
    const std::vector<TreeLine> lines = treeLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t x = kTreeLeft + int32_t(i) / perColumn * columnWidth + lines[i].depth * kTreeIndent;
        const int32_t y = kTreeTop + int32_t(i) % perColumn * lineHeight;
        const std::string& path = lines[i].data->name;
        const size_t slash = path.rfind('/');
        const GraphSeries* picked = findSeries(path.c_str());
        // A picked measurement takes its series' colour, so the tree shows what a second click
        // would remove.
        gfx.setColor(picked ? picked->color : kWhite);
        gfx.drawText(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1, x, y);
    }
}

void CStatisticsGraphs::drawPanel(CGfxEngine& gfx, const GraphPanel& panel, const GraphFrameInput& input,
                                  int32_t highlighted, int32_t lineHeight)
{
    const int32_t right = kLeft + panel.width;
    gfx.setBlendFx(kShapeBlend);
    gfx.setColor(kPanelGrey);
    gfx.drawRect(kLeft, panel.top, right - 1, panel.top + panel.height - 1);

    // The scale: the base times the y zoom, raised to the largest shown sample.
    float scale = panel.baseScale * zoomFactor(input.zoomY);
    std::vector<_rtmGraphPoint> points;
    // This first pass only finds the scale; its points are overwritten. All series must be
    // measured before one is drawn, or the curves would not share a scale. With base 10 and
    // largest samples of 4 and 25 the scale ends at 25 and the labels read 6.25, 12.50, 18.75 and
    // 25.00.
    for (const GraphSeries& entry : m_series) {
        if (!entry.shown)
            continue;
        const float largest = panel.floats ? m_manager.getFloatGraph(entry.name.c_str(), scale, points)
                                           : m_manager.getIntGraph(entry.name.c_str(), scale, points);
        scale = std::max(scale, largest);
    }

    gfx.setColor(kGridGrey);
    for (int32_t k = 1; k <= kGridLines; ++k) {
        const int32_t y = panel.top + panel.height - panel.height * k / kGridLines;
        gfx.drawLine(kLeft, y, right - 1, y, 0);
    }
    gfx.setBlendFx(kOverlayBlend);
    gfx.setColor(kWhite);
    for (int32_t k = 1; k <= kGridLines; ++k) {
        char label[32];
        std::snprintf(label, sizeof label, "%.02f", double(scale * float(k) / float(kGridLines)));
        const int32_t y = panel.top + panel.height - panel.height * k / kGridLines;
        // A label sits just above its grid line; the top one would leave the panel, so it is held
        // at the panel's top edge.
        gfx.drawText(label, right - kLabelWidth, std::max(panel.top, y - lineHeight));
    }

    const float zoomX = zoomFactor(input.zoomX);
    gfx.setBlendFx(kShapeBlend);
    for (size_t i = 0; i < m_series.size(); ++i) {
        const GraphSeries& entry = m_series[i];
        if (!entry.shown)
            continue;
        if (panel.floats)
            m_manager.getFloatGraph(entry.name.c_str(), scale, points);
        else
            m_manager.getIntGraph(entry.name.c_str(), scale, points);
        const auto pixels = panelPoints(points, kLeft, panel, zoomX);
        const bool cycling = int32_t(i) == highlighted;
        // Each colour lasts 250 ms, so the cycle repeats every second; at 600 ms the index is 2,
        // white. Without a highlighted line the index is -1 and matches no series.
        gfx.setColor(cycling ? kCycleColors[(input.nowMs / kCycleMs) % 4] : entry.color);
        // Starts at 1 because a line needs two points; a series with fewer draws nothing.
        for (size_t p = 1; p < pixels.size(); ++p)
            gfx.drawLine(pixels[p - 1][0], pixels[p - 1][1], pixels[p][0], pixels[p][1], 0);
    }
}

void CStatisticsGraphs::drawLegend(CGfxEngine& gfx, const GraphFrameInput& input, int32_t highlighted,
                                   int32_t lineHeight)
{
    const int32_t x = gfx.screenWidth() / 2 + kLegendGap;
    for (size_t i = 0; i < m_series.size(); ++i) {
        const GraphSeries& entry = m_series[i];
        const int32_t y = kLegendTop + int32_t(i) * lineHeight;
        // Set again for every line, because the name drawn at the end of the previous one left the
        // text mode on.
        gfx.setBlendFx(kShapeBlend);
        if (int32_t(i) == highlighted) {
            // A grey that pulses over three seconds behind the line under the mouse.
            const float phase = float(input.nowMs % kPulseMs) / float(kPulseMs);
            // The grey runs from 0x40 at the start of the period to 0xA0 at 1500 ms and back.
            const auto level = uint32_t(0x40 + 0x60 * (0.5f - 0.5f * std::cos(phase * 6.2831853f)));
            gfx.setColor(0xFF000000 | level << 16 | level << 8 | level);
            gfx.drawRect(x, y, gfx.screenWidth() - 1, y + lineHeight - 1);
            const int32_t left = gfx.screenWidth() / 2 - kPaletteReach;
            for (int32_t c = 0; c < kPaletteSize; ++c) {
                gfx.setColor(palette()[size_t(c)]);
                // The right edge stops a pixel earlier than in the other rectangles, which
                // separates neighbouring swatches; paletteHit still counts the full 16 pixels.
                gfx.drawRect(left + c * kSwatch, y, left + (c + 1) * kSwatch - 2, y + lineHeight - 1);
            }
        }
        // The legend box: the colour filled and framed, one line high.
        gfx.setColor(entry.color);
        gfx.drawRect(x - lineHeight - 2, y, x - 3, y + lineHeight - 1);
        gfx.setColor(kWhite);
        gfx.drawFrame(x - lineHeight - 2, y, x - 3, y + lineHeight - 1, 0);
        gfx.setBlendFx(kOverlayBlend);
        gfx.setColor(entry.shown ? kWhite : kPanelGrey);
        gfx.drawText(entry.name.c_str(), x, y);
    }
}

void CStatisticsGraphs::click(const GraphFrameInput& input, int32_t screenWidth, int32_t screenHeight,
                              int32_t lineHeight)
{
    if (input.tabDown) {
        if (const _rtmData* data = treeHit(input.mouseX, input.mouseY, screenWidth, screenHeight, lineHeight))
            toggleSeries(data->name.c_str(), randomSeriesColor());
        // The tree hides the legend, so a press while Tab is held must never reach the legend
        // tests below, even when it hit no measurement.
        return;
    }
    // On a legend line: a swatch recolours the series, the name shows or hides it.
    const int32_t line = legendHit(input.mouseY, lineHeight);
    if (line < 0)
        return;
    uint32_t color = 0;
    if (paletteHit(input.mouseX, input.mouseY, screenWidth, lineHeight, color))
        m_series[size_t(line)].color = color;
    else if (input.mouseX >= screenWidth / 2 + kLegendGap)
        m_series[size_t(line)].shown = !m_series[size_t(line)].shown;
}

void CStatisticsGraphs::draw(CGfxEngine& gfx, const GraphFrameInput& input)
{
    const int32_t lineHeight = lineHeightOf(gfx);
    // Only the change from up to down counts as a click; otherwise a held button would toggle a
    // series on every frame.
    const bool pressed = input.mouseDown && !m_wasDown;
    m_wasDown = input.mouseDown;
    // Handled before drawing, so the change already shows in this frame.
    if (pressed)
        click(input, gfx.screenWidth(), gfx.screenHeight(), lineHeight);

    gfx.setBlendFx(kOverlayBlend);
    const std::string zoom = zoomText(input.zoomX, input.zoomY);
    if (!zoom.empty()) {
        gfx.setColor(kWhite);
        gfx.drawText(zoom.c_str(), kZoomTextX, kZoomTextY);
    }
    if (input.tabDown) {
        drawTree(gfx, input, lineHeight);
        return;
    }
    const int32_t highlighted = legendHit(input.mouseY, lineHeight);
    drawPanel(gfx, {kIntTop, gfx.screenWidth() - 100, kIntHeight, kIntScale, false}, input, highlighted, lineHeight);
    drawPanel(gfx, {kFloatTop, gfx.screenWidth() / 2 - 20, kFloatHeight, kFloatScale, true}, input, highlighted,
              lineHeight);
    // Drawn last, since the palette of the highlighted line lies over the float panel.
    drawLegend(gfx, input, highlighted, lineHeight);
}

CStatisticsGraphs& statisticsGraphs()
{
    // Made on the first call and kept until the program ends, so the picked series survive while
    // the overlay is switched off.
    static CStatisticsGraphs graphs(_rtmMgr::getInstance());
    return graphs;
}

void DrawStatisticsGraphs(CGfxEngine& gfx, const CFont* font)
{
    if (g_devVars.statisticsOverlay != kStatisticsGraphsMode)
        return;
    const IGameShell& shell = gameShell();
    GraphFrameInput input;
    input.tabDown = platform::keyState().isKeyDown(platform::VK_TAB);
    input.mouseX = shell.mouseScreenX();
    input.mouseY = shell.mouseScreenY();
    input.mouseDown = shell.isMouseButtonDown(0);
    input.nowMs = int32_t(int64_t(getTimeMsFloat()));
    // Keeps the factor between 1/11 and 11; a slider of -5 would already give 0, and lower values
    // would mirror the graph.
    input.zoomX = std::clamp(int32_t(g_devVars.graphZoomX), int32_t(0), int32_t(100));
    input.zoomY = std::clamp(int32_t(g_devVars.graphZoomY), int32_t(0), int32_t(100));
    gfx.sceneBegin();
    // Set before draw, which takes its line height from the engine's current font.
    gfx.setFont(font);
    statisticsGraphs().draw(gfx, input);
    gfx.sceneEnd();
}

}  // namespace zq
