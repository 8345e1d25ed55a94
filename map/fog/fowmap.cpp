// The fog-of-war map: reveals, point tests, fade steps and the stream form.
#include "map/fog/fowmap.h"

#include "map/fog/fogservice.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/text/string.h"

#include <algorithm>
#include <cstring>

namespace zq {

namespace {

constexpr uint16_t kFogMask = 0x00ff;
// Applied after the shift down, so a hold count runs from 0 to 127 and bit 15 stays out of it.
constexpr uint16_t kHoldMask = 0x7f;
constexpr int32_t kHoldShift = 8;

// Cells (dx, dy) around a point's cell for the four-cell and the twelve-cell tests.
constexpr int32_t kFourCells[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
constexpr int32_t kTwelveCells[12][2] = {{0, 0}, {1, 0},  {0, 1},  {1, 1}, {-1, 0}, {-1, 1},
                                         {0, -1}, {1, -1}, {2, 0}, {2, 1}, {0, 2},  {1, 2}};

// Callers follow this with return false, so loading stops even when raise comes back.
void raiseBadField(const char* field, int64_t value)
{
    _string message;
    message.format("CFOWMap::load; bad '%s' (%lld) in the stored fog map...", field, static_cast<long long>(value));
    _exception::raise(message);
}

// One fade step of one cell. With countDown, 0x0300 becomes 0x0200 and its fog value stays; 0x0100
// loses its last hold and fades in the same call, giving 0x0008. Without countDown a held cell
// comes back unchanged.
uint16_t stepCell(uint16_t cell, bool countDown)
{
    uint16_t fog = cell & kFogMask;
    uint16_t hold = (cell >> kHoldShift) & kHoldMask;
    uint16_t faded = cell & kFowFadedBit;
    if (hold != 0) {
        if (!countDown)
            return cell;
        --hold;
        if (hold != 0)
            return uint16_t(fog | (hold << kHoldShift) | faded);
    }
    // Never-seen cells (255) do not fade. A visible cell climbs 0, 8, 16 up to 120 in fifteen
    // steps, and the sixteenth jumps to 127 and sets bit 15. A cell already at 127 stays there and
    // gets the bit too.
    if (fog < kFowNeverSeen) {
        if (fog >= kFowFadeJump)
            fog = kFowSeen;
        else
            fog = uint16_t(fog + kFowFadeStep);
        if (fog == kFowSeen)
            faded = kFowFadedBit;
    }
    return uint16_t(fog | (hold << kHoldShift) | faded);
}

}  // namespace

CFOWMap::CFOWMap(int32_t mapWidth, int32_t mapHeight)
{
    // The 2 extra cells are the border. A width of 256 gives 4 columns: points 0 to 255 fall in
    // columns 1 and 2, with columns 0 and 3 around them.
    const int32_t w = std::max(mapWidth, 0) / kFowCellSize + 2;
    const int32_t h = std::max(mapHeight, 0) / kFowCellSize + 2;
    create16(w, h);
    fillRect(0, 0, w - 1, h - 1, kFowNeverSeen);
    setOutsideValue255();
}

CFOWMap::~CFOWMap() = default;

uint16_t CFOWMap::fogValue(int32_t col, int32_t row)
{
    // The index below is computed without a check, so a column of -1 would otherwise read the end
    // of the row before.
    if (!isInside(col, row))
        return kFowNeverSeen;
    return reinterpret_cast<const uint16_t*>(cells)[size_t(row) * size_t(width) + size_t(col)] & kFogMask;
}

void CFOWMap::revealCircle(int32_t holdCount, int32_t x, int32_t y, int32_t radius, bool seenOnly)
{
    if (!hasCells())
        return;
    int32_t r = std::max(radius, 0) / kFowCellSize;
    // Keeps the mask side, 2r + 3, within the longer side of the map: a 20 x 10 grid allows r = 8,
    // a side of 19. Maps too small for that get r = 0.
    r = std::min(r, std::max((std::max(width, height) - 3) / 2, 0));
    const uint16_t value = seenOnly ? kFowSeen : kFowVisible;
    CMemRectBuffer& mask = fogService().mask(r, value);
    const int32_t side = mask.getWidth();
    // Half the odd side is r + 1, the mask's centre, so the centre lands on the point's own cell.
    const int32_t ox = columnOf(x) - side / 2;
    const int32_t oy = rowOf(y) - side / 2;
    const auto* maskCells = static_cast<const uint16_t*>(mask.getCells());
    auto* grid = reinterpret_cast<uint16_t*>(cells);
    // Just the low seven bits of the hold count survive: 200 becomes 72, and 128 becomes no hold
    // at all.
    const uint16_t held = uint16_t((holdCount & kHoldMask) << kHoldShift);
    for (int32_t j = 0; j < side; ++j) {
        for (int32_t i = 0; i < side; ++i) {
            const uint16_t m = maskCells[size_t(j) * size_t(side) + size_t(i)];
            if (m == CFogService::kOutsideMask)
                continue;
            // A disc reaching past the border still opens its inside part; the cells beyond are
            // skipped and leave the buffer's error word set.
            if (!isInside(ox + i, oy + j)) {
                errorWord = kOutsideError;
                continue;
            }
            uint16_t& cell = grid[size_t(oy + j) * size_t(width) + size_t(ox + i)];
            const uint16_t fog = cell & kFogMask;
            if (seenOnly) {
                // The mask value here is 127, so cells that are visible or fading keep their
                // value; the hold count and bit 15 are kept in either case.
                if (m < fog)
                    cell = uint16_t((cell & ~kFogMask) | m);
            } else {
                // The whole cell is rewritten: the new hold count replaces the old one even when
                // it is shorter, and bit 15 is cleared so that the fade starts afresh.
                cell = uint16_t(held | std::min(m, fog));
            }
        }
    }
}

// Cells outside the grid read 255 and count as dark. So do cells seen before (127), while a cell
// still fading at 120 does not.
bool CFOWMap::isDarkAt(int32_t x, int32_t y)
{
    const int32_t col = columnOf(x);
    const int32_t row = rowOf(y);
    int32_t dark = 0;
    for (const auto& d : kFourCells)
        dark += fogValue(col + d[0], row + d[1]) >= kFowDarkFrom ? 1 : 0;
    return dark >= 3;
}

bool CFOWMap::isExploredAt(int32_t x, int32_t y)
{
    const int32_t col = columnOf(x);
    const int32_t row = rowOf(y);
    int32_t seen = 0;
    for (const auto& d : kFourCells)
        seen += fogValue(col + d[0], row + d[1]) != kFowNeverSeen ? 1 : 0;
    return seen >= 3;
}

// The twelve cells are a 4 x 4 block without its corners; a single seen cell among them settles
// the answer.
bool CFOWMap::isUnexploredAround(int32_t x, int32_t y)
{
    const int32_t col = columnOf(x);
    const int32_t row = rowOf(y);
    for (const auto& d : kTwelveCells) {
        if (fogValue(col + d[0], row + d[1]) != kFowNeverSeen)
            return false;
    }
    return true;
}

// The order of the parts must match load, which reads them back one by one between the same two
// marks.
bool CFOWMap::save(_datastream& stream)
{
    stream.writeText("fowmap");
    if (!state_get(stream))
        return false;
    stream << m_cellWidth << m_cellHeight;
    stream.writeText("/fowmap");
    return !stream.hasFailed();
}

bool CFOWMap::load(_datastream& stream)
{
    if (!stream.checkMark("fowmap"))
        return false;
    // The stored grid goes into a buffer of its own first, so a stream refused further down has
    // not touched this map's cells.
    CMemRectBuffer incoming;
    if (!incoming.state_set(stream))
        return false;
    // The two floats take 8 bytes; a shorter stream is refused before they are read.
    if (stream.getRemaining() < 8) {
        raiseBadField("cellWidth", stream.getRemaining());
        return false;
    }
    float cellW = 0.0f;
    float cellH = 0.0f;
    stream >> cellW >> cellH;
    if (!stream.checkMark("/fowmap"))
        return false;
    // This check and the two after it protect the copy below, which writes the incoming byte count
    // into this map's existing cells.
    if (incoming.getCellSize() != 2) {
        raiseBadField("cellSize", incoming.getCellSize());
        return false;
    }
    if (incoming.getWidth() != width) {
        raiseBadField("width", incoming.getWidth());
        return false;
    }
    if (incoming.getHeight() != height) {
        raiseBadField("height", incoming.getHeight());
        return false;
    }
    std::memcpy(cells, incoming.getCells(), size_t(incoming.getByteCount()));
    const _rect& c = incoming.getClip();
    setClip(c.x0, c.y0, c.x1, c.y1);
    outsideValue = incoming.getOutsideValue();
    m_cellWidth = cellW;
    m_cellHeight = cellH;
    return true;
}

void fowStepDisplayCells(CFOWMap* map, bool countDown)
{
    if (!map || !map->hasCells())
        return;
    auto* grid = static_cast<uint16_t*>(map->getCells());
    const int64_t count = int64_t(map->getWidth()) * map->getHeight();
    for (int64_t i = 0; i < count; ++i)
        grid[i] = stepCell(grid[i], countDown);
}

void fowFadeDisplayToward(CMemRectBuffer& display, CFOWMap* map)
{
    // Both grids are walked with one running index, so their cell size, width and height have to
    // agree.
    if (!map || !map->hasCells() || !display.hasCells() || display.getCellSize() != 2 ||
        display.getWidth() != map->getWidth() || display.getHeight() != map->getHeight())
        return;
    auto* shown = static_cast<uint16_t*>(display.getCells());
    const auto* fog = static_cast<const uint16_t*>(map->getCells());
    const int64_t count = int64_t(map->getWidth()) * map->getHeight();
    for (int64_t i = 0; i < count; ++i) {
        const int32_t a = shown[i];
        const int32_t b = fog[i] & kFogMask;
        // The min and max stop at the target instead of swinging past it: from 0 toward 127 the
        // display goes 8, 16 up to 120, then 127.
        if (a < b)
            shown[i] = uint16_t(std::min(a + kFowFadeStep, b));
        else if (a > b)
            shown[i] = uint16_t(std::max(a - kFowFadeStep, b));
    }
}

}  // namespace zq
