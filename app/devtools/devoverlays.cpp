// The developer overlays: statistics, vertex-cache texts, sector dump title, fog grid, resource
// networks, line of fire and the pipe test.
#include "app/devtools/devoverlays.h"

#include "app/console/debugconsole.h"
#include "app/devtools/developermode.h"
#include "behaviour/developer/devvariables.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/view/viewposition.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "commands/session/localparty.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/session/sessioncontrol.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "hud/guiframe.h"
#include "map/fog/fowmap.h"
#include "movement/routemap.h"
#include "movement/routeserver.h"
#include "objects/queries/lineoffire.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgapi_lib/zqgapi.h"
#include "zqgen_lib/gamefuncs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace zq {

// Turns the program's state into lists of texts and strokes in screen coordinates, then draws
// those lists over the game picture. The functions that return lists do no drawing, so their
// places can be computed without a graphics device. Each overlay's drawing function first checks
// its developer variable, then gathers the list and passes it to the engine. The frame-rate meter
// carries state from frame to frame: the statistics drawing feeds it, and the statistics snapshot
// reads it.
int32_t lGameBeginTick = 0;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int16_t kOverlayBlend = 4;
constexpr int32_t kFrameRateInset = 25;
constexpr int32_t kFrameRateTop = 5;
constexpr int32_t kMsPerSecond = 1000;
constexpr int32_t kSectorNameInset = 100;
constexpr int32_t kSectorNameTop = 10;
constexpr int16_t kTranslucentBlend = 111;
constexpr uint32_t kGridLineColor = 0x80FFFFFF;
constexpr uint32_t kVisibleCellColor = 0x4000FF00;
constexpr uint32_t kNetworkLineColor = 0xFFFFD040;
// The route map's cells are 16 map pixels square.
constexpr int32_t kRouteCellPixels = 16;

// Shared by DrawStatisticsOverlay, which advances it, and CurrentFrameStatistics, which reads the
// last finished rate.
FrameRateMeter g_frameRate;

constexpr int32_t kLofInset = 4;       // between the frame and the drawing
constexpr int32_t kLofEndPoint = 2;    // half the side of an end point's square
constexpr int32_t kLofCrossReach = 5;  // half the cross over a cell with a profile point

template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    // Longer results are cut to 255 characters and a terminator, so a new pattern has to fit that
    // length to appear whole.
    char text[256];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

OverlayText atCell(int32_t cell, std::string text)
{
    // Cells count from the top of the screen: cell 7 gives y 56 and cell 9 gives y 72.
    return {std::move(text), 0, cell * kTextCellHeight};
}

void addNetworkLines(const FrameStatistics& s, std::vector<OverlayText>& out)
{
    out.push_back(atCell(7, format("BYTES, PACKAGE SENT: %ld, %ld", long(s.bytesSent), long(s.packagesSent))));
    // The average below divides by the package count, so with nothing sent only the first line is
    // shown.
    if (s.packagesSent <= 0)
        return;
    // Whole-number division drops the fraction: 1000 bytes in 3 packages show as 333.
    out.push_back(atCell(8, format("AVG. PACKAGE-SIZE:   %ld", long(s.bytesSent / s.packagesSent))));
    const int32_t elapsedMs = s.currentTick - s.gameBeginTick;
    // Ticks count as milliseconds here: 50 packages in 4000 ms give 12.50. When no time has passed
    // since the start tick, or the difference is negative, the rate is 0 instead of a division by
    // zero.
    const double perSecond = elapsedMs > 0 ? double(s.packagesSent) * kMsPerSecond / elapsedMs : 0.0;
    out.push_back(atCell(9, format("PACKAGES/SEC:        %.02f", perSecond)));
}

int32_t countLiveObjects(const _OBJECTPTRS* list)
{
    int32_t count = 0;
    forEachObjectPtr(list, [&count](_OBJECT* object) {
        // Objects marked deleted can still be in the list; they are passed over, so the result can
        // be lower than the list's length.
        count += object->bDeleted ? 0 : 1;
        return 0;
    });
    return count;
}

