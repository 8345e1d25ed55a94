// The debug overlays drawn after the objects and the texts and marks they show.
#include "app/devtools/debugoverlays.h"

#include "app/devtools/devoverlays.h"
#include "app/devtools/devoverlaysmap.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/party/partycolors.h"
#include "commands/gameshell.h"
#include "gfx/draw/drawutils.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "map/missions/triggers.h"
#include "commands/session/localparty.h"
#include "movement/pushcircles.h"
#include "movement/routeserver.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/text/textformat.h"
#include "zqscript_lib/script.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace zq {

namespace {

// Collects debug information from the route server, the triggers, the game script and the object
// world, and draws it over the frame. DrawDebugOverlays is the entry: it checks the developer
// variables and calls one drawing helper per overlay. The helpers get plain text lines, images or
// mark lists from the collecting functions, which draw nothing themselves and subtract the view
// origin to turn map pixels into screen positions. The only state kept between frames is the pair
// of preview images.
constexpr int32_t kSplitPieceSize = 32;
constexpr int32_t kPreviewMargin = 5;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int32_t kWindowLeft = 8;
constexpr int32_t kEventWindowTop = 40;
constexpr int32_t kDumpWindowTop = 240;
constexpr int32_t kDebugPointHalf = 3;
constexpr uint32_t kSectorColor = 0xFFFFFF00;
constexpr uint32_t kListColor = 0xFF00FFFF;
constexpr uint32_t kPushCircleColor = 0xFF40FF40;
constexpr int32_t kPushCircleDetail = 16;
constexpr int16_t kPushCircleDump = 7;

// Reads one cell of a row-major grid as a number: at most four bytes are copied into a zeroed
// value, so narrower cells leave the other bytes zero. With 2-byte cells and a width of 64, cell
// (3, 2) starts at byte (2 * 64 + 3) * 2 = 262.
uint32_t cellValue(const CMemRectBuffer& grid, int32_t x, int32_t y)
{
    const int16_t size = grid.getCellSize();
    const auto* bytes = static_cast<const uint8_t*>(grid.getCells()) + (int64_t(y) * grid.getWidth() + x) * size;
    uint32_t value = 0;
    std::memcpy(&value, bytes, size_t(std::clamp<int16_t>(size, 0, 4)));
    return value;
}

// The previews of the last frame: kept until the next frame's pipe no longer draws them.
struct Previews {
    std::unique_ptr<CPureGfxSplitImg> images[2];
};
Previews& previews()
{
    static Previews kept;
    return kept;
}

// Returns null when there is no grid, no image or the split fails, and the caller then leaves this
// preview out. The temporary sprite belongs to this function and is freed before the result of the
// split is looked at.
std::unique_ptr<CPureGfxSplitImg> splitPreview(const CMemRectBuffer* grid)
{
    if (!grid)
        return nullptr;
    PUREGFX* image = CellGridImage(*grid);
    if (!image)
        return nullptr;
    auto split = std::make_unique<CPureGfxSplitImg>();
    const bool ok = split->setFromSprite(kSplitPieceSize, image);
    pureGfx_free(image);
    if (!ok)
        return nullptr;
    return split;
}

void drawSplitImagePreviews(CGfxEngine& gfx)
{
    Previews& kept = previews();
    kept.images[0].reset();
    kept.images[1].reset();
    const CRouteServer& server = routeServer();
    const CMemRectBuffer* grids[2] = {server.routeMap(), server.costMap()};
    // The previews are placed from the right edge leftwards. On a screen 1024 wide, a first grid
    // of 128 cells is drawn at 1019 - 128 = 891; right then becomes 886, so a second one of 128
    // starts at 758. A missing preview takes no room.
    int32_t right = gfx.screenWidth() - kPreviewMargin;
    gfx.setColor(kWhite);
    for (int32_t i = 0; i < 2; ++i) {
        kept.images[i] = splitPreview(grids[i]);
        if (!kept.images[i])
            continue;
        const int32_t width = grids[i]->getWidth();
        const int32_t height = grids[i]->getHeight();
        gfx.drawPureGfxSplitImg(kept.images[i].get(), float(right - width),
                                float(gfx.screenHeight() - height - kPreviewMargin), false);
        right -= width + kPreviewMargin;
    }
}

// Newlines of the body become ';', the character that also ends the title: title "T" with body
// "a\nb\n" gives "\BT;a;b;". A ';' already in the body therefore cannot be told from a line end.
void drawWindow(const char* title, const std::string& body, int32_t top)
{
    std::string text = formatText("\\B%s;", title);
    for (char c : body)
        text += c == '\n' ? ';' : c;
    drawTextBox(kWindowLeft, top, text.c_str(), kTextBoxFrame);
}

void drawObjectDumps(CGfxEngine& gfx)
{
    drawWindow("Object dump", ObjectAndThreadDump(), kDumpWindowTop);
    const GameView view = gameShell().view();
    gfx.setColor(kWhite);
    for (const _RESERVEDPOINT& point : routeServer().reservedPoints()) {
        const int32_t x = point.cellX * 16 - view.left;
        const int32_t y = point.cellY * 16 - view.top;
        // Reserved points are in cells of 16 pixels. Cell 10 with the view at 100 lies at 60, and
        // the mark runs from 57 to 62, an even 6 pixels.
        gfx.drawRect(x - kDebugPointHalf, y - kDebugPointHalf, x + kDebugPointHalf - 1, y + kDebugPointHalf - 1);
    }
}

void drawPushCircles(CGfxEngine& gfx, const GameView& view)
{
    const std::vector<PushCircleMark> marks =
        PushCircleDumpMarks(view.left, view.top, gfx.screenWidth(), gfx.screenHeight());
    if (marks.empty())
        return;
    gfx.setBlendFx(0);
    gfx.setColor(kPushCircleColor);
    for (const PushCircleMark& mark : marks)
        gfx.drawCircle(mark.x, mark.y, mark.r, kPushCircleDetail, 1.0f);
}

void drawSectorGrids(CGfxEngine& gfx)
{
    const GameView view = gameShell().view();
    // Selector 7 leaves here because its marks are circles; SectorDumpMarks returns rectangles
    // only and has no case for it.
    if (g_devVars.sectorDump == kPushCircleDump) {
        drawPushCircles(gfx, view);
        return;
    }
    const std::vector<SectorMark> marks = SectorDumpMarks(objectWorld(), g_devVars.sectorDump, view.left, view.top);
    if (marks.empty())
        return;
    gfx.setBlendFx(0);
    for (const SectorMark& mark : marks) {
        gfx.setColor(mark.color);
        gfx.drawFrame(mark.x0, mark.y0, mark.x1, mark.y1, 0);
        gfx.drawText(formatText("%d", mark.count).c_str(), mark.x0 + 4, mark.y0 + 4);
    }
}

// Adds a frame for each occupied cell of one grid. The cast also serves as the null check and
// skips cells of another sector type. The inset shrinks the frame on all four sides: with cells
// 256 wide, column 2, the view at 100 and inset 3, the cell starts at 412 and the frame runs from
// 415 to 412 + 255 - 3 = 664.
template <typename Sector>
void markGrid(const CSectors& grid, int32_t viewX, int32_t viewY, uint32_t color, int32_t inset,
              std::vector<SectorMark>& out)
{
    for (const std::unique_ptr<CSector>& cell : grid.cells()) {
        const auto* sector = dynamic_cast<const Sector*>(cell.get());
        if (!sector || sector->getCount() <= 0)
            continue;
        const int32_t x = sector->column() * grid.cellWidth() - viewX;
        const int32_t y = sector->row() * grid.cellHeight() - viewY;
        out.push_back({x + inset, y + inset, x + grid.cellWidth() - 1 - inset, y + grid.cellHeight() - 1 - inset,
                       sector->getCount(), color});
    }
}

// The live objects of a list counted by the sector cells of the grid's size they stand in.
void markListSectors(const _OBJECTPTRS& list, const CSectors& grid, int32_t viewX, int32_t viewY, uint32_t color,
                     std::vector<SectorMark>& out)
{
    // The grid only lends its cell size here; its own contents are not read. The fallback keeps
    // the divisions below from dividing by zero when the grid has no size yet.
    const int32_t width = grid.cellWidth() > 0 ? grid.cellWidth() : kSectorCellSize;
    const int32_t height = grid.cellHeight() > 0 ? grid.cellHeight() : kSectorCellSize;
    std::map<std::pair<int32_t, int32_t>, int32_t> counts;
    forEachObjectPtr(const_cast<_OBJECTPTRS*>(&list), [&](_OBJECT* object) {
        if (!object->bDeleted) {
            // Rounds down before the cast, which would cut towards zero and put -0.5 into cell 0
            // instead of cell -1.
            const int32_t x = int32_t(std::floor(objectMapX(*object)));
            const int32_t y = int32_t(std::floor(objectMapY(*object)));
            // Integer division also cuts towards zero, so negative positions are mirrored first.
            // With a height of 256, y = -1 and y = -256 both give row -1, and y = -257 gives row
            // -2. The key is row first, then column.
            ++counts[{y >= 0 ? y / height : -1 - (-1 - y) / height, x >= 0 ? x / width : -1 - (-1 - x) / width}];
        }
        return 0;
    });
    for (const auto& [cell, count] : counts) {
        const int32_t x = cell.second * width - viewX;
        const int32_t y = cell.first * height - viewY;
        out.push_back({x, y, x + width - 1, y + height - 1, count, color});
    }
}

}  // namespace

