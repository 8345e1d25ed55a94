#pragma once
// The debug overlays the in-game frame draws after the objects: split-image previews of the route
// maps, the trigger list, the object and thread dumps, the sector grids, the building grid and the
// min-tile info. Each has its developer variable; they only read the program's state.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class CGfxEngine;
class CMemRectBuffer;
class CObjectWorld;
struct PUREGFX;

// A grid's cells as a 16-bit grey image (one pixel per cell); null for a grid without cells.
PUREGFX* CellGridImage(const CMemRectBuffer& grid);

// The lines of the trigger window: "id:%d ow:%d", with " - fired" for a fired trigger.
std::vector<std::string> FiredEventLines();
// The object dump: "%30s %5d oid:%d\n" for each queued route step whose object still exists
// ("%30s %5d ***%5d\n" with the step's object number when it does not), then "thread:%d lid:%d\n"
// for each running script thread.
std::string ObjectAndThreadDump();

// A rectangle of a sector grid on the screen, with its object count.
struct SectorMark {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t count = 0;
    uint32_t color = 0;
    bool operator==(const SectorMark&) const = default;
};
// The occupied sectors of the grid the selector names (1 to 6) over the view at (viewX, viewY);
// selector 1 shows the party grids, each in its party's colour. Selectors 8 and 9 count the live
// objects of the object lists processed every tick (8) and in turns (9) by the grid's sectors.
std::vector<SectorMark> SectorDumpMarks(CObjectWorld& world, int32_t selector, int32_t viewX, int32_t viewY);

// A push circle on the screen (centre and radius; the radius at most kPushCircleMarkMaxRadius).
struct PushCircleMark {
    int32_t x = 0;
    int32_t y = 0;
    int32_t r = 0;
    bool operator==(const PushCircleMark&) const = default;
};
inline constexpr int32_t kPushCircleMarkMaxRadius = 1024;
// How far around the view the push circles of sector dump 7 are looked for.
inline constexpr int32_t kPushCircleLookMargin = 128;
// Sector dump 7: the push circles of the static objects found around the view rectangle (the view
// at (viewX, viewY) of width x height, widened by the margin), for the local party. The look asks
// as the movement orders do, so it is bounded the same way: no more circles than
// CPushCircleFuncs::kStaticCapacity, and none when more objects stand there than that; it raises no
// error and leaves the game's push state alone.
std::vector<PushCircleMark> PushCircleDumpMarks(int32_t viewX, int32_t viewY, int32_t width, int32_t height);

// The overlays in their order, each while its variable is set: the split-image previews (0x102),
// the fired-event window (0x215), the building grid (0x208), the resource networks (0x210), the
// min-tile info (0x209), the object and thread dumps (0x105); then the sector grids, the push
// circles or the object lists of the sector dump (0x300).
void DrawDebugOverlays(CGfxEngine& gfx);

}  // namespace zq