void drawTexts(CGfxEngine& gfx, const std::vector<OverlayText>& texts)
{
    for (const OverlayText& t : texts)
        gfx.drawText(t.text.c_str(), t.x, t.y);
}

// A scene with the small white overlay font.
void beginOverlayScene(CGfxEngine& gfx)
{
    // The font, colour and blend effect are set again for each overlay scene, so the texts do not
    // depend on what was drawn before. The caller has to close the scene with sceneEnd.
    gfx.sceneBegin();
    gfx.setFont(ConsoleFont());
    gfx.setColor(kWhite);
    gfx.setBlendFx(kOverlayBlend);
}

}  // namespace

std::vector<OverlayText> StatisticsOverlayTexts(int32_t mode, const FrameStatistics& s)
{
    std::vector<OverlayText> out;
    if (mode == 1) {
        // The inset is fixed, not measured from the text: on a screen 1024 wide the number starts
        // at x 999.
        out.push_back({format("%d", int(s.frameRate)), s.screenWidth - kFrameRateInset, kFrameRateTop});
        return out;
    }
    if (mode != 2)
        return out;
    // An open console suppresses this line only; the other statistics keep their places.
    if (!s.consoleOpen)
        out.push_back(atCell(1, format("FPS: %d   MTs: %d", int(s.frameRate), int(s.minTilesDrawn))));
    out.push_back({format("%d", int(s.frameMs)), 0, 16});
    out.push_back({format("StrDupMem: %ld", long(s.strDupMem)), 0, 32});
    out.push_back({format("objects: %d", int(s.objects)), 120, 8});
    out.push_back({format("partyObjects: %d", int(s.partyObjects)), 120, 16});
    // These lines take y 56 to 72, in the gap between the memory line at 32 and the tick lines at
    // 104 and 128.
    if (s.networkSession)
        addNetworkLines(s, out);
    out.push_back({format("lGameBeginTick:%ld", long(s.gameBeginTick)), 0, 104});
    out.push_back({format("  lCurrentTick:%10ld", long(s.currentTick)), 0, 128});
    return out;
}

std::vector<OverlayText> VertexCacheTexts(zqgapi& api, int32_t screenWidth)
{
    static constexpr std::array<const char*, 3> kNames{"VCP_SPRITE", "VCP_MAPSHAPE_STATIC", "VCP_MAPSHAPE_DYNAMIC"};
    std::vector<OverlayText> out;
    for (int16_t pool = 0; pool < int16_t(kNames.size()); ++pool) {
        // A missing pool is skipped without moving the others, because x comes from the pool
        // number and not from the texts already added. With a width of 1024, pool 2 stands at x
        // 512 even when pool 1 is absent.
        const VCPool* cache = api.vcp_getPool(pool);
        if (!cache)
            continue;
        out.push_back({format("%s:\n m_lVertices:%d\n m_lUIDStart:%d\n m_lUIDNext:%d\n m_lVertexNext:%d\n",
                              kNames[size_t(pool)], int(cache->lCapacity), int(cache->lFirstSerial),
                              int(cache->lNextSerial), int(cache->lCursor)),
                       screenWidth * pool / 4, 0});
    }
    return out;
}

const char* SectorDumpName(int32_t selector)
{
    static constexpr std::array<const char*, 9> kNames{"partyObjectSectors",     "shieldObjectSectors",
                                                      "transmitterObjectSectors", "opsIdSectors",
                                                      "opsIdObjectSectors_lastPos", "probeObjects",
                                                      "pushCircles",             "cvpObjects",
                                                      "ncvpObjects"};
    // Selectors start at 1 and the array at 0: selector 1 gives the first name and 9 the last,
    // while 0 and 10 give null, which DrawSectorDumpName takes as nothing to draw.
    if (selector < 1 || selector > int32_t(kNames.size()))
        return nullptr;
    return kNames[size_t(selector - 1)];
}