// The caller owns the image and frees it with pureGfx_free. Only the low byte of a cell sets its
// shade, from 8 upwards so that an occupied cell stands out from black: 1 gives 8, 100 gives 8 +
// 12 = 20, and from 184 on the shade stays at 31. A value of 256 has a low byte of 0 and gives 8.
PUREGFX* CellGridImage(const CMemRectBuffer& grid)
{
    if (!grid.hasCells() || grid.getCellSize() <= 0)
        return nullptr;
    const int32_t width = grid.getWidth();
    const int32_t height = grid.getHeight();
    PUREGFX* image = pureGfx_new(2, width, height);
    if (!image || !image->pData)
        return image;
    auto* pixels = reinterpret_cast<uint16_t*>(image->pData);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t value = cellValue(grid, x, y);
            // A free cell black, every other value a grey that grows with it (5 bits a channel).
            const uint16_t level = value == 0 ? 0 : uint16_t(std::min<uint32_t>(31, 8 + (value & 0xFF) / 8));
            // The same level goes into all three 5-bit channels, which makes it grey: level 20
            // becomes 0x5294.
            pixels[int64_t(y) * width + x] = uint16_t(level << 10 | level << 5 | level);
        }
    }
    return image;
}

// Lists every trigger, fired or not; the suffix marks the fired ones.
std::vector<std::string> FiredEventLines()
{
    std::vector<std::string> lines;
    for (const CTrigger& trigger : gameTriggers().triggers())
        lines.push_back(formatText("id:%d ow:%d", trigger.id, trigger.value) + (trigger.fired ? " - fired" : ""));
    return lines;
}

