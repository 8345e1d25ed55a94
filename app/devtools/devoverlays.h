#pragma once
// The developer overlays of the in-game frame: the statistics overlay, the vertex-cache texts,
// the sector dump's title, the fog grid, the resource networks, the line-of-fire side views and
// cell markers, the pipe test, and the route-agent command names of the object dumps. They read the
// program's state and never change it; the texts and their places are computed apart from the
// drawing.

#include "zqgen_lib/itemdb/idstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class CFOWMap;
class CGfxEngine;
class CResNetworks;
class zqgapi;
struct LineOfFireDebugCopy;
struct LineOfFireCellMark;

// The game tick at which the running map was started or loaded.
extern int32_t lGameBeginTick;

struct OverlayText {
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const OverlayText&) const = default;
};

// What the full statistics show.
struct FrameStatistics {
    int32_t screenWidth = 0;
    int32_t frameRate = 0;
    int32_t minTilesDrawn = 0;
    bool consoleOpen = false;
    int32_t frameMs = 0;
    int32_t strDupMem = 0;
    int32_t objects = 0;
    int32_t partyObjects = 0;
    bool networkSession = false;
    int32_t bytesSent = 0;
    int32_t packagesSent = 0;
    int32_t gameBeginTick = 0;
    int32_t currentTick = 0;
};

// The top-left corner of a debug text cell: cells are 8-pixel rows at the left edge.
inline constexpr int32_t kTextCellHeight = 8;

// Mode 1: the frame rate at the top right; mode 2: the full statistics; nothing otherwise.
std::vector<OverlayText> StatisticsOverlayTexts(int32_t mode, const FrameStatistics& stats);
// The texts of the vertex caches 0 to 2 that exist, at 0, a quarter and half the screen width.
std::vector<OverlayText> VertexCacheTexts(zqgapi& api, int32_t screenWidth);
// The name of a sector dump selector (1 to 9); null for the others.
const char* SectorDumpName(int32_t selector);

// A shape of the fog-grid overlay in screen coordinates: a grid line (x0 == x1 or y0 == y1) or a
// filled visible cell.
struct OverlayShape {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    bool filled = false;
    bool operator==(const OverlayShape&) const = default;
};

// The fog map's cell lines over the view of width x height at the view position, then a filled
// rectangle over every cell in the view that the map reports visible now.
std::vector<OverlayShape> FogGridShapes(CFOWMap& map, int32_t viewX, int32_t viewY, int32_t width, int32_t height);

// The resource networks over the view at the view position: a line between each member and the
// next of its network, and each member's network number at its place (screen coordinates).
struct ResNetOverlay {
    std::vector<OverlayShape> lines;
    std::vector<OverlayText> texts;
};
ResNetOverlay ResourceNetOverlay(const CResNetworks& networks, int32_t viewX, int32_t viewY);
// A stroke of the line-of-fire overlay in screen coordinates: a line, or a filled rectangle.
struct OverlayStroke {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    uint32_t color = 0;
    bool filled = false;
    bool operator==(const OverlayStroke&) const = default;
};

// Colours of the line-of-fire overlay.
inline constexpr uint32_t kLofFrameColor = 0xFFFFFFFF;
inline constexpr uint32_t kLofGroundColor = 0xFFC08040;
inline constexpr uint32_t kLofClearColor = 0xFF00FF00;
inline constexpr uint32_t kLofBlockedColor = 0xFFFF0000;
inline constexpr uint32_t kLofCellColor = 0xFFFFFF00;
inline constexpr uint32_t kLofPointCellColor = 0xFFFF00FF;
// The side views: this wide (at most) and high, 8 pixels from the screen's left and bottom edges
// and from each other; the current trace above, the copy below.
inline constexpr int32_t kLofViewWidth = 512;
inline constexpr int32_t kLofViewHeight = 96;
inline constexpr int32_t kLofViewGap = 8;

// A profile as a side view inside the box: the frame, the ground polyline (distance along the line
// across, height up, scaled to fit), the line of fire from the start's height above its ground to
// the end's (green when clear, red when not) and its two end points. Nothing for an invalid profile.
std::vector<OverlayStroke> LineOfFireSideView(const LineOfFireDebugCopy& profile, int32_t left, int32_t top,
                                              int32_t width, int32_t height);
// The cells a marking trace walked, as 16-unit frames on the map at the view position; a cell where
// the profile took a point is crossed.
std::vector<OverlayStroke> LineOfFireCellMarkers(const std::vector<LineOfFireCellMark>& marks, int32_t viewX,
                                                 int32_t viewY);

// Frames per second of real time, over the last whole second.
class FrameRateMeter {
public:
    void frame(int32_t realMs);
    int32_t rate() const { return m_rate; }

private:
    int32_t m_elapsedMs = 0;
    int32_t m_frames = 0;
    int32_t m_rate = 0;
};

// The program's statistics now (the frame rate from the meter of the statistics overlay).
FrameStatistics CurrentFrameStatistics(int32_t screenWidth);

// The drawings, each inside its own scene of the recorded pipe: the vertex-cache texts (draw-flag
// bit 0x800), the statistics overlay (variable 0x221), the sector dump's name (variable 0x300),
// the local party's fog grid (variable 0x213; nothing without a fog map).
void DrawVertexCacheStats(CGfxEngine& gfx);
void DrawStatisticsOverlay(CGfxEngine& gfx);
void DrawSectorDumpName(CGfxEngine& gfx);
void DrawFogGridOverlay(CGfxEngine& gfx);
// The panel-frame overlay (variable 0x100): the route map's occupied cells outlined with the
// interface frame's pieces, placed at minus the view scroll; nothing without a route map.
void DrawPanelFrameOverlay(CGfxEngine& gfx);
// The resource networks (variable 0x210), drawn in the scene open now (DrawDebugOverlays calls it
// in its place among the debug overlays); the font in use is kept.
void DrawResourceNetOverlay(CGfxEngine& gfx);
// The line-of-fire overlay (variable 0x201): the last trace's side view above the copy's, and the
// copy's cell markers on the map.
void DrawLineOfFireOverlay(CGfxEngine& gfx);

// A frame of its own instead of the game's: a rectangle over the whole screen, executed and
// presented. The first form uses the program's engine and does nothing without a device.
void DrawPipeTest();
void DrawPipeTest(CGfxEngine& gfx);

// The route-agent command names (22 entries), built on first use.
const CIdString& RouteAgentCommandNames();

}  // namespace zq