// Collects frames until at least one second of real time has gathered, then replaces the rate and
// starts over. Until the first such second is full the rate stays 0, and between updates the
// previous value remains.
void FrameRateMeter::frame(int32_t realMs)
{
    ++m_frames;
    // A zero or negative duration adds no time, but its frame is still counted.
    m_elapsedMs += realMs > 0 ? realMs : 0;
    if (m_elapsedMs < kMsPerSecond)
        return;
    // Scales to the time really collected, which may exceed a second: 60 frames in 1020 ms give
    // 58. The elapsed time is at least 1000 here, so the division is defined.
    m_rate = m_frames * kMsPerSecond / m_elapsedMs;
    // The surplus over a full second is dropped with the rest, since the rate above has already
    // taken it into account.
    m_frames = 0;
    m_elapsedMs = 0;
}

std::vector<OverlayShape> FogGridShapes(CFOWMap& map, int32_t viewX, int32_t viewY, int32_t width, int32_t height)
{
    std::vector<OverlayShape> shapes;
    if (width <= 0 || height <= 0)
        return shapes;
    // Column c covers the map from (c - 1) * 128: the grid has a one-cell border.
    const int32_t firstCol = CFOWMap::columnOf(std::max(viewX, 0));
    // Uses the last pixel inside the view. A view 640 wide at map x 0 ends at pixel 639, in column
    // 5; taking 640 would add column 6, which is not visible.
    const int32_t lastCol = CFOWMap::columnOf(std::max(viewX + width - 1, 0));
    const int32_t firstRow = CFOWMap::rowOf(std::max(viewY, 0));
    const int32_t lastRow = CFOWMap::rowOf(std::max(viewY + height - 1, 0));
    // Undoes the one-cell border and the scroll: column 3 starts at map x 256, so at view x 200
    // its left edge is at screen x 56.
    const auto left = [viewX](int32_t col) { return (col - 1) * kFowCellSize - viewX; };
    const auto top = [viewY](int32_t row) { return (row - 1) * kFowCellSize - viewY; };
    // Starts one column in, because the first column's left edge is not inside the view unless it
    // coincides with the view's border.
    for (int32_t col = firstCol + 1; col <= lastCol; ++col)
        shapes.push_back({left(col), 0, left(col), height - 1, false});
    for (int32_t row = firstRow + 1; row <= lastRow; ++row)
        shapes.push_back({0, top(row), width - 1, top(row), false});
    // The cells follow the lines in the list, so they are drawn over them. Cells at the border are
    // not clipped here and their rectangles may reach beyond the view.
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t col = firstCol; col <= lastCol; ++col) {
            if (map.fogValue(col, row) == kFowVisible)
                shapes.push_back({left(col), top(row), left(col + 1) - 1, top(row + 1) - 1, true});
        }
    }
    return shapes;
}

ResNetOverlay ResourceNetOverlay(const CResNetworks& networks, int32_t viewX, int32_t viewY)
{
    ResNetOverlay overlay;
    // The fraction is cut off before the scroll is subtracted, so a point keeps its distance to
    // the map while the view moves.
    const auto sx = [viewX](float x) { return int32_t(x) - viewX; };
    const auto sy = [viewY](float y) { return int32_t(y) - viewY; };
    // The networks report lines and labels through the two callbacks, which convert them to screen
    // places and append them to the overlay. The label text is copied into a string, so the
    // caller's buffer need not outlast the callback.
    networks.drawDebug(
        [&](float x0, float y0, float x1, float y1) {
            overlay.lines.push_back({sx(x0), sy(y0), sx(x1), sy(y1), false});
        },
        [&](float x, float y, const char* text) { overlay.texts.push_back({text, sx(x), sy(y)}); });
    return overlay;
}