std::string ObjectAndThreadDump()
{
    std::string text;
    const CIdString& names = RouteAgentCommandNames();
    for (const _ROUTESTEP& step : routeServer().queue()) {
        const char* name = names.getName(step.kind());
        // A queued step can outlive its owner. The reference is resolved again here, and when that
        // yields null the stored object number is printed, so no deleted object is read.
        if (const _OBJECT* owner = getRefObject(step.owner))
            text += formatText("%30s %5d oid:%d\n", name ? name : "", step.first(), owner->sOpsId);
        else
            text += formatText("%30s %5d ***%5d\n", name ? name : "", step.first(), step.owner.sObjNr);
    }
    // Without a running game script the dump ends after the route steps.
    if (CScript* script = gameShell().gameScript()) {
        for (int32_t i = 0; i < script->threads.count(); ++i) {
            if (const CScriptThread* thread = script->threads.at(i))
                text += formatText("thread:%d lid:%d\n", int32_t(thread->threadId), thread->lineIndex);
        }
    }
    return text;
}

std::vector<SectorMark> SectorDumpMarks(CObjectWorld& world, int32_t selector, int32_t viewX, int32_t viewY)
{
    std::vector<SectorMark> marks;
    switch (selector) {
    case 1:
        // The party number is also the inset, so the frames of parties that share a cell lie
        // inside one another instead of covering each other. Colours repeat after nine parties:
        // party 9 has the colour of party 0.
        for (int32_t party = 0; party < int32_t(world.psectors.size()); ++party)
            markGrid<CObjectSector>(world.psectors[size_t(party)], viewX, viewY,
                                    0xFF000000u | g_partyColors[party % 9], party, marks);
        break;
    case 2: markGrid<CObjectSector>(world.ssectors, viewX, viewY, kSectorColor, 0, marks); break;
    case 3: markGrid<CObjectSector>(world.tsectors, viewX, viewY, kSectorColor, 0, marks); break;
    case 4: markGrid<COpsIdSector>(world.osectors, viewX, viewY, kSectorColor, 0, marks); break;
    case 5: markGrid<COpsIdSector>(world.osectorsLastPos, viewX, viewY, kSectorColor, 0, marks); break;
    case 6: markGrid<CObjectSector>(world.pbsectors, viewX, viewY, kSectorColor, 0, marks); break;
    case 8: markListSectors(world.cvpList, world.ssectors, viewX, viewY, kListColor, marks); break;
    case 9: markListSectors(world.ncvpList, world.ssectors, viewX, viewY, kListColor, marks); break;
    // Selector 7 and unknown numbers give an empty list, which the caller takes as nothing to
    // draw.
    default: break;
    }
    return marks;
}