std::vector<OverlayStroke> LineOfFireSideView(const LineOfFireDebugCopy& profile, int32_t left, int32_t top,
                                              int32_t width, int32_t height)
{
    std::vector<OverlayStroke> out;
    // The stored count is capped at the size of the point array, so the loops below cannot run
    // past it.
    const int32_t count = std::min(profile.count, kProfilePoints);
    // A box no larger than its two insets has no room for the drawing. One pixel more is accepted
    // and gives a span of 0, with the points on one column or row.
    if (!profile.valid || count < 1 || width <= 2 * kLofInset || height <= 2 * kLofInset)
        return out;
    const int32_t right = left + width - 1;
    const int32_t bottom = top + height - 1;
    // The four sides in turn; each one starts where the previous one ended.
    for (const auto& [x0, y0, x1, y1] : {std::array{left, top, right, top}, std::array{right, top, right, bottom},
                                         std::array{right, bottom, left, bottom}, std::array{left, bottom, left, top}})
        out.push_back({x0, y0, x1, y1, kLofFrameColor, false});

    // Across: the distance from the first point; up: the height, from the lowest value shown.
    const auto& first = profile.points[0];
    // The first entry stays 0 because distances are measured from the first point. Each is the
    // straight horizontal distance to that point, not a sum over the segments.
    std::vector<float> along(size_t(count), 0.0f);
    for (int32_t i = 1; i < count; ++i)
        along[size_t(i)] = std::hypot(profile.points[size_t(i)][0] - first[0], profile.points[size_t(i)][1] - first[1]);
    // The largest distance rather than the last one sets the scale, so no point lands right of the
    // drawing area even if the last is not the farthest.
    const float length = *std::max_element(along.begin(), along.end());
    // The line's ends lie above the ground: a ground height of 20 with a start height of 12 puts
    // the start at 32.
    const float startLine = first[2] + float(profile.startHeight);
    const float endLine = profile.points[size_t(count - 1)][2] + float(profile.endHeight);
    // The range starts with both ends of the line and is then widened by each ground point, so
    // ground and line share one scale and both fit into the box.
    float low = std::min(startLine, endLine);
    float high = std::max(startLine, endLine);
    for (int32_t i = 0; i < count; ++i) {
        low = std::min(low, profile.points[size_t(i)][2]);
        high = std::max(high, profile.points[size_t(i)][2]);
    }
    // The drawable distance between the insets: a width of 512 gives 503, so x runs from left + 4
    // to left + 507. A height of 96 gives 87.
    const float spanX = float(width - 1 - 2 * kLofInset);
    const float spanY = float(height - 1 - 2 * kLofInset);
    // With one point, or with all points at the same place, the length is 0 and everything goes to
    // the left inset instead of dividing by zero.
    const auto sx = [&](float d) { return left + kLofInset + int32_t(length > 0.0f ? d / length * spanX : 0.0f); };
    const auto sy = [&](float h) {
        // Screen y grows downwards, so heights are subtracted from the bottom. With a range of 20
        // to 60 and a span of 87, height 40 lies 43 pixels above the lower inset. A flat range
        // puts everything on that inset.
        return bottom - kLofInset - int32_t(high > low ? (h - low) / (high - low) * spanY : 0.0f);
    };
    // Joins neighbouring points, one stroke fewer than there are points; a single point gives no
    // ground stroke.
    for (int32_t i = 1; i < count; ++i) {
        const auto& a = profile.points[size_t(i - 1)];
        const auto& b = profile.points[size_t(i)];
        out.push_back({sx(along[size_t(i - 1)]), sy(a[2]), sx(along[size_t(i)]), sy(b[2]), kLofGroundColor, false});
    }
    const uint32_t lineColor = profile.clear ? kLofClearColor : kLofBlockedColor;
    const int32_t ax = sx(0.0f);
    const int32_t ay = sy(startLine);
    const int32_t bx = sx(along[size_t(count - 1)]);
    const int32_t by = sy(endLine);
    out.push_back({ax, ay, bx, by, lineColor, false});
    // The squares come last in the list so that they lie over the line and the ground.
    for (const auto& [x, y] : {std::pair{ax, ay}, std::pair{bx, by}})
        out.push_back({x - kLofEndPoint, y - kLofEndPoint, x + kLofEndPoint, y + kLofEndPoint, lineColor, true});
    return out;
}

std::vector<OverlayStroke> LineOfFireCellMarkers(const std::vector<LineOfFireCellMark>& marks, int32_t viewX,
                                                 int32_t viewY)
{
    std::vector<OverlayStroke> out;
    // The mark is the middle of its cell. With cells of 16 units the half is 8, so a middle at
    // screen x 100 gives a frame from 92 to 107, which is 16 pixels with both edges counted.
    const int32_t half = kLineOfFireCell / 2;
    for (const LineOfFireCellMark& mark : marks) {
        const int32_t x = mark.x - viewX;
        const int32_t y = mark.y - viewY;
        const int32_t x0 = x - half;
        const int32_t y0 = y - half;
        const int32_t x1 = x + half - 1;
        const int32_t y1 = y + half - 1;
        for (const auto& [a, b, c, d] : {std::array{x0, y0, x1, y0}, std::array{x1, y0, x1, y1},
                                         std::array{x1, y1, x0, y1}, std::array{x0, y1, x0, y0}})
            out.push_back({a, b, c, d, kLofCellColor, false});
        // A cell that gave no profile point keeps its plain frame.
        if (!mark.profilePoint)
            continue;
        // The two diagonals of the cross reach 5 pixels from the middle and so stay inside the
        // frame.
        out.push_back({x - kLofCrossReach, y - kLofCrossReach, x + kLofCrossReach, y + kLofCrossReach,
                       kLofPointCellColor, false});
        out.push_back({x - kLofCrossReach, y + kLofCrossReach, x + kLofCrossReach, y - kLofCrossReach,
                       kLofPointCellColor, false});
    }
    return out;
}

FrameStatistics CurrentFrameStatistics(int32_t screenWidth)
{
    CObjectWorld& world = objectWorld();
    FrameStatistics s;
    s.screenWidth = screenWidth;
    // The meter's last finished value; reading it does not advance the measurement.
    s.frameRate = g_frameRate.rate();
    s.consoleOpen = IsConsoleViewShown();
    s.frameMs = g_frameMs;
    s.strDupMem = g_strDupMemBytes.load();
    s.objects = world.mainUsed.lObjectCnt;
    s.partyObjects = countLiveObjects(&world.partyList);
    s.networkSession = css_isSessionActive();
    // The totals start at 0 and add up both send streams, so the average and the rate cover
    // scheduled and immediate packages together.
    for (const NetStream stream : {NetStream::Scheduled, NetStream::Immediate}) {
        s.bytesSent += netmsgLayer().buffer(stream).bytesSent;
        s.packagesSent += netmsgLayer().buffer(stream).packagesSent;
    }
    s.gameBeginTick = lGameBeginTick;
    s.currentTick = lCurrentTick;
    return s;
}

void DrawVertexCacheStats(CGfxEngine& gfx)
{
    if (!(g_devVars.drawFlags & kDrawFlagVertexCacheText))
        return;
    beginOverlayScene(gfx);
    drawTexts(gfx, VertexCacheTexts(gfx.api(), gfx.screenWidth()));
    gfx.sceneEnd();
}

void DrawStatisticsOverlay(CGfxEngine& gfx)
{
    // Fed before the mode is checked, so the measurement goes on while the overlay is off and a
    // current rate is ready when it is switched on. Calling this function more than once per frame
    // would count frames twice.
    g_frameRate.frame(g_realFrameMs);
    const int32_t mode = g_devVars.statisticsOverlay;
    if (mode != 1 && mode != 2)
        return;
    beginOverlayScene(gfx);
    if (mode == 1)
        gfx.setPureGfxEffect(GFXFX_SHADOWEDTEXT, 2);
    drawTexts(gfx, StatisticsOverlayTexts(mode, CurrentFrameStatistics(gfx.screenWidth())));
    // Ends the shadow effect of mode 1 before the scene closes, so that it does not carry over to
    // later texts. In mode 2 no effect was set here.
    gfx.setPureGfxEffect(0, 0);
    gfx.sceneEnd();
}