std::vector<PushCircleMark> PushCircleDumpMarks(int32_t viewX, int32_t viewY, int32_t width, int32_t height)
{
    std::vector<PushCircleMark> marks;
    if (width <= 0 || height <= 0)
        return marks;
    // A circle centred outside the view can still reach into it, hence the wider box: a view at
    // 1000 with width 800 is searched from 872 to 1928.
    const int32_t box[4] = {viewX - kPushCircleLookMargin, viewY - kPushCircleLookMargin,
                            viewX + width + kPushCircleLookMargin, viewY + height + kPushCircleLookMargin};
    // An instance of its own: the game's last push offset and error stay as they are.
    CPushCircleFuncs look;
    look.setQuiet(true);
    std::vector<_PUSHCIRCLE> circles(static_cast<size_t>(CPushCircleFuncs::kStaticCapacity));
    const int32_t count = look.getStaticCircles(box, circles.data(), -1, getLocalParty(), false);
    for (int32_t i = 0; i < count; ++i) {
        const _PUSHCIRCLE& c = circles[size_t(i)];
        // Comparisons with NaN are false, so a check of the radius alone would let NaN through to
        // the rounding below.
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.r) || c.r <= 0.0f)
            continue;
        const float r = std::min(c.r, float(kPushCircleMarkMaxRadius));
        // Clamping to a million before rounding keeps the result within 32 bits however far away
        // the circle lies. The radius is raised to at least 1, so a circle of radius 0.3 still
        // leaves a mark.
        marks.push_back({int32_t(std::lround(std::clamp(c.x - float(viewX), -1e6f, 1e6f))),
                         int32_t(std::lround(std::clamp(c.y - float(viewY), -1e6f, 1e6f))),
                         std::max(1, int32_t(std::lround(r)))});
    }
    return marks;
}

void DrawDebugOverlays(CGfxEngine& gfx)
{
    const DevVariables& v = g_devVars;
    // The images must outlast the call that draws them, so they are released only by the next
    // call: replaced while the variable is on, dropped once it is off.
    if (v.splitImagePreviews)
        drawSplitImagePreviews(gfx);
    else
        previews() = Previews{};
    if (v.firedEventWindow) {
        std::string body;
        for (const std::string& line : FiredEventLines())
            body += line + "\n";
        drawWindow("Fired events", body, kEventWindowTop);
    }
    // The building grid (0x208), the resource networks (0x210) and the min-tile info (0x209) draw
    // nothing while they are off.
    drawBuildGridOverlay(gfx);
    DrawResourceNetOverlay(gfx);
    drawMinTileInfoOverlay(gfx);
    if (v.objectDumps)
        drawObjectDumps(gfx);
    if (v.sectorDump)
        drawSectorGrids(gfx);
}

}  // namespace zq