void DrawSectorDumpName(CGfxEngine& gfx)
{
    const char* name = SectorDumpName(g_devVars.sectorDump);
    if (!name)
        return;
    beginOverlayScene(gfx);
    // The start is a fixed 100 pixels left of the middle, whatever the name's length: x 412 on a
    // screen 1024 wide.
    gfx.drawText(name, gfx.screenWidth() / 2 - kSectorNameInset, kSectorNameTop);
    gfx.sceneEnd();
}

void DrawPanelFrameOverlay(CGfxEngine& gfx)
{
    // The route map is asked for only when the overlay is on; off and no map both end as null in
    // the check below.
    const CRouteMap* map = g_devVars.panelFrameOverlay ? routeServer().routeMap() : nullptr;
    if (!map || !map->getCells())
        return;
    gfx.sceneBegin();
    // The map's origin is placed at minus the scroll, so cell column 10, at map x 160, appears at
    // screen x 60 when the view is at 100.
    drawGuiFrame(gfx, map->data(), map->getWidth(), map->getHeight(), -g_viewX, -g_viewY, kRouteCellPixels);
    gfx.sceneEnd();
}

void DrawFogGridOverlay(CGfxEngine& gfx)
{
    // The fog map belongs to the local party, so the overlay shows what that party sees; switched
    // off and no map are handled alike.
    CFOWMap* map = g_devVars.fogGridOverlay ? partyFowMap(getLocalParty()) : nullptr;
    if (!map)
        return;
    gfx.sceneBegin();
    gfx.setBlendFx(kTranslucentBlend);
    for (const OverlayShape& shape : FogGridShapes(*map, g_viewX, g_viewY, gfx.screenWidth(), gfx.screenHeight())) {
        // Set for each shape, since the list holds both grid lines and filled cells.
        gfx.setColor(shape.filled ? kVisibleCellColor : kGridLineColor);
        if (shape.filled)
            gfx.drawRect(shape.x0, shape.y0, shape.x1, shape.y1);
        else
            gfx.drawLine(shape.x0, shape.y0, shape.x1, shape.y1, 0);
    }
    gfx.sceneEnd();
}

void DrawResourceNetOverlay(CGfxEngine& gfx)
{
    if (!g_devVars.resourceNetOverlay)
        return;
    // The lists are built before any drawing state is touched.
    const ResNetOverlay overlay = ResourceNetOverlay(resNetworks(), g_viewX, g_viewY);
    // Drawn inside the frame's scene: the frame's font comes back afterwards.
    const CFont* previousFont = gfx.font();
    gfx.setFont(ConsoleFont());
    gfx.setBlendFx(kOverlayBlend);
    gfx.setColor(kNetworkLineColor);
    for (const OverlayShape& line : overlay.lines)
        gfx.drawLine(line.x0, line.y0, line.x1, line.y1, 0);
    gfx.setColor(kWhite);
    drawTexts(gfx, overlay.texts);
    // Only the font is put back. The blend effect and the colour stay as set here, so whatever is
    // drawn next in the same scene has to set its own.
    if (gfx.font() != previousFont)
        gfx.setFont(previousFont);
}

void DrawLineOfFireOverlay(CGfxEngine& gfx)
{
    if (!g_devVars.lineOfFireOverlay)
        return;
    // A narrow screen shrinks the views so that a gap stays on both sides: 400 pixels leave 384.
    const int32_t width = std::min(kLofViewWidth, gfx.screenWidth() - 2 * kLofViewGap);
    // Counted up from the bottom edge: on a screen 768 high the lower view starts at y 664 and the
    // upper one at 560.
    const int32_t lowerTop = gfx.screenHeight() - kLofViewGap - kLofViewHeight;
    const int32_t upperTop = lowerTop - kLofViewGap - kLofViewHeight;
    // The markers go into the list first, so the side views cover them where the two overlap. They
    // come from the copy alone, not from the last trace.
    std::vector<OverlayStroke> strokes = LineOfFireCellMarkers(lineOfFireDebugCopy().marks, g_viewX, g_viewY);
    for (const auto& [profile, top] : {std::pair{&lastLineOfFire(), upperTop}, std::pair{&lineOfFireDebugCopy(), lowerTop}}) {
        const std::vector<OverlayStroke> view = LineOfFireSideView(*profile, kLofViewGap, top, width, kLofViewHeight);
        strokes.insert(strokes.end(), view.begin(), view.end());
    }
    // Invalid profiles and an empty mark list give no strokes, and then no scene is opened at all.
    if (strokes.empty())
        return;
    gfx.sceneBegin();
    gfx.setBlendFx(kOverlayBlend);
    for (const OverlayStroke& stroke : strokes) {
        gfx.setColor(stroke.color);
        if (stroke.filled)
            gfx.drawRect(stroke.x0, stroke.y0, stroke.x1, stroke.y1);
        else
            gfx.drawLine(stroke.x0, stroke.y0, stroke.x1, stroke.y1, 0);
    }
    gfx.sceneEnd();
}

void DrawPipeTest()
{
    // The global engine is passed on only when a device exists; the overload below makes no such
    // check itself.
    if (HasGraphicsDevice())
        DrawPipeTest(g_gfxEngine);
}

void DrawPipeTest(CGfxEngine& gfx)
{
    const int32_t width = gfx.screenWidth();
    const int32_t height = gfx.screenHeight();
    // The order matters: the scene is recorded between beginPipe and endPipe, then executed, and
    // the pipe is cleared only after that. The flush comes last, when the drawing has been
    // executed.
    gfx.beginPipe();
    gfx.sceneBegin();
    gfx.setViewport(0, 0, width, height, 0);
    gfx.setColor(kWhite);
    // The corners are inclusive, hence the minus one on both sides.
    gfx.drawRect(0, 0, width - 1, height - 1);
    gfx.sceneEnd();
    gfx.endPipe();
    gfx.executePipe();
    gfx.clearPipe();
    gfx.sceneFlush();
}

const CIdString& RouteAgentCommandNames()
{
    static CIdString table;
    // Filled on the first call only; later calls return the same table by reference. The codes
    // rise in steps of 0x800 in list order, so the first is 0x0800 and the 22nd is 0xB000. A new
    // name has to keep its code distinct from these.
    if (table.size() == 0)
        CIdString::build(table, {{"RA_CMD_BREAK", 0x0800},
                                 {"RA_CMD_IP_CLEAR", 0x1000},
                                 {"RA_CMD_IP_SETORIGIN", 0x1800},
                                 {"RA_CMD_IP_SETDESTINATION", 0x2000},
                                 {"RA_CMD_IP_PREPAREMAPS", 0x2800},
                                 {"RA_CMD_IP_FILLMAP", 0x3000},
                                 {"RA_CMD_IP_GETDESTINATION", 0x3800},
                                 {"RA_CMD_IP_FINDPATH", 0x4000},
                                 {"RA_CMD_IP_STRAIGHTENPATH", 0x4800},
                                 {"RA_CMD_IP_SMOOTHPATH", 0x5000},
                                 {"RA_CMD_IP_COPYPATH", 0x5800},
                                 {"RA_CMD_IP_COPYPATHTORECENT", 0x6000},
                                 {"RA_CMD_WAITFORSPEED0", 0x6800},
                                 {"RA_CMD_SETFORMATIONWIDTH", 0x7000},
                                 {"RA_CMD_CLEARNAVPOINTS", 0x7800},
                                 {"RA_CMD_IP_SETORIGIN_OBJPOS", 0x8000},
                                 {"RA_CMD_SETERRORHANDLING", 0x8800},
                                 {"RA_CMD_STEPBEGIN", 0x9000},
                                 {"RA_CMD_IP_SETSECONDARYDEST", 0x9800},
                                 {"RA_CMD_IP_DELETELASTNPS", 0xA000},
                                 {"RA_CMD_IP_APPENDNP", 0xA800},
                                 {"RA_CMD_IP_KEEPPATHASOBSTACLE", 0xB000}});
    return table;
}

}  // namespace zq
